// The workbench with the application's own pages on every route, as a launch opens it, checked
// for its layout in both orders a user takes (the page opened and the window resized, the window
// resized and the pages opened) at the least size, 1100 × 720 and full screen, and written to PNG
// files (TAVO_GALLERY_DIR) to be looked at.
#include "ShellFakes.h"
#include "app/AppDelegate.h"
#include "app/LaunchWindows.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchLayout.h"
#include "workbench/WorkbenchWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>

#include <map>

namespace tavo {
namespace {

class WorkbenchRoutesGallery : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        PrivateSessionController::shared().setActive(false);
    }
    void TearDown() override { delegate.reset(); }

    // The shell over stand-ins for the desktop, the microphone and the engine, launched as a
    // user's every later launch (this version's news seen before).
    void launch() {
        LaunchWindows::whatsNewVersionToShow({}, UserDefaults::standard(), QCoreApplication::applicationVersion());
        auto desktop = std::make_unique<DesktopServices>();
        desktop->hotKeys = std::make_unique<test::FakeHotKeys>(log);
        desktop->keyEvents = std::make_unique<test::FakeKeyMonitor>(log);
        desktop->focusedText = std::make_unique<test::FakeAccessibility>(log);
        desktop->keystrokes = std::make_unique<test::FakeKeystrokes>();
        desktop->frontmost = std::make_unique<test::FakeFrontmost>();

        DictationControllerParts parts;
        parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<test::FakeCapture>(capture));
        parts.silencer = std::make_unique<test::FakeSilencer>();
        parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<test::FakeSoundPlayer>());
        parts.overlay = std::make_unique<test::FakeOverlay>();
        parts.engines = std::make_unique<test::FakeLoader>();
        parts.desktop = std::make_unique<test::FakeDesktop>();
        parts.records = std::make_unique<test::FakeRecords>();
        parts.clock = std::make_unique<test::FakeClock>();
        parts.microphoneAuthorized = [] { return true; };
        parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };

        AppDelegate::Parts shell;
        shell.desktop = std::move(desktop);
        shell.controller = std::make_unique<DictationController>(std::move(parts));
        shell.updates = std::make_unique<UpdateController>(UpdateController::Environment{QUrl(), {}, {}, {}, {}});
        shell.activation = std::make_unique<TrayApplicationActivation>();
        shell.microphoneAuthorized = [] { return true; };
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("TAVO_SUPPRESS_WHATS_NEW"), QStringLiteral("1"));
        shell.environment = environment;
        shell.makeVoiceStudio = [this] {
            VoiceStudioServices services;
            services.recorder = std::make_unique<AudioRecorder>(std::make_unique<test::FakeCapture>(voiceCapture));
            services.manifest = VoiceModelStore::files();
            return std::make_unique<VoiceStudioWindowController>(std::move(services));
        };
        shell.askForAccessibility = [](QWidget*, std::function<void(bool)> answered) -> QWidget* {
            answered(true);
            return nullptr;
        };
        delegate = std::make_unique<AppDelegate>(std::move(shell));
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(test::waitUntil([&] {
            return delegate->hasWorkbench() && delegate->workbench().window()->isVisible() &&
                   delegate->workbench().isShowing(GuidedWorkbenchSection::home);
        }));
    }

    static QString galleryDir() {
        const QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR", test::makeScratchDir(QStringLiteral("gallery")));
        QDir().mkpath(dir);
        return dir;
    }

    test::LaunchLog log;
    test::CaptureState capture;
    test::CaptureState voiceCapture;
    std::unique_ptr<AppDelegate> delegate;

    // The room a window made full screen has.
    static QSize fullScreen(const QWidget& window) { return window.screen()->availableGeometry().size(); }
    static QString pageName(GuidedWorkbenchPage page) {
        const GuidedWorkbenchRoute route(page);
        return QStringLiteral("%1-%2").arg(GuidedWorkbench::info(route.section).rawValue).arg(route.subpage);
    }
};

// Each route opened at the default size, then the window resized to the route's least size,
// 1100 × 720 and the whole screen.
TEST_F(WorkbenchRoutesGallery, EveryRouteResizedAfterItOpens) {
    launch();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    QWidget* window = workbench.window();
    const QSize standard = GuidedWorkbenchWindowController::initialContentSize(window->screen()->availableGeometry());
    for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages()) {
        window->resize(standard);
        delegate->openWorkbench(page);
        QCoreApplication::processEvents();
        const QString name = pageName(page);
        ASSERT_TRUE(workbench.isShowing(page)) << name.toStdString();
        test::LayoutCheckSteps steps;
        steps.widened = [&] { return test::widenedPages(workbench); };
        steps.afterCheck = [&](const QString& size) {
            const QString file = size == QLatin1String("default") ? name : name + QLatin1Char('-') + size;
            ASSERT_TRUE(window->grab().save(QDir(galleryDir()).filePath(file + QStringLiteral(".png"))));
        };
        test::expectSoundLayoutAtSizes(*window, name, {window->minimumSize(), {1100, 720}, fullScreen(*window)}, steps);
    }
    window->hide();
}

// The window sized first, at the least size it takes, 1100 × 720 and the whole screen, and every
// route opened afterwards, as a user who made the window small goes from page to page: each page
// is whole or scrolls to every control.
TEST_F(WorkbenchRoutesGallery, EveryRouteOpenedAfterTheWindowIsSized) {
    launch();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    QWidget* window = workbench.window();
    const std::pair<QString, QSize> sizes[] = {{QStringLiteral("least"), QSize(900, 650)},
                                               {QStringLiteral("laptop"), QSize(1100, 720)},
                                               {QStringLiteral("screen"), fullScreen(*window)}};
    for (const auto& [sizeName, size] : sizes) {
        delegate->openWorkbench(GuidedWorkbenchPage::home);
        window->resize(size);
        QCoreApplication::processEvents();
        // As near the size asked for as the window goes. It keeps its width from page to page; a
        // page pinned to the window may make it as tall as that page needs.
        const int kept = window->width();
        for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages()) {
            delegate->openWorkbench(page);
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            const QString name = pageName(page) + QLatin1Char('-') + sizeName;
            ASSERT_TRUE(workbench.isShowing(page)) << name.toStdString();
            EXPECT_EQ(window->width(), kept) << name.toStdString();
            const auto found = test::checkLayout(*window, test::widenedPages(workbench));
            EXPECT_TRUE(found.empty()) << name.toStdString() << ":\n" << test::describe(found).toStdString();
            ASSERT_TRUE(window->grab().save(
                QDir(galleryDir()).filePath(QStringLiteral("after-") + name + QStringLiteral(".png"))));
        }
    }
    window->hide();
}

// The settings pages, Models among them, keep one margin between the sidebar and their content.
TEST_F(WorkbenchRoutesGallery, SettingsPagesKeepOnePageMargin) {
    launch();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    QWidget* window = workbench.window();
    window->resize(GuidedWorkbenchWindowController::initialContentSize(window->screen()->availableGeometry()));
    using P = GuidedWorkbenchPage;
    std::map<int, QStringList> pagesByMargin;
    for (const P page : {P::general, P::settingsDictation, P::intelligence, P::privacy, P::models}) {
        delegate->openWorkbench(page);
        QCoreApplication::processEvents();
        auto* scroll = workbench.currentWrapper()->findChild<QScrollArea*>();
        if (!scroll) scroll = qobject_cast<QScrollArea*>(workbench.currentWrapper());
        ASSERT_TRUE(scroll && scroll->widget() && scroll->widget()->layout()) << pageName(page).toStdString();
        QWidget* first = scroll->widget()->layout()->itemAt(0)->widget();
        ASSERT_TRUE(first) << pageName(page).toStdString();
        pagesByMargin[first->mapTo(workbench.contentHost(), QPoint(0, 0)).x()] << pageName(page);
    }
    QStringList seen;
    for (const auto& [margin, pages] : pagesByMargin)
        seen << QStringLiteral("%1 px: %2").arg(margin).arg(pages.join(QStringLiteral(", ")));
    EXPECT_EQ(pagesByMargin.size(), 1u) << seen.join(QStringLiteral("; ")).toStdString();
    window->hide();
}

} // namespace
} // namespace tavo
