#pragma once

#include "workbench/GuidedWorkbenchRoute.h"

#include <optional>

namespace tavo {

class CustomDictionaryWindowController;
class FootprintsWindowController;
class HistoryWindowController;
class PersonalizationWindowController;
struct AppContextSnapshot;

// The library pages as the workbench hosts them: each page's content, taken out of its own
// window once and handed out again on every visit.

// Library > History: reloaded before every showing.
GuidedWorkbenchSurface historySurface(HistoryWindowController& page);
// Personalization > Dictionary: reloaded before every showing (its store announces nothing).
GuidedWorkbenchSurface dictionarySurface(CustomDictionaryWindowController& page);
// Settings > Footprints: refreshed before every showing.
GuidedWorkbenchSurface footprintsSurface(FootprintsWindowController& page);
// Personalization subpages 0 to 4, for the application that was in front.
GuidedWorkbenchSurface personalizationSurface(PersonalizationWindowController& studio,
                                              const std::optional<AppContextSnapshot>& context, int subpage);

} // namespace tavo
