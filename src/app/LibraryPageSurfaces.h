#pragma once

#include <QSize>

class QWidget;

namespace tavo {

class CustomDictionaryWindowController;
class FootprintsWindowController;
class HistoryWindowController;

// A library page as the workbench hosts it: the page's content, taken out of its own window,
// shown at its preferred size at the top of a scroll view.
struct LibraryPageSurface {
    QWidget* view = nullptr;
    QSize topSize;
};

// Library > History: reloaded before every showing.
LibraryPageSurface historySurface(HistoryWindowController& page);
// Personalization > Dictionary: reloaded before every showing (its store announces nothing).
LibraryPageSurface dictionarySurface(CustomDictionaryWindowController& page);
// Settings > Footprints: refreshed before every showing.
LibraryPageSurface footprintsSurface(FootprintsWindowController& page);

} // namespace tavo
