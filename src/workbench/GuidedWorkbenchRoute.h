#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

namespace tavo {

// The eight sections of the main window, in sidebar order (the index is the item's tag).
enum class GuidedWorkbenchSection { home, dictation, meetings, voice, library, personalization, models, settings };

// Every page of the main window by name, section by section in sidebar order and, within a
// section, in the order of its subpages. Code names a page; its section and subpage index come
// from the page table.
enum class GuidedWorkbenchPage {
    home,
    dictationLive,
    dictationSettings,
    meetings,
    voiceStudio,
    history,
    audioFile,
    learning,
    vocabulary,
    snippets,
    privateApps,
    confidence,
    dictionary,
    models,
    general,
    settingsDictation,
    intelligence,
    privacy,
    checkup,
    footprints,
    support,
    about,
};

struct GuidedWorkbenchSectionInfo {
    QString rawValue; // the case name: "home", "personalization" ...
    QString title;    // "Home"
    QString group;    // "Workspace", "Library" or "System"
    QString subtitle; // the sidebar item's second line
    QString symbolName;
    QStringList subpages;     // at least one: the titles of the section's pages, in order
    QSizeF minimumWindowSize; // while the section is shown
};

struct GuidedWorkbenchPageInfo {
    GuidedWorkbenchSection section;
    int subpage = 0; // the page's position among its section's pages
    QString title;   // its label in the subpage control
};

namespace GuidedWorkbench {
inline constexpr std::size_t pageCount = 22;
const std::array<GuidedWorkbenchSection, 8>& allSections();
const GuidedWorkbenchSectionInfo& info(GuidedWorkbenchSection section);
// Every page, in the order of the enumeration.
const std::array<GuidedWorkbenchPage, pageCount>& allPages();
const GuidedWorkbenchPageInfo& info(GuidedWorkbenchPage page);
int indexOf(GuidedWorkbenchSection section);
// The section whose name is exactly `rawValue` (case-sensitive).
std::optional<GuidedWorkbenchSection> sectionFromRawValue(const QString& rawValue);
} // namespace GuidedWorkbench

// A section and a subpage index that is always valid for it.
struct GuidedWorkbenchRoute {
    GuidedWorkbenchSection section = GuidedWorkbenchSection::home;
    int subpage = 0;

    GuidedWorkbenchRoute() = default;
    // Clamps the subpage into 0 … (subpages − 1); negative gives 0.
    GuidedWorkbenchRoute(GuidedWorkbenchSection section, int subpage);
    // The route of a named page; not explicit, so a page can stand wherever a route is asked for.
    GuidedWorkbenchRoute(GuidedWorkbenchPage page);

    // The page the route shows, its subpage clamped as by the constructor.
    GuidedWorkbenchPage page() const;

    friend bool operator==(const GuidedWorkbenchRoute&, const GuidedWorkbenchRoute&) = default;
};

// How a route's page is placed: at a preferred size at the top of a vertical scroll view (top
// and scroll are hosted alike), or pinned to the content area (fill).
struct GuidedWorkbenchSurfaceSizing {
    enum class Kind { top, scroll, fill };
    Kind kind = Kind::fill;
    QSizeF size;

    static GuidedWorkbenchSurfaceSizing top(QSizeF size) { return {Kind::top, size}; }
    static GuidedWorkbenchSurfaceSizing scroll(QSizeF size) { return {Kind::scroll, size}; }
    static GuidedWorkbenchSurfaceSizing fill() { return {Kind::fill, {}}; }
    bool isScrolled() const { return kind != Kind::fill; }
};

// The page the application supplies for a route. The page belongs to its supplier, which may
// hand out the same view for every request; the window only borrows it.
struct GuidedWorkbenchSurface {
    QPointer<QWidget> view;
    GuidedWorkbenchSurfaceSizing sizing;
};

} // namespace tavo
