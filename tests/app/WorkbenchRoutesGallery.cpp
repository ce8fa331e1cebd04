// The workbench with the application's own pages on every route, as a launch opens it, checked
// for its layout at the window's least size for the route, its default and a large size, and
// written to PNG files (TAVO_GALLERY_DIR) to be looked at.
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
#include <QScreen>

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
        shell.askForAccessibility = [](QWidget*, std::function<void(bool)> answered) { answered(true); };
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
};

TEST_F(WorkbenchRoutesGallery, EveryRouteAtThreeSizes) {
    launch();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    QWidget* window = workbench.window();
    const QSize standard = GuidedWorkbenchWindowController::initialContentSize(window->screen()->availableGeometry());
    for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages()) {
        const GuidedWorkbenchRoute route(page);
        window->resize(standard);
        delegate->openWorkbench(page);
        QCoreApplication::processEvents();
        const QString name =
            QStringLiteral("%1-%2").arg(GuidedWorkbench::info(route.section).rawValue).arg(route.subpage);
        ASSERT_TRUE(workbench.isShowing(page)) << name.toStdString();
        test::LayoutCheckSteps steps;
        steps.widened = [&] { return test::widenedPages(workbench); };
        steps.afterCheck = [&](const QString& size) {
            const QString file = size == QLatin1String("default") ? name : name + QLatin1Char('-') + size;
            ASSERT_TRUE(window->grab().save(QDir(galleryDir()).filePath(file + QStringLiteral(".png"))));
        };
        test::expectSoundLayoutAtSizes(*window, name, {window->minimumSize(), standard, {1600, 1000}}, steps);
    }
    window->hide();
}

} // namespace
} // namespace tavo
