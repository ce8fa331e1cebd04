// A page lent to the workbench has one owner for its whole life: whichever of the two goes first,
// nothing is left dangling, nothing is deleted twice, and a page the workbench lets go of is back
// in its own window.

#include "SettingsTestSupport.h"
#include "windows/EmbeddablePageWindow.h"
#include "windows/SettingsWindowController.h"
#include "workbench/GuidedWorkbenchWindowController.h"

#include <QPointer>

#include <functional>
#include <memory>

using namespace tavo;
using namespace tavo::test;

namespace {

// Something that owns a page and lends it to the workbench.
struct Lender {
    // Virtual because the tests destroy lenders through a std::unique_ptr to this base; the
    // derived members that own the page must go with it.
    virtual ~Lender() = default;
    virtual QWidget* lend() = 0;
    // True while the page sits inside the lender's own window, at whatever depth; false while the
    // workbench has it.
    virtual bool isHome(const QWidget* page) const = 0;
};

struct EmbeddableLender : Lender {
    EmbeddablePageWindow page{QStringLiteral("Page"), QSize(400, 300)};
    QWidget* lend() override { return page.takeContentView(); }
    bool isHome(const QWidget* view) const override { return page.window()->isAncestorOf(view); }
};

// The order of the members matters: settings is built from the desktop's services, so desktop must
// be constructed first and is destroyed last.
struct SettingsLender : Lender {
    SettingsDesktop desktop;
    SettingsWindowController settings{desktop.services()};
    QWidget* lend() override { return settings.workbenchPage(SettingsWindowController::models); }
    bool isHome(const QWidget* view) const override { return settings.window()->isAncestorOf(view); }
};

// Holds a factory and not a lender, because the tests destroy the lender and need a new one for
// each row.
struct Case {
    const char* name;
    std::function<std::unique_ptr<Lender>()> make;
    GuidedWorkbenchSurfaceSizing sizing;
};

// Each kind of lender appears with two sizings, since the sizing decides how the workbench hosts
// the page.
std::vector<Case> cases() {
    const auto embeddable = [] { return std::make_unique<EmbeddableLender>(); };
    const auto settings = [] { return std::make_unique<SettingsLender>(); };
    using Sizing = GuidedWorkbenchSurfaceSizing;
    return {
        {"page window, pinned", embeddable, Sizing::top(QSizeF(400, 300))},
        {"page window, scrolled", embeddable, Sizing::scroll(QSizeF(400, 300))},
        {"settings, filling", settings, Sizing::fill()},
        {"settings, scrolled", settings, Sizing::scroll(QSizeF(600, 500))},
    };
}

class PageOwnership : public FreshSettings {
protected:
    // A workbench hosting the lender's page (`lent`), or `other` once it is set.
    std::unique_ptr<GuidedWorkbenchWindowController> hostingWorkbench(Lender& lender,
                                                                      GuidedWorkbenchSurfaceSizing sizing) {
        auto workbench = std::make_unique<GuidedWorkbenchWindowController>();
        // Keeps the window's frame from being saved by a test run.
        workbench->autosavesFrame = false;
        // The callback keeps a reference to the lender but a copy of the sizing. Once the lender
        // is gone, `other` must be set before the next reload, or the callback would use a
        // destroyed object.
        workbench->onRouteChange = [this, &lender, sizing](const GuidedWorkbenchRoute&) {
            if (other) return GuidedWorkbenchSurface{other.get(), GuidedWorkbenchSurfaceSizing::fill()};
            lent = lender.lend();
            return GuidedWorkbenchSurface{lent, sizing};
        };
        // Makes the workbench ask for its surface, which runs the callback above and so fills
        // `lent`.
        workbench->reloadSurface();
        return workbench;
    }
    // Stays owned by the fixture while the workbench shows it, so the tests reset the workbench
    // first and this afterwards.
    std::unique_ptr<QWidget> other;
    // A QPointer turns null when its widget is deleted, which lets the tests ask whether a page
    // still exists without touching freed memory.
    QPointer<QWidget> lent;
};

TEST_F(PageOwnership, WorkbenchGoingFirstGivesThePageBackToItsWindow) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Lender> lender = c.make();
        auto workbench = hostingWorkbench(*lender, c.sizing);
        const QPointer<QWidget> page = lent;
        ASSERT_TRUE(page);
        // Shown again, the page stays in the workbench.
        workbench->reloadSurface();
        EXPECT_EQ(lent, page);
        ASSERT_TRUE(workbench->contentHost()->isAncestorOf(page));
        EXPECT_FALSE(lender->isHome(page));

        // The page must survive the workbench, and then go with its lender a few lines below: the
        // two checks together show that exactly one of them owns it.
        workbench.reset();
        ASSERT_TRUE(page);
        EXPECT_TRUE(lender->isHome(page));
        lender.reset();
        EXPECT_FALSE(page);
    }
}

TEST_F(PageOwnership, OwnerGoingFirstTakesItsPageOutOfTheWorkbench) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Lender> lender = c.make();
        auto workbench = hostingWorkbench(*lender, c.sizing);
        const QPointer<QWidget> page = lent;
        ASSERT_TRUE(workbench->contentHost()->isAncestorOf(page));

        // The page is deleted while the workbench is still hosting it, the harder of the two
        // orders.
        lender.reset();
        EXPECT_FALSE(page);
        // The workbench moves on and goes without touching the deleted page.
        other = std::make_unique<QWidget>();
        workbench->reloadSurface();
        workbench.reset();
        // Cleared for the next row: while `other` is set, the callback would hand it out instead
        // of lending the page.
        other.reset();
    }
}

TEST_F(PageOwnership, PageTheWorkbenchMovesAwayFromIsBackInItsWindow) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        other.reset();
        std::unique_ptr<Lender> lender = c.make();
        auto workbench = hostingWorkbench(*lender, c.sizing);
        const QPointer<QWidget> page = lent;
        ASSERT_TRUE(workbench->contentHost()->isAncestorOf(page));
        ASSERT_FALSE(lender->isHome(page));

        // From here on the callback answers with this widget, so the reload makes the workbench
        // swap surfaces while both it and the lender live on.
        other = std::make_unique<QWidget>();
        workbench->reloadSurface();
        EXPECT_TRUE(workbench->contentHost()->isAncestorOf(other.get()));
        EXPECT_FALSE(workbench->contentHost()->isAncestorOf(page));
        EXPECT_TRUE(lender->isHome(page));
        workbench.reset();
        other.reset();
    }
}

} // namespace
