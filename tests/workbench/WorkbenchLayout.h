#pragma once

#include "support/LayoutCheck.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchScrollDocument.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavo::test {

// The page the workbench shows now and the room it should fill: a scrolled page its scroll
// view's viewport, up to 1.35 times its preferred width and down to its least width; a page
// pinned to the content area, all of that area.
inline std::vector<WidenedPage> widenedPages(const GuidedWorkbenchWindowController& workbench) {
    QWidget* wrapper = workbench.currentWrapper();
    if (!wrapper) return {};
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(wrapper)) {
        auto* document = scroll->findChild<WorkbenchScrollDocument*>();
        if (document && document->hostedView()) {
            const QWidget* page = document->hostedView();
            return {{page, scroll->viewport(), int(std::floor(document->preferredSize().width() * 1.35)),
                     std::max(page->minimumSizeHint().width(), page->minimumWidth())}};
        }
    }
    return {{wrapper, workbench.contentHost()}};
}

} // namespace tavo::test
