/*
 * Puts a real workbench controller in front of tests, with simple pages in place of the
 * application's own. The constructor installs a callback that counts each request, then either
 * declines it or answers with a page and its sizing. Pages are built on first request and kept, so
 * returning to a route yields the same widget with its state. Tests start with showActive when
 * they need focus, while go applies a route step by step.
 */
#pragma once

#include "ui/TavoActionButton.h"

#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchWindow.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace tavo::test {

// A stand-in page for a route: its name and a row of buttons.
class StandInPage : public QWidget {
public:
    explicit StandInPage(const GuidedWorkbenchRoute& route) {
        const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(route.section);
        setObjectName(QStringLiteral("page.%1.%2").arg(info.rawValue).arg(route.subpage));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(28, 24, 28, 24);
        // The subpage is an unchecked index, so it must be below the number of subpages in its
        // section.
        auto* title = new TavoLabel(info.subpages[route.subpage]);
        title->setFont(TavoFont::system(28, QFont::Bold));
        title->setTextColor(TavoPalette::primaryText());
        column->addWidget(title);
        auto* detail =
            new TavoLabel(QStringLiteral("Stand-in page for %1 › %2.").arg(info.title, info.subpages[route.subpage]));
        detail->setTextColor(TavoPalette::secondaryText());
        column->addWidget(detail);
        auto* row = new QHBoxLayout;
        row->addWidget(new TavoActionButton(QStringLiteral("First"), TavoActionButton::Kind::primary));
        row->addWidget(new TavoActionButton(QStringLiteral("Second"), TavoActionButton::Kind::secondary));
        row->addStretch();
        column->addLayout(row);
        column->addStretch();
    }
};

// A workbench whose routes are answered by stand-in pages (scrolled for Home and Library,
// pinned for the rest), kept like the application keeps its pages.
struct WorkbenchFixture {
    GuidedWorkbenchWindowController controller;
    // Declared after the controller and so destroyed before it: a page that sits in the window
    // leaves its parent first and isn't deleted twice.
    std::map<std::pair<int, int>, std::unique_ptr<StandInPage>> pages;
    bool answer = true;
    int asked = 0;

    WorkbenchFixture() {
        controller.onRouteChange = [this](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
            // Counted before the answer is chosen, so declined requests and reused pages count
            // too.
            ++asked;
            if (!answer) return std::nullopt;
            return GuidedWorkbenchSurface{page(route), sizingOf(route)};
        };
    }
    ~WorkbenchFixture() { controller.window()->hide(); }

    StandInPage* page(const GuidedWorkbenchRoute& route) {
        // A new key inserts an empty pointer, which the next line fills; the map keeps ownership.
        auto& slot = pages[{GuidedWorkbench::indexOf(route.section), route.subpage}];
        if (!slot) slot = std::make_unique<StandInPage>(route);
        return slot.get();
    }
    static GuidedWorkbenchSurfaceSizing sizingOf(const GuidedWorkbenchRoute& route) {
        if (route.section == GuidedWorkbenchSection::home) return GuidedWorkbenchSurfaceSizing::scroll({900, 600});
        if (route.section == GuidedWorkbenchSection::library) return GuidedWorkbenchSurfaceSizing::top({900, 620});
        return GuidedWorkbenchSurfaceSizing::fill();
    }
    void showActive(GuidedWorkbenchSection section, int subpage = 0) {
        controller.show(section, subpage);
        QApplication::setActiveWindow(controller.window());
        // A failed assertion leaves only this function, so the calling test carries on unless it
        // checks for the failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    }
    // The route change the previews run: assign, then the three steps.
    void go(const GuidedWorkbenchRoute& route) {
        // Assigned first because the next two calls take no route argument.
        controller.route = route;
        controller.updateNavigation();
        controller.reloadSurface();
        controller.applyWindowPolicy(route.section);
    }
};

} // namespace tavo::test
