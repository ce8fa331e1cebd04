#include "workbench/GuidedWorkbenchRoute.h"

namespace tavo {
namespace GuidedWorkbench {
namespace {

using S = GuidedWorkbenchSection;

const std::array<GuidedWorkbenchSectionInfo, 8>& table() {
    static const std::array<GuidedWorkbenchSectionInfo, 8> sections = {{
        {QStringLiteral("home"),
         QStringLiteral("Home"),
         QStringLiteral("Workspace"),
         QStringLiteral("Status and setup"),
         QStringLiteral("house"),
         {QStringLiteral("Overview")},
         {900, 650}},
        {QStringLiteral("dictation"),
         QStringLiteral("Dictation"),
         QStringLiteral("Workspace"),
         QStringLiteral("Speak into any app"),
         QStringLiteral("waveform"),
         {QStringLiteral("Live"), QStringLiteral("Settings")},
         {900, 650}},
        {QStringLiteral("meetings"),
         QStringLiteral("Meetings"),
         QStringLiteral("Workspace"),
         QStringLiteral("Capture and review"),
         QStringLiteral("person.2.wave.2"),
         {QStringLiteral("Capture & Review")},
         {1100, 780}},
        {QStringLiteral("voice"),
         QStringLiteral("Voice Studio"),
         QStringLiteral("Workspace"),
         QStringLiteral("Record and create audio"),
         QStringLiteral("waveform.badge.mic"),
         {QStringLiteral("Record & Create")},
         {1100, 780}},
        {QStringLiteral("library"),
         QStringLiteral("Library"),
         QStringLiteral("Library"),
         QStringLiteral("Transcripts and imports"),
         QStringLiteral("books.vertical"),
         {QStringLiteral("History"), QStringLiteral("Audio File")},
         {1160, 720}},
        {QStringLiteral("personalization"),
         QStringLiteral("Personalization"),
         QStringLiteral("Library"),
         QStringLiteral("Corrections and snippets"),
         QStringLiteral("sparkles"),
         {QStringLiteral("Learning"), QStringLiteral("Vocabulary"), QStringLiteral("Snippets"),
          QStringLiteral("Private Apps"), QStringLiteral("Confidence"), QStringLiteral("Dictionary")},
         {1200, 780}},
        {QStringLiteral("models"),
         QStringLiteral("Models"),
         QStringLiteral("System"),
         QStringLiteral("Local speech engines"),
         QStringLiteral("cpu"),
         {QStringLiteral("Installed & Available")},
         {900, 650}},
        {QStringLiteral("settings"),
         QStringLiteral("Settings"),
         QStringLiteral("System"),
         QStringLiteral("General, privacy, checkup"),
         QStringLiteral("command"),
         {QStringLiteral("General"), QStringLiteral("Dictation"), QStringLiteral("Intelligence"),
          QStringLiteral("Privacy"), QStringLiteral("Checkup"), QStringLiteral("Footprints"), QStringLiteral("Support"),
          QStringLiteral("About")},
         {900, 650}},
    }};
    return sections;
}

} // namespace

const std::array<GuidedWorkbenchSection, 8>& allSections() {
    static const std::array<GuidedWorkbenchSection, 8> sections = {
        S::home, S::dictation, S::meetings, S::voice, S::library, S::personalization, S::models, S::settings};
    return sections;
}

int indexOf(GuidedWorkbenchSection section) { return static_cast<int>(section); }

const GuidedWorkbenchSectionInfo& info(GuidedWorkbenchSection section) {
    return table()[std::size_t(indexOf(section))];
}

std::optional<GuidedWorkbenchSection> sectionFromRawValue(const QString& rawValue) {
    for (const GuidedWorkbenchSection section : allSections())
        if (info(section).rawValue == rawValue) return section;
    return std::nullopt;
}

} // namespace GuidedWorkbench

GuidedWorkbenchRoute::GuidedWorkbenchRoute(GuidedWorkbenchSection section, int subpage) : section(section) {
    const int last = std::max(int(GuidedWorkbench::info(section).subpages.size()) - 1, 0);
    this->subpage = std::min(std::max(subpage, 0), last);
}

} // namespace tavo
