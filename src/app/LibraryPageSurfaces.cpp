#include "app/LibraryPageSurfaces.h"

#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"

namespace tavo {

LibraryPageSurface historySurface(HistoryWindowController& page) {
    page.reload();
    return {page.embeddedView(), QSize(900, 620)};
}

LibraryPageSurface dictionarySurface(CustomDictionaryWindowController& page) {
    page.reload();
    return {page.embeddedView(), QSize(760, 650)};
}

LibraryPageSurface footprintsSurface(FootprintsWindowController& page) {
    page.refresh();
    return {page.embeddedView(), QSize(760, 520)};
}

} // namespace tavo
