#pragma once

#include "support/LayoutCheck.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchScrollDocument.h"

#include <QAbstractScrollArea>

#include <cmath>
#include <vector>

namespace tavo::test {

// The page the workbench shows now and the room it should fill: a scrolled page its scroll
// view's viewport, up to 1.35 times its preferred width; a page pinned to the content area, all
// of that area.
inline std::vector<WidenedPage> widenedPages(const GuidedWorkbenchWindowController& workbench) {
    QWidget* wrapper = workbench.currentWrapper();
    if (!wrapper) return {};
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(wrapper)) {
        auto* document = scroll->findChild<WorkbenchScrollDocument*>();
        if (document && document->hostedView())
            return {{document->hostedView(), scroll->viewport(),
                     int(std::floor(document->preferredSize().width() * 1.35))}};
    }
    return {{wrapper, workbench.contentHost()}};
}

} // namespace tavo::test
