#include "app/LibraryPageSurfaces.h"

#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/PersonalizationWindowController.h"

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

LibraryPageSurface personalizationSurface(PersonalizationWindowController& studio,
                                          const std::optional<AppContextSnapshot>& context, int subpage) {
    return {studio.workbenchPage(context, subpage), QSize(960, 720), true};
}

} // namespace tavo
