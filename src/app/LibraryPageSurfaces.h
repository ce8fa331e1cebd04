#pragma once

#include <QSize>

#include <optional>

class QWidget;

namespace tavo {

class CustomDictionaryWindowController;
class FootprintsWindowController;
class HistoryWindowController;
class PersonalizationWindowController;
struct AppContextSnapshot;

// A library page as the workbench hosts it: the page's content, taken out of its own window,
// shown at its preferred size at the top of a scroll view (or, when `scrolls`, as a scrollable
// document of that size).
struct LibraryPageSurface {
    QWidget* view = nullptr;
    QSize topSize;
    bool scrolls = false;
};

// Library > History: reloaded before every showing.
LibraryPageSurface historySurface(HistoryWindowController& page);
// Personalization > Dictionary: reloaded before every showing (its store announces nothing).
LibraryPageSurface dictionarySurface(CustomDictionaryWindowController& page);
// Settings > Footprints: refreshed before every showing.
LibraryPageSurface footprintsSurface(FootprintsWindowController& page);

// Personalization subpages 0 to 4, for the application that was in front.
LibraryPageSurface personalizationSurface(PersonalizationWindowController& studio,
                                          const std::optional<AppContextSnapshot>& context, int subpage);

} // namespace tavo
