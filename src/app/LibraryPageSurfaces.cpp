/*
 * Prepares the library pages for display in the workbench, pairing each page's view with a sizing
 * rule and a size. Three of the pages are brought up to date before their view is taken, so a
 * visit does not show old content.
 */
#include "app/LibraryPageSurfaces.h"

#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/PersonalizationWindowController.h"

namespace tavo {

using Sizing = GuidedWorkbenchSurfaceSizing;

GuidedWorkbenchSurface historySurface(HistoryWindowController& page) {
    page.reload();
    return {page.embeddedView(), Sizing::top(QSizeF(900, 620))};
}

GuidedWorkbenchSurface dictionarySurface(CustomDictionaryWindowController& page) {
    page.reload();
    return {page.embeddedView(), Sizing::top(QSizeF(760, 650))};
}

GuidedWorkbenchSurface footprintsSurface(FootprintsWindowController& page) {
    page.refresh();
    return {page.embeddedView(), Sizing::top(QSizeF(760, 520))};
}

// No reload here: the studio is given the context and subpage on each call instead.
GuidedWorkbenchSurface personalizationSurface(PersonalizationWindowController& studio,
                                              const std::optional<AppContextSnapshot>& context, int subpage) {
    return {studio.workbenchPage(context, subpage), Sizing::scroll(QSizeF(960, 720))};
}

} // namespace tavo
