// The workbench window: routes with stand-in pages, window policy, rail, readiness line,
// sidebar, close check and the scroll document.
#include "WorkbenchFixture.h"

#include "core/Settings.h"
#include "ui/BundleInformation.h"
#include "ui/CorvantleTechnologiesProductFooterView.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoLabel.h"
#include "ui/TavoLayer.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "workbench/WorkbenchNavigationButton.h"
#include "workbench/WorkbenchReadiness.h"
#include "workbench/WorkbenchScrollDocument.h"
#include "workbench/WorkbenchSidebar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tavo;
using tavo::test::WorkbenchFixture;
using S = GuidedWorkbenchSection;
using Page = GuidedWorkbenchPage;
namespace P = TavoPalette;

namespace {

// Drives the workbench window through its controller, with pages supplied by the fixture, and
// checks what a change of route does to the hosted page, the heading, the sidebar, the tab rail
// and the window's size limits. Routes change through direct calls, simulated clicks or keys, and
// events are processed where the layout must settle before geometry is read. The window's frame is
// saved under one name and can carry over to a later controller, so some tests that shrink the
// window switch saving off. The scroll document and the initial size are also checked without a
// controller.
TEST(WorkbenchWindowTest, WalkingEveryRouteKeepsItAndHostsItsPage) {
    WorkbenchFixture f;
    f.showActive(S::home);
    int walked = 0;
    for (const S section : GuidedWorkbench::allSections()) {
        for (int i = 0; i < int(GuidedWorkbench::info(section).subpages.size()); ++i) {
            const GuidedWorkbenchRoute route(section, i);
            f.go(route);
            ++walked;
            EXPECT_EQ(f.controller.route, route);
            QWidget* page = f.page(route);
            EXPECT_TRUE(page->isVisible()) << page->objectName().toStdString();
            EXPECT_TRUE(f.controller.contentHost()->isAncestorOf(page));
            // The heading names the section and not the subpage, so it stays the same while the
            // walk goes through a section's tabs.
            EXPECT_EQ(f.controller.titleLabel()->text(), GuidedWorkbench::info(section).title);
            EXPECT_EQ(f.controller.sectionLabel()->text(), GuidedWorkbench::info(section).group.toUpper());
            EXPECT_GE(f.controller.window()->minimumWidth(), 900);
            // Checks the other items too, so an item left selected by an earlier step fails here.
            for (const S other : GuidedWorkbench::allSections())
                EXPECT_EQ(f.controller.navButton(other)->isSelectedPage(), other == section);
        }
    }
    EXPECT_EQ(walked, 22);
    // Only the current page is in the window.
    QStringList hosted;
    // The fixture still holds the pages from earlier steps, so this finds a page that was not
    // taken out of the host when its route was left.
    for (const auto& [key, page] : f.pages)
        if (f.controller.contentHost()->isAncestorOf(page.get())) hosted << page->objectName();
    // Settings is the last section and 7 its last subpage, so the walk ends on this page.
    EXPECT_EQ(hosted, QStringList{QStringLiteral("page.settings.7")});
}

// At the smallest window every section item stands whole in the sidebar, above its footer.
TEST(WorkbenchWindowTest, EverySidebarItemShowsAtTheSmallestWindow) {
    WorkbenchFixture f;
    f.controller.autosavesFrame = false; // the small frame is this test's own
    f.showActive(S::home);
    f.controller.window()->resize(900, 650);
    QCoreApplication::processEvents();
    // Qt does not shrink a window below its minimum size, so this makes sure the checks that
    // follow really measure 900 by 650.
    ASSERT_EQ(f.controller.window()->size(), QSize(900, 650));
    QWidget* sidebar = f.controller.window()->findChild<QWidget*>(QStringLiteral("tavo.workbench.sidebar"));
    auto* footer = sidebar->findChild<CorvantleTechnologiesProductFooterView*>();
    ASSERT_TRUE(sidebar && footer);
    // The items sit deeper in the widget tree than the footer may, so the rectangles are all
    // mapped into sidebar coordinates before they are compared.
    const QRect footerFrame(footer->mapTo(sidebar, QPoint(0, 0)), footer->size());
    for (const S section : GuidedWorkbench::allSections()) {
        QWidget* item = f.controller.navButton(section);
        const QRect frame(item->mapTo(sidebar, QPoint(0, 0)), item->size());
        // Inside the list's viewport, which clips it, and clear of the footer.
        QWidget* viewport = item->parentWidget()->parentWidget();
        const QRect shown(viewport->mapTo(sidebar, QPoint(0, 0)), viewport->size());
        EXPECT_TRUE(shown.contains(frame)) << GuidedWorkbench::info(section).title.toStdString() << " at " << frame.y()
                                           << "…" << frame.bottom() << " in " << shown.y() << "…" << shown.bottom();
        // A hidden footer covers nothing, so its rectangle counts only while it is visible. The
        // taller window further down requires it to be visible.
        if (footer->isVisible()) {
            EXPECT_FALSE(frame.intersects(footerFrame)) << GuidedWorkbench::info(section).title.toStdString();
        }
    }
    // With room for both, the maker's footer stands below the items.
    f.controller.window()->resize(900, 900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(footer->isVisible());
    QWidget* last = f.controller.navButton(S::settings);
    // Compares the point just under the last item with the top of the footer; being strict, it
    // asks for a gap between them.
    EXPECT_LT(last->mapTo(sidebar, QPoint(0, last->height())).y(), footer->mapTo(sidebar, QPoint(0, 0)).y());
}

TEST(WorkbenchWindowTest, MinimumSizesFollowTheSection) {
    WorkbenchFixture f;
    f.showActive(S::home);
    const QSize screen = f.controller.window()->screen()->availableGeometry().size();
    // The widest minimum in the table is 1200, so on a screen at least this wide the screen does
    // not cut any expected width.
    ASSERT_GE(screen.width(), 1240);
    struct Row {
        S section;
        QSize minimum;
    };
    // Large and small minimums alternate, so a minimum left over from the section before shows up:
    // home must drop back to 900 by 650 after personalization asked for 1200 by 780.
    const Row rows[] = {{S::meetings, {1100, 780}}, {S::library, {1160, 720}}, {S::personalization, {1200, 780}},
                        {S::home, {900, 650}},      {S::voice, {1100, 780}},   {S::settings, {900, 650}}};
    for (const Row& row : rows) {
        f.go(GuidedWorkbenchRoute(row.section, 0));
        // The screen caps width and height separately: with 700 points of height available, 1200
        // by 780 becomes 1200 by 700.
        EXPECT_EQ(f.controller.window()->minimumSize(), row.minimum.boundedTo(screen)) << int(row.section);
        EXPECT_GE(f.controller.window()->width(), row.minimum.width());
        EXPECT_GE(f.controller.window()->height(), row.minimum.height());
    }
}

// A window on screen keeps its size whichever section the user opens from the sidebar, so the
// next click lands where the user aims; a page wider than the viewport scrolls sideways, whole.
TEST(WorkbenchWindowTest, OpeningASectionNeverResizesAWindowOnScreen) {
    WorkbenchFixture f;
    f.controller.autosavesFrame = false; // the small frame is this test's own
    f.showActive(S::home);
    QWidget* window = f.controller.window();
    window->resize(900, 650);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(900, 650));
    // A library page that cannot be narrower than 800.
    f.page(Page::history)->setMinimumWidth(800);
    // Home comes last, so the click on Library after the loop is a real change of section and not
    // a second click on the open one.
    for (const S section : {S::meetings, S::voice, S::library, S::personalization, S::home}) {
        SCOPED_TRACE(GuidedWorkbench::info(section).title.toStdString());
        QTest::mouseClick(f.controller.navButton(section), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.controller.isShowing(section));
        EXPECT_EQ(window->size(), QSize(900, 650));
        // Qt enlarges a widget whose minimum is larger than its size. Meetings asks for 1100 by
        // 780 in the test above, so on this window its minimum has to stay within 900 by 650 for
        // the size to hold.
        EXPECT_LE(window->minimumWidth(), 900);
        EXPECT_LE(window->minimumHeight(), 650);
    }
    QTest::mouseClick(f.controller.navButton(S::library), Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget* page = f.page(Page::history);
    EXPECT_GE(page->width(), 800);
    // Climbs from the page to the scroll document, then the viewport, then the scroll area. If the
    // nesting changes, the cast gives null and the next line ends the test.
    auto* scroll = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // The sidebar takes its width from the 900 of the window; at the 258 checked further down, at
    // most 642 is left for the page.
    EXPECT_LT(scroll->viewport()->width(), 800);
    // The bar must reach the hidden right part of the page: a page of 800 in a viewport of 642
    // needs a range of at least 158.
    EXPECT_GE(scroll->horizontalScrollBar()->maximum(), page->width() - scroll->viewport()->width());
}

TEST(WorkbenchWindowTest, APinnedPageTallerThanTheSectionMinimumIsShownWhole) {
    WorkbenchFixture f;
    f.showActive(S::dictation);
    // Pinned pages of two heights on the same section: the window's minimum follows the page,
    // never below the section's own 650.
    for (const int pageMinimum : {300, 800}) {
        SCOPED_TRACE(pageMinimum);
        // Set before the route is asked for, so the page's need is known by then. On the second
        // pass the route is already this page, and the new 800 must be taken up all the same.
        f.page(Page::dictationLive)->setMinimumHeight(pageMinimum);
        f.go(Page::dictationLive);
        QWidget* window = f.controller.window();
        // For the page of 800 this asks for less than the window can take, and Qt keeps the window
        // at its minimum instead.
        window->resize(900, 650);
        // Lays out at once instead of waiting for a posted event, so the sizes read next are
        // current.
        window->layout()->activate();
        QWidget* page = f.page(Page::dictationLive);
        EXPECT_GE(page->height(), pageMinimum);
        // The larger value wins: the page of 800 makes the layout need at least 800, while with
        // the page of 300 the result stays 650 unless the rest of the layout needs more.
        EXPECT_EQ(window->minimumHeight(), std::max(650, window->layout()->totalMinimumSize().height()));
        EXPECT_EQ(window->minimumWidth(), 900);
    }
}

TEST(WorkbenchWindowTest, TheRailShowsOnlyForSectionsWithSubpages) {
    WorkbenchFixture f;
    f.showActive(S::home);
    EXPECT_FALSE(f.controller.tabRail()->isVisible());
    // Being hidden is not enough; the rail must also give up its height, or an empty strip would
    // stand above the page.
    EXPECT_LT(f.controller.tabRail()->height(), 1);
    f.controller.show(S::dictation, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.controller.tabRail()->isVisible());
    EXPECT_GE(f.controller.tabRail()->height(), 40);
    EXPECT_EQ(f.controller.subnavigation()->segments(), (QStringList{"Live", "Settings"}));
    EXPECT_EQ(f.controller.subnavigation()->selectedSegment(), 1);
    // Checks that the focus ring exists as a paint part, whether or not it is visible at this
    // moment.
    EXPECT_NE(f.controller.subnavigation()->paintParts().find(QStringLiteral("tavo.segmented-control.keyboard-focus")),
              nullptr);
    // Choosing a segment changes the subpage; the sidebar item of the section goes back to 0.
    QTest::mouseClick(f.controller.subnavigation(), Qt::LeftButton, {},
                      f.controller.subnavigation()->segmentRect(0).center().toPoint());
    EXPECT_EQ(f.controller.route, GuidedWorkbenchRoute(Page::dictationLive));
    f.controller.show(S::settings, 3);
    // Settings is already open, so this click changes nothing but the subpage, from 3 to 0.
    f.controller.navButton(S::settings)->click();
    EXPECT_EQ(f.controller.route, GuidedWorkbenchRoute(Page::general));
    // show() clamps as the route does: 12 becomes 5, the last subpage of personalization.
    f.controller.show(S::personalization, 12);
    EXPECT_EQ(f.controller.route.subpage, 5);
    EXPECT_EQ(f.controller.window()->findChild<QWidget*>(QStringLiteral("tavo.workbench.quick-dictation")), nullptr);
}

TEST(WorkbenchWindowTest, AMissingSurfaceKeepsThePageShownBefore) {
    WorkbenchFixture f;
    f.showActive(S::home);
    QWidget* home = f.page(Page::home);
    // From here the fixture supplies no page. The route and the title still move on to Meetings,
    // while the content keeps the last page it was given.
    f.answer = false;
    f.controller.show(Page::meetings);
    EXPECT_EQ(f.controller.titleLabel()->text(), QStringLiteral("Meetings"));
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(f.controller.contentHost()->isAncestorOf(home));
    EXPECT_TRUE(f.controller.isShowing(S::meetings));
    // Without any supplier nothing is asked and nothing breaks.
    f.controller.onRouteChange = nullptr;
    // With the callback unset, the controller has to test for it before calling, and the home page
    // must survive this change of route too.
    f.controller.show(Page::models);
    EXPECT_TRUE(home->isVisible());
}

TEST(WorkbenchWindowTest, ReadinessLineTable) {
    TavoCheckupSnapshot passed;
    passed.microphoneAuthorized = passed.inputResponding = passed.accessibilityAuthorized = true;
    passed.shortcutVerified = passed.firstDictationCompleted = true;
    passed.modelStatus = ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish);
    // Differs from the passed snapshot in the model status alone, so a different line for it can
    // come from nothing else.
    TavoCheckupSnapshot downloading = passed;
    downloading.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.4);
    struct Row {
        DictationState state;
        std::optional<TavoCheckupSnapshot> snapshot;
        const char* text;
        QColor color;
        WorkbenchActivity activity = WorkbenchActivity::none;
    };
    // The rows fix an order of precedence. A recording dictation comes first, so it reads
    // Listening even during a meeting. A running activity comes next and hides both a missing
    // model and a missing snapshot. Then come the model states, and the checkup counts last: an
    // idle state with a downloading model reads Checkup incomplete, while a recording one still
    // reads Listening.
    const Row rows[] = {
        {DictationState::noModel, passed, "● Model unavailable", P::khaki()},
        // A meeting or a voice recording is named while it runs; a dictation under way comes first.
        {DictationState::idle, passed, "● Meeting in progress", P::accentText(), WorkbenchActivity::meeting},
        {DictationState::idle, std::nullopt, "● Recording voice", P::accentText(), WorkbenchActivity::voiceRecording},
        {DictationState::noModel, passed, "● Recording voice", P::accentText(), WorkbenchActivity::voiceRecording},
        {DictationState::recording, passed, "● Listening", P::accentText(), WorkbenchActivity::meeting},
        {DictationState::loadingModel, passed, "● Loading model", P::khaki()},
        {DictationState::idle, passed, "● Ready", P::accentText()},
        {DictationState::idle, downloading, "● Checkup incomplete", P::khaki()},
        {DictationState::idle, std::nullopt, "● Checkup incomplete", P::khaki()},
        {DictationState::recording, downloading, "● Listening", P::accentText()},
        {DictationState::transcribing, passed, "● Transcribing", P::khaki()},
    };
    GuidedWorkbenchWindowController controller;
    // No snapshot has been set yet, but the line does not read Checkup incomplete as it does for
    // an idle state without a snapshot, so the starting text is a case of its own.
    EXPECT_EQ(controller.readinessLabel()->text(), QStringLiteral("● Ready")) << "before the first state";
    for (const Row& row : rows) {
        // One controller serves the whole table, so each row sets all three inputs, and nothing
        // from the row before can leak into its result.
        controller.setCheckupSnapshot(row.snapshot);
        controller.setActivity(row.activity);
        controller.setDictationState(row.state);
        EXPECT_EQ(controller.readinessLabel()->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(controller.readinessLabel()->textColor(), row.color) << row.text;
    }
}

TEST(WorkbenchWindowTest, SidebarItemsHeadersAndReleaseLine) {
    // The override stands just while the fixture builds the controller. The release line is read
    // after the reset, so its text must have been taken at construction.
    BundleInformation::setOverride(BundleInformation{QStringLiteral("1.4.0"), QString()});
    WorkbenchFixture f;
    BundleInformation::setOverride(std::nullopt);
    QWidget* window = f.controller.window();
    auto* release = window->findChild<TavoLabel*>(QStringLiteral("tavo.workbench.release"));
    ASSERT_NE(release, nullptr);
    // No build number: no "BUILD" either.
    EXPECT_EQ(release->text(), QStringLiteral("RELEASE 1.4.0"));
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("tavo.workbench.sidebar")), nullptr);
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("tavo.workbench.context-bar")), nullptr);
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("tavo.workbench.content")), nullptr);
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("tavo.workbench.sidebar.corvantle-footer")), nullptr);
    EXPECT_NE(window->findChild<QAbstractButton*>(QStringLiteral("tavo.workbench.sidebar.corvantle-logo")), nullptr);
    for (const S section : GuidedWorkbench::allSections()) {
        // The object names are built from the raw values, so renaming a raw value also renames the
        // sidebar item that is looked up here.
        const QString name = QStringLiteral("tavo.workbench.nav.") + GuidedWorkbench::info(section).rawValue;
        auto* item = window->findChild<WorkbenchNavigationButton*>(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_EQ(item->toolTip(), GuidedWorkbench::info(section).subtitle);
    }
    // The group headers stand directly before Home, Library and Models.
    QWidget* stackHolder = f.controller.navButton(S::home)->parentWidget();
    QLayout* stack = stackHolder->layout();
    QStringList order;
    // Spacers in the layout have no widget and are skipped, which leaves three headers and eight
    // items in their order on screen.
    for (int i = 0; i < stack->count(); ++i)
        if (QWidget* w = stack->itemAt(i)->widget()) order << w->objectName();
    EXPECT_EQ(order,
              (QStringList{"tavo.workbench.group.workspace", "tavo.workbench.nav.home", "tavo.workbench.nav.dictation",
                           "tavo.workbench.nav.meetings", "tavo.workbench.nav.voice", "tavo.workbench.group.library",
                           "tavo.workbench.nav.library", "tavo.workbench.nav.personalization",
                           "tavo.workbench.group.system", "tavo.workbench.nav.models", "tavo.workbench.nav.settings"}));
    // The widths below are read after the window is shown, when the layout has given the sidebar
    // its real size.
    f.showActive(S::home);
    EXPECT_EQ(f.controller.window()->findChild<QWidget*>(QStringLiteral("tavo.workbench.sidebar"))->width(), 258);
    const auto* footer = window->findChild<CorvantleTechnologiesProductFooterView*>(
        QStringLiteral("tavo.workbench.sidebar.corvantle-footer"));
    // The logo's rectangle may hold fractions, so its width is compared with a small tolerance.
    EXPECT_NEAR(footer->logoRect().width(), 138, 0.01);
}

TEST(WorkbenchWindowTest, ClickingAnItemSelectsItWithoutARingAndNeverABorder) {
    WorkbenchFixture f;
    f.showActive(S::home);
    WorkbenchNavigationButton* home = f.controller.navButton(S::home);
    WorkbenchNavigationButton* personalization = f.controller.navButton(S::personalization);
    QTest::mouseClick(personalization, Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(f.controller.route.section, S::personalization);
    EXPECT_TRUE(personalization->isSelectedPage());
    EXPECT_FALSE(home->isSelectedPage());
    EXPECT_EQ(personalization->borderWidth(), 0);
    // The ring's paint part must exist even while hidden, since the result of find is used without
    // a null check.
    EXPECT_FALSE(personalization->paintParts().find(QStringLiteral("tavo.workbench-nav.keyboard-focus"))->visible);
    // Both the item that gains the selection and the one that loses it animate for 140 ms. Models
    // took no part in the change, so its indicator still reports 0.
    EXPECT_EQ(personalization->selectionIndicator().lastDurationMs(), 140);
    EXPECT_EQ(home->selectionIndicator().lastDurationMs(), 140);
    EXPECT_EQ(f.controller.navButton(S::models)->selectionIndicator().lastDurationMs(), 0);
    // Down moves to Models with its ring.
    QTest::keyClick(personalization, Qt::Key_Down);
    // Models follows Personalization in the sidebar, so the key steps over the System header
    // between them, and it opens the section as well as moving the focus.
    EXPECT_EQ(f.controller.route.section, S::models);
    EXPECT_TRUE(f.controller.navButton(S::models)->hasFocus());
    EXPECT_TRUE(f.controller.navButton(S::models)
                    ->paintParts()
                    .find(QStringLiteral("tavo.workbench-nav.keyboard-focus"))
                    ->visible);
    // A disabled item takes neither focus nor clicks.
    WorkbenchNavigationButton* library = f.controller.navButton(S::library);
    library->setEnabled(false);
    QTest::mouseClick(library, Qt::LeftButton);
    // The route was on Models before the click, so staying there shows that the disabled item did
    // not act.
    EXPECT_EQ(f.controller.route.section, S::models);
    EXPECT_FALSE(library->hasFocus());
}

// A page button that its own click disables (as "Download & Use" does) makes Qt pass the focus on
// with the Tab reason; whatever receives it, nothing was done with the keyboard, so no ring.
TEST(WorkbenchWindowTest, AFocusPassedOnByAClickShowsNoRing) {
    WorkbenchFixture f;
    f.showActive(S::models);
    QWidget* window = f.controller.window();
    auto* clicked = new QPushButton(QStringLiteral("Download & Use"));
    // Adding the button to the page's layout also makes the page its parent, which then owns and
    // deletes it.
    f.page(GuidedWorkbenchRoute(S::models, 0))->layout()->addWidget(clicked);
    // Disabling happens inside the click, while the button holds the focus, and that makes Qt look
    // for the next widget in the tab order.
    QObject::connect(clicked, &QPushButton::clicked, clicked, [clicked] { clicked->setEnabled(false); });
    // The next stop after it is a sidebar item, as on the page where this was seen.
    QWidget::setTabOrder(clicked, f.controller.navButton(S::settings));
    // The new button has to be laid out and shown before a simulated click can reach it.
    QCoreApplication::processEvents();
    QTest::mouseClick(clicked, Qt::LeftButton);
    ASSERT_FALSE(clicked->isEnabled());
    // Makes sure the focus really moved to the sidebar item; otherwise the ring checks below would
    // pass without testing anything.
    ASSERT_EQ(QApplication::focusWidget(), f.controller.navButton(S::settings));
    // A control without such a paint part counts as showing no ring, so the lambda never follows a
    // null pointer.
    const auto ringShown = [](const PaintParts& parts, const char* name) {
        const PaintPart* ring = parts.find(QString::fromLatin1(name));
        return ring && ring->visible;
    };
    // Looks at three kinds of control across the whole window and not just at the item that
    // received the focus.
    for (auto* item : window->findChildren<WorkbenchNavigationButton*>())
        EXPECT_FALSE(ringShown(item->paintParts(), "tavo.workbench-nav.keyboard-focus")) << item->text().toStdString();
    for (auto* button : window->findChildren<TavoActionButton*>())
        EXPECT_FALSE(ringShown(button->paintParts(), "tavo.button.keyboard-focus")) << button->title().toStdString();
    for (auto* segments : window->findChildren<TavoFocusableSegmentedControl*>())
        EXPECT_FALSE(ringShown(segments->paintParts(), "tavo.segmented-control.keyboard-focus"));
}

TEST(WorkbenchWindowTest, CloseCheckAndIsShowing) {
    WorkbenchFixture f;
    f.showActive(S::settings, 2);
    EXPECT_TRUE(f.controller.isShowing(S::settings));
    EXPECT_TRUE(f.controller.isShowing(S::settings, 2));
    // With a subpage given, both parts must match; without one, any subpage of the section counts.
    EXPECT_FALSE(f.controller.isShowing(S::settings, 4));
    bool allow = false;
    // Captures allow by reference, so the change to true below takes effect without setting the
    // callback again.
    f.controller.onCanClose = [&] { return allow; };
    // close() returns false when the window refuses the close event, and the window must then
    // still be visible.
    EXPECT_FALSE(f.controller.window()->close());
    EXPECT_TRUE(f.controller.window()->isVisible());
    allow = true;
    EXPECT_TRUE(f.controller.window()->close());
    // The route was not changed by closing, so isShowing must also depend on the window being
    // visible.
    EXPECT_FALSE(f.controller.isShowing(S::settings));
    // Without a callback, closing is allowed.
    f.controller.onCanClose = nullptr;
    f.showActive(S::home);
    EXPECT_TRUE(f.controller.window()->close());
}

TEST(WorkbenchWindowTest, ScrolledPagesCentreAndGrowToAThirdMore) {
    WorkbenchFixture f;
    f.showActive(S::library);
    f.controller.window()->resize(1300, 820);
    QCoreApplication::processEvents();
    // Called directly so that the scrolled page is fitted to the new size before it is measured.
    f.controller.windowDidResize();
    QWidget* page = f.page(Page::history);
    EXPECT_GT(page->width(), 900);
    // The limit is 1.35 times the base width of 900, which is 1215; the extra half allows for
    // rounding.
    EXPECT_LE(page->width(), 1215.5);
    EXPECT_GE(page->height(), 620);
    // The cast relies on the library page being a scrolled one, whose wrapper is the scroll view.
    const int viewport = static_cast<TavoScrollView*>(f.controller.currentWrapper())->viewport()->width();
    EXPECT_NEAR(page->x() + page->width() / 2.0, viewport / 2.0, 1);

    // A zero-wide viewport is treated as one point wide.
    auto* lone = new QWidget;
    WorkbenchScrollDocument document(lone, QSizeF(900, 620));
    // The height does not follow the viewport down: 300 is less than the base height, so the page
    // keeps 620 and would scroll.
    document.updateViewport(QSizeF(0, 300));
    EXPECT_EQ(document.width(), 1);
    EXPECT_EQ(lone->width(), 1);
    EXPECT_EQ(lone->height(), 620);
    // Here the viewport exceeds both limits. The width stops at 1215 and the rest is split into
    // margins of 392.5, so a left edge of 392 or 393 passes. The height has no such cap and fills
    // the 900.
    document.updateViewport(QSizeF(2000, 900));
    EXPECT_EQ(lone->width(), 1215);
    EXPECT_NEAR(lone->x(), (2000 - 1215) / 2.0, 0.5);
    EXPECT_EQ(lone->height(), 900);
}

TEST(WorkbenchWindowTest, AScrolledPageThatComesToNeedMoreRoomGetsItWithoutAResize) {
    QWidget viewport;
    viewport.resize(800, 400);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* content = new QWidget;
    column->addWidget(content);
    // The viewport on the stack is the document's parent and deletes it at the end of the test.
    auto* document = new WorkbenchScrollDocument(page, QSizeF(600, 500), &viewport);
    viewport.setAttribute(Qt::WA_DontShowOnScreen);
    viewport.show();
    // The viewport is 400 high but the base height is 500, so the page starts at 500.
    document->updateViewport(QSizeF(viewport.size()));
    EXPECT_EQ(page->height(), 500);
    // A line of guidance appears: the page needs more height than it has.
    content->setMinimumHeight(900);
    // The layout passes the new minimum up through posted events, so the event loop has to run. No
    // updateViewport call is made here; the document must notice the change by itself within a
    // second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->height() >= 900; }, 1000)) << page->height();
    // The document has to grow along with the page, or the lower part of the page would be cut
    // off.
    EXPECT_GE(document->height(), page->height());
}

TEST(WorkbenchWindowTest, InitialSizeFromTheScreen) {
    // The expected sizes fit 86% of the screen's width and 90% of its height, held to 1020 to 1240
    // and 720 to 840. For 1440 by 900 that is 1238.4 and 810; 1920 by 1080 would give 1651 and 972
    // and is cut to 1240 by 840; 1024 by 700 would give 880 and 630 and is raised to 1020 by 720.
    // Without a screen the result equals the one for 1440 by 900.
    EXPECT_EQ(GuidedWorkbenchWindowController::initialContentSize(std::nullopt), QSize(1238, 810));
    EXPECT_EQ(GuidedWorkbenchWindowController::initialContentSize(QRect(0, 0, 1440, 900)), QSize(1238, 810));
    EXPECT_EQ(GuidedWorkbenchWindowController::initialContentSize(QRect(0, 0, 1920, 1080)), QSize(1240, 840));
    EXPECT_EQ(GuidedWorkbenchWindowController::initialContentSize(QRect(0, 0, 1024, 700)), QSize(1020, 720));
}

TEST(WorkbenchWindowTest, TheFrameIsKeptUnderItsName) {
    {
        // The inner scope destroys the first controller before the second is built, so the size
        // can come back just through the saved frame.
        WorkbenchFixture f;
        f.showActive(S::home);
        // Differs from the initial sizes and section minimums tested above, so finding it again
        // cannot be chance.
        f.controller.window()->resize(1111, 777);
        f.controller.window()->hide();
    }
    EXPECT_FALSE(UserDefaults::standard().data(GuidedWorkbenchWindowController::frameAutosaveName).isEmpty());
    WorkbenchFixture again;
    // The second window has not been shown by the test, so the saved size must be restored while
    // the controller is being built.
    EXPECT_EQ(again.controller.window()->size(), QSize(1111, 777));
}

} // namespace
