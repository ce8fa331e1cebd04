#pragma once

#include "workbench/GuidedWorkbenchRoute.h"

#include <map>

class QWidget;

namespace tavo {

class TavoSidebarView;
class WorkbenchNavigationButton;

// The workbench's left column: brand header with the release line, "CHOOSE A WORKFLOW", the
// eight section items under their group headers, and the maker's footer.
struct WorkbenchSidebar {
    TavoSidebarView* view = nullptr;
    std::map<GuidedWorkbenchSection, WorkbenchNavigationButton*> items;

    static constexpr int width = 258;
    static WorkbenchSidebar make();
    // "RELEASE 1.4.0 · BUILD 212", with "—" for a missing version and no "BUILD" without a build.
    static QString releaseLine();
};

} // namespace tavo
