// Screens of the workbench window as the X server shows it: 1238 × 810 on a 1920 × 1080 screen,
// with stand-in pages, one PNG per state, to be looked at.
#include "WorkbenchFixture.h"
#include "WorkbenchLayout.h"

#include "support/PrivateXServer.h"
#include "support/TestSupport.h"
#include "ui/KitTestSupport.h"
#include "ui/TavoApplication.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchNavigationButton.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>

using namespace tavo;
using S = GuidedWorkbenchSection;

namespace {

QString galleryDir() {
    QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR");
    if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("tavo-workbench-screens"));
    QDir().mkpath(dir);
    return dir;
}

void shoot(test::WorkbenchFixture& f, const QString& name) {
    QWidget* window = f.controller.window();
    QCoreApplication::processEvents();
    QTest::qWait(120);
    const QPixmap screen = window->screen()->grabWindow(window->winId());
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(1238, 810));
    ASSERT_TRUE(screen.save(QDir(galleryDir()).filePath(name + QStringLiteral(".png"))));
}

TEST(WorkbenchScreens, RoutesAsTheUserSeesThem) {
    test::WorkbenchFixture f;
    f.controller.window()->resize(1238, 810);
    f.showActive(S::home);
    f.controller.window()->resize(1238, 810);
    shoot(f, QStringLiteral("workbench-home"));
    f.controller.show(GuidedWorkbenchPage::dictationSettings);
    f.controller.setDictationState(DictationState::recording);
    shoot(f, QStringLiteral("workbench-dictation-settings"));
    f.controller.setDictationState(DictationState::idle);
    f.controller.show(GuidedWorkbenchPage::checkup);
    shoot(f, QStringLiteral("workbench-settings-checkup"));
    // Keyboard: Tab from the sidebar item into the page shows the rings.
    test::focusByTab(f.controller.navButton(S::settings));
    shoot(f, QStringLiteral("workbench-sidebar-focus"));
    QTest::keyClick(f.controller.navButton(S::settings), Qt::Key_Tab);
    shoot(f, QStringLiteral("workbench-page-focus"));
}

// Every route at the window's least size for that route, a large size and its default size, with
// the stand-in pages, each checked for its layout and written to a PNG file.
TEST(WorkbenchScreens, EveryRouteAtThreeSizes) {
    test::WorkbenchFixture f;
    QWidget* window = f.controller.window();
    const QSize standard = GuidedWorkbenchWindowController::initialContentSize(window->screen()->availableGeometry());
    window->resize(standard);
    f.showActive(S::home);
    for (const GuidedWorkbenchSection section : GuidedWorkbench::allSections()) {
        const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section);
        for (int subpage = 0; subpage < int(info.subpages.size()); ++subpage) {
            f.controller.show(section, subpage);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("route-%1-%2").arg(info.rawValue).arg(subpage);
            test::LayoutCheckSteps steps;
            steps.settle = [&](QWidget& w, QSize asked) {
                // The X server confirms the new size a moment later.
                const QSize size = asked.expandedTo(w.minimumSize());
                EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == size; }, 5000)) << name.toStdString();
                QCoreApplication::processEvents();
            };
            steps.widened = [&] { return test::widenedPages(f.controller); };
            steps.afterCheck = [&](const QString& size) {
                if (size == QLatin1String("default")) return; // the routes above are shot at this size
                const QPixmap screen = window->screen()->grabWindow(window->winId());
                ASSERT_TRUE(
                    screen.save(QDir(galleryDir()).filePath(name + QLatin1Char('-') + size + QStringLiteral(".png"))));
            };
            test::expectSoundLayoutAtSizes(*window, name, {window->minimumSize(), standard, {1600, 1000}}, steps);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    tavo::test::isolateUserFolders();
    // An X server of the program's own, with room for the window.
    const tavo::test::PrivateXServer server;
    if (!server.isRunning()) {
        std::fputs("Xvfb could not be started\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", server.display().toUtf8());
    TavoApplication app(argc, argv);
    TavoApplication::setOrganizationName(QStringLiteral("Tavo"));
    TavoApplication::setApplicationName(QStringLiteral("Tavo"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(TavoPalette::applicationPalette());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
