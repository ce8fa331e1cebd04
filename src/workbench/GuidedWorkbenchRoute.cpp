/*
 * Answers three questions for the window's navigation: where a page sits, what a section shows,
 * and which page a route means. pageRows is the source for pages: pageTable() numbers them within
 * their sections, table() collects their titles for each section, and the route constructors read
 * both results. Enumeration values serve directly as array indices, so the enumerations, the page
 * rows and the section records must keep the same order. The page rows are checked at compile
 * time; the section records have to be kept in order by hand.
 */
#include "workbench/GuidedWorkbenchRoute.h"

namespace tavo {
namespace GuidedWorkbench {
namespace {

using S = GuidedWorkbenchSection;
using P = GuidedWorkbenchPage;

// The title is a plain C string so that the table can be constexpr and checked by static_assert;
// pageTable() converts it to a QString.
struct PageRow {
    GuidedWorkbenchPage page;
    GuidedWorkbenchSection section;
    const char* title;
};

// The page table. A page's subpage index is its position among the rows of its section.
constexpr std::array<PageRow, pageCount> pageRows{{
    {P::home, S::home, "Overview"},
    {P::dictationLive, S::dictation, "Live"},
    {P::dictationSettings, S::dictation, "Settings"},
    {P::meetings, S::meetings, "Capture & Review"},
    {P::voiceStudio, S::voice, "Record & Create"},
    {P::history, S::library, "History"},
    {P::audioFile, S::library, "Audio File"},
    {P::learning, S::personalization, "Learning"},
    {P::vocabulary, S::personalization, "Vocabulary"},
    {P::snippets, S::personalization, "Snippets"},
    {P::privateApps, S::personalization, "Private Apps"},
    {P::confidence, S::personalization, "Confidence"},
    {P::dictionary, S::personalization, "Dictionary"},
    {P::models, S::models, "Installed & Available"},
    {P::general, S::settings, "General"},
    {P::settingsDictation, S::settings, "Dictation"},
    {P::intelligence, S::settings, "Intelligence"},
    {P::privacy, S::settings, "Privacy"},
    {P::checkup, S::settings, "Checkup"},
    {P::footprints, S::settings, "Footprints"},
    {P::support, S::settings, "Support"},
    {P::about, S::settings, "About"},
}};

// Rows are looked up by the page's value, and a section's pages form one run in sidebar order,
// beginning with the first section, none left without a page.
constexpr bool pageRowsAreOrdered() {
    for (std::size_t i = 0; i < pageRows.size(); ++i) {
        // Pages are found by indexing with their value, so row i has to hold the page whose value
        // is i.
        if (pageRows[i].page != GuidedWorkbenchPage(i)) return false;
        const int section = int(pageRows[i].section);
        const int before = i == 0 ? -1 : int(pageRows[i - 1].section);
        // A section may repeat or go up by one. After audioFile in library (4), learning in
        // personalization (5) passes, while a row in models (6) would skip a section and fail. For
        // the first row, before is -1, so only section 0 is accepted.
        if (section != before && section != before + 1) return false;
    }
    // With steps of at most one from section 0, ending at settings proves that no section was
    // skipped. A section added after settings has to be named here instead.
    return int(pageRows.back().section) == int(S::settings);
}
// A row left out would leave a zeroed one at the end of the array; its page would read as home,
// and the check would stop the build.
static_assert(pageRowsAreOrdered());
// about is 21, so pageCount must be 22. A page appended after about needs a row, a higher
// pageCount and its own name here.
static_assert(std::size_t(P::about) + 1 == pageCount, "a page without a row");

// Built on the first call and kept until the program ends, so the references handed out by info()
// stay valid.
const std::array<GuidedWorkbenchPageInfo, pageCount>& pageTable() {
    static const std::array<GuidedWorkbenchPageInfo, pageCount> pages = [] {
        std::array<GuidedWorkbenchPageInfo, pageCount> made;
        for (std::size_t i = 0; i < pageRows.size(); ++i) {
            const bool sameSection = i > 0 && pageRows[i - 1].section == pageRows[i].section;
            // Continues the count from the row before, which is already filled in because the loop
            // runs upwards. history opens library with 0, audioFile gets 1, and learning starts
            // again at 0 in personalization.
            made[i] = {pageRows[i].section, sameSection ? made[i - 1].subpage + 1 : 0,
                       QString::fromUtf8(pageRows[i].title)};
        }
        return made;
    }();
    return pages;
}

const std::array<GuidedWorkbenchSectionInfo, 8>& table() {
    static const std::array<GuidedWorkbenchSectionInfo, 8> sections = [] {
        std::array<GuidedWorkbenchSectionInfo, 8> made = {{
            {QStringLiteral("home"),
             QStringLiteral("Home"),
             QStringLiteral("Workspace"),
             QStringLiteral("Status and setup"),
             QStringLiteral("house"),
             {},
             {900, 650}},
            {QStringLiteral("dictation"),
             QStringLiteral("Dictation"),
             QStringLiteral("Workspace"),
             QStringLiteral("Speak into any app"),
             QStringLiteral("waveform"),
             {},
             {900, 650}},
            {QStringLiteral("meetings"),
             QStringLiteral("Meetings"),
             QStringLiteral("Workspace"),
             QStringLiteral("Capture and review"),
             QStringLiteral("person.2.wave.2"),
             {},
             {1100, 780}},
            {QStringLiteral("voice"),
             QStringLiteral("Voice Studio"),
             QStringLiteral("Workspace"),
             QStringLiteral("Record and create audio"),
             QStringLiteral("waveform.badge.mic"),
             {},
             {1100, 780}},
            {QStringLiteral("library"),
             QStringLiteral("Library"),
             QStringLiteral("Library"),
             QStringLiteral("Transcripts and imports"),
             QStringLiteral("books.vertical"),
             {},
             {1160, 720}},
            {QStringLiteral("personalization"),
             QStringLiteral("Personalization"),
             QStringLiteral("Library"),
             QStringLiteral("Corrections and snippets"),
             QStringLiteral("sparkles"),
             {},
             {1200, 780}},
            {QStringLiteral("models"),
             QStringLiteral("Models"),
             QStringLiteral("System"),
             QStringLiteral("Local speech engines"),
             QStringLiteral("cpu"),
             {},
             {900, 650}},
            {QStringLiteral("settings"),
             QStringLiteral("Settings"),
             QStringLiteral("System"),
             QStringLiteral("General, privacy, checkup"),
             QStringLiteral("command"),
             {},
             {900, 650}},
        }};
        // The records above leave their subpages empty; they are filled here in row order, so a
        // title's place in the list equals its page's subpage. Dictation ends up with "Live" at 0
        // and "Settings" at 1.
        for (const GuidedWorkbenchPageInfo& page : pageTable())
            made[std::size_t(page.section)].subpages << page.title;
        return made;
    }();
    return sections;
}

} // namespace

const std::array<GuidedWorkbenchSection, 8>& allSections() {
    static const std::array<GuidedWorkbenchSection, 8> sections = {
        S::home, S::dictation, S::meetings, S::voice, S::library, S::personalization, S::models, S::settings};
    return sections;
}

int indexOf(GuidedWorkbenchSection section) { return static_cast<int>(section); }

// The index is not range-checked, so the argument must be one of the enumerators and not a number
// cast without a test.
const GuidedWorkbenchSectionInfo& info(GuidedWorkbenchSection section) {
    return table()[std::size_t(indexOf(section))];
}

const std::array<GuidedWorkbenchPage, pageCount>& allPages() {
    static const std::array<GuidedWorkbenchPage, pageCount> pages = [] {
        std::array<GuidedWorkbenchPage, pageCount> made{};
        for (std::size_t i = 0; i < pageRows.size(); ++i)
            made[i] = pageRows[i].page;
        return made;
    }();
    return pages;
}

const GuidedWorkbenchPageInfo& info(GuidedWorkbenchPage page) { return pageTable()[std::size_t(page)]; }

// Compares the names one after the other: "home" finds the home section, while "Home" matches
// nothing and gives nullopt.
std::optional<GuidedWorkbenchSection> sectionFromRawValue(const QString& rawValue) {
    for (const GuidedWorkbenchSection section : allSections())
        if (info(section).rawValue == rawValue) return section;
    return std::nullopt;
}

} // namespace GuidedWorkbench

// The parameters hide the members of the same name, which is why the body assigns through
// this->subpage.
GuidedWorkbenchRoute::GuidedWorkbenchRoute(GuidedWorkbenchSection section, int subpage) : section(section) {
    // The outer max keeps the upper limit at 0 even for an empty list. Library has two pages, so
    // last is 1: a subpage of 5 becomes 1 and -3 becomes 0.
    const int last = std::max(int(GuidedWorkbench::info(section).subpages.size()) - 1, 0);
    this->subpage = std::min(std::max(subpage, 0), last);
}

// Needs no clamping, since the table's subpage is already a position within its section.
GuidedWorkbenchRoute::GuidedWorkbenchRoute(GuidedWorkbenchPage page)
    : section(GuidedWorkbench::info(page).section), subpage(GuidedWorkbench::info(page).subpage) {}

GuidedWorkbenchPage GuidedWorkbenchRoute::page() const {
    // The members are public and can be assigned past the clamping constructor, so the pair is
    // clamped again before the search. Dictation with subpage 7 becomes subpage 1 and gives
    // dictationSettings.
    const GuidedWorkbenchRoute valid(section, subpage);
    for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages())
        if (GuidedWorkbenchRoute(page) == valid) return page;
    // Unreachable: every section has its pages and the route is clamped to them.
    return GuidedWorkbenchPage::home;
}

} // namespace tavo
