// Tavo as a user meets it: the program started without arguments on the test's X server, its
// tray icon and menu, a second launch, the end of a session, and one dictation from key press
// to text in another application's field.
#include "AccessiblePress.h"
#include "RealDesktop.h"
#include "TavoProcess.h"
#include "TrayStandIn.h"
#include "X11Probe.h"
#include "ZipReading.h"
#include "core/Settings.h"
#include "desktop/TestFieldApp.h"
#include "desktop/UserKeyboard.h"
#include "dictation/MeetingRecoveryStore.h"
#include "platform/PrivateSoundServer.h"
#include "speech/VerificationStamp.h"
#include "support/MediaFixtures.h"
#include "support/RealShapeModels.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace tavo {
namespace {

// Whether a window titled `title` is mapped on the screen.
bool windowIsShown(const char* title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty() && !found) {
        const Window window = pending.back();
        pending.pop_back();
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, window, &name) && name) {
            found = std::strcmp(name, title) == 0;
        }
        if (name) XFree(name);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children) XFree(children);
        }
    }
    XCloseDisplay(display);
    return found;
}

constexpr auto standInModel = TranscriptionModelID::whisperBaseEnglish;

class ShellSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "no X server";
        home = test::makeScratchDir(QStringLiteral("home"));
        tavo = std::make_unique<TavoProcess>(home);
        // The accessibility question was answered at an earlier start.
        defaults().set(SettingsKey::accessibilityRequestAnswered, true);
    }
    void TearDown() override {
        if (tavo && tavo->isRunning()) tavo->terminate();
    }

    UserDefaults defaults() const { return UserDefaults(home + QStringLiteral("/config/Tavo/Tavo.conf")); }

    // The tiny model at the catalogue's name and size, with the stamp a past verification of
    // the published file would have left: Tavo takes it as installed and verified.
    void installStandInModel() {
        installModel(
            [](const QString& path) { return test::TinyWhisperModel::write(path, expectedSize(standInModel)); });
    }
    // `write` makes the file at the given path, with the catalogue model's size.
    void installModel(const std::function<bool(const QString&)>& write) {
        test::limitToCores(3);
        const QString path = home + QStringLiteral("/data/Tavo/models/") + fileName(standInModel);
        ASSERT_TRUE(write(path));
        const auto identity = FileIdentity::of(path);
        ASSERT_TRUE(identity);
        ASSERT_TRUE((VerificationStamp{expectedSize(standInModel), identity->modifiedAt, identity->fileIdentifier,
                                       expectedSHA256(standInModel)}
                         .write(path)));
        defaults().set(SettingsKey::transcriptionModel, rawValue(standInModel));
    }
    // Windows that just appeared are drawn a moment later.
    QString screenshotOnceDrawn(const QString& name) {
        test::waitUntil([] { return false; }, 400ms);
        return screen.saveScreenshot(name);
    }
    // Ctrl+Alt+D, the hands-free key: starts a dictation, or ends the one recording.
    static void pressHandsFreeKey() {
        UserKeyboard keyboard;
        keyboard.press(XK_Control_L);
        keyboard.press(XK_Alt_L);
        keyboard.tap(XK_d);
        keyboard.release(XK_Alt_L);
        keyboard.release(XK_Control_L);
    }
    bool startAndWaitUntilReady(const QStringList& environment = {}) {
        if (!tavo->start(environment)) return false;
        return tavo->waitForLog(displayName(standInModel) + QStringLiteral(" is ready"), 60s);
    }

    QString home;
    std::unique_ptr<TavoProcess> tavo;
    X11Probe screen;
};

TEST_F(ShellSessionTest, TrayIconAppearsAndOpensTheStatusMenu) {
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    ASSERT_TRUE(tavo->start());
    ASSERT_TRUE(test::waitUntil([&] { return !tray.dockedIcons().empty(); }, 20s)) << tavo->log().toStdString();
    // A start reads no audio file, so it loads none of FFmpeg's libraries.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(tavo->process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* library : {"libtavo-ffmpeg", "libavcodec", "libavformat", "libswresample"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    // Qt may dock a fresh icon window once more right after the first; the latest one is clicked.
    std::optional<QRect> menu;
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
        test::waitUntil([] { return false; }, 300ms);
        const QRect icon = tray.iconGeometry(tray.dockedIcons().back());
        ASSERT_FALSE(icon.isEmpty());
        screen.click(icon.center());
        test::waitUntil([&] { return (menu = screen.popupMenu()).has_value(); }, 2s);
    }
    ASSERT_TRUE(menu.has_value()) << tavo->log().toStdString();
    // Thirty-three items and separators: a tall menu.
    EXPECT_GT(menu->height(), 400);
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("tray-status-menu")).toStdString() << std::endl;
    UserKeyboard().tap(XK_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !screen.popupMenu().has_value(); }, 5s));
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

// With a tray the start shows no window at all, not even for a moment: the listening overlay
// waits for a dictation, also when the model cannot be prepared (here, offline with no file).
TEST_F(ShellSessionTest, WithATrayTheStartMapsNoWindow) {
    MappedWindows mapped;
    ASSERT_TRUE(mapped.isWatching());
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    ASSERT_TRUE(tavo->start());
    ASSERT_TRUE(test::waitUntil([&] { return !tray.dockedIcons().empty(); }, 20s)) << tavo->log().toStdString();
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Could not prepare"), 60s)) << tavo->log().toStdString();
    // Longer than a message stays on the overlay.
    test::waitUntil([] { return false; }, 5s);
    for (const MappedWindows::Mapped& window : mapped.windows()) {
        EXPECT_NE(window.title, QStringLiteral("Tavo Live Transcription"))
            << "mapped at " << window.geometry.x() << "," << window.geometry.y() << " " << window.geometry.width()
            << "x" << window.geometry.height();
    }
    EXPECT_TRUE(tavo->isRunning()) << tavo->log().toStdString();
}

// No model can be prepared here (no network, no files): the menu's first line says so and
// leads to the workbench's Models page, where the failed preparation can be tried again.
TEST_F(ShellSessionTest, ModelLineOfTheTrayMenuOpensTheModelsPage) {
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    ASSERT_TRUE(tavo->start());
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Could not prepare"), 60s)) << tavo->log().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !tray.dockedIcons().empty(); }, 20s)) << tavo->log().toStdString();
    std::optional<QRect> menu;
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
        test::waitUntil([] { return false; }, 300ms);
        screen.click(tray.iconGeometry(tray.dockedIcons().back()).center());
        test::waitUntil([&] { return (menu = screen.popupMenu()).has_value(); }, 2s);
    }
    ASSERT_TRUE(menu.has_value()) << tavo->log().toStdString();
    // The first line: "Model unavailable — open Settings".
    screen.click(menu->topLeft() + QPoint(60, 12));
    ASSERT_TRUE(test::waitUntil([] { return windowIsShown("Tavo Workbench"); }, 10s)) << tavo->log().toStdString();
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("settings-models-from-tray")).toStdString()
              << std::endl;
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

TEST_F(ShellSessionTest, SupportBundleFromTheTrayMenu) {
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    // The save panel proposes "Tavo-Support.zip" in the home folder.
    ASSERT_TRUE(tavo->start({QStringLiteral("HOME=") + home}));
    ASSERT_TRUE(test::waitUntil([&] { return !tray.dockedIcons().empty(); }, 20s)) << tavo->log().toStdString();
    std::optional<QRect> menu;
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
        test::waitUntil([] { return false; }, 300ms);
        screen.click(tray.iconGeometry(tray.dockedIcons().back()).center());
        test::waitUntil([&] { return (menu = screen.popupMenu()).has_value(); }, 2s);
    }
    ASSERT_TRUE(menu.has_value()) << tavo->log().toStdString();

    // Up from the end: Quit, Check for Updates, the two desktop settings, the models folder,
    // What's New, Settings, then the support bundle.
    UserKeyboard keyboard;
    for (int i = 0; i < 8; ++i) {
        keyboard.tap(XK_Up);
        test::waitUntil([] { return false; }, 150ms);
    }
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("support-bundle-menu-item")).toStdString()
              << std::endl;
    keyboard.tap(XK_Return);

    const QString bundle = home + QStringLiteral("/Tavo-Support.zip");
    test::waitUntil([] { return false; }, 1500ms); // the save panel opens
    std::cout << "screenshot: " << screen.saveScreenshot(QStringLiteral("support-bundle-save-panel")).toStdString()
              << std::endl;
    keyboard.tap(XK_Return);
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(bundle); }, 20s)) << tavo->log().toStdString();

    std::optional<std::map<QString, QByteArray>> entries;
    ASSERT_TRUE(test::waitUntil([&] { return (entries = test::readZip(bundle)).has_value(); }, 5s));
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ(entries->count(QStringLiteral("README.txt")), 1u);
    const QByteArray report = entries->at(QStringLiteral("diagnostics.json"));
    EXPECT_TRUE(report.contains("\"selectedModel\"")) << report.toStdString();
    EXPECT_FALSE(report.contains(QFile::encodeName(home)));
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

TEST_F(ShellSessionTest, WithoutATrayTheWorkbenchOpensAndASecondLaunchHandsOver) {
    ASSERT_TRUE(tavo->start());
    const QString socket = home + QStringLiteral("/runtime/tavo/tavo.instance");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(socket); }, 20s)) << tavo->log().toStdString();

    // No tray here: the start opens the workbench, so the user sees Tavo.
    std::optional<QRect> workbench;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (workbench = screen.windowTitled(QStringLiteral("Tavo Workbench"))).has_value(); }, 20s))
        << tavo->log().toStdString();
    EXPECT_GE(workbench->width(), 900);
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("no-tray-workbench")).toStdString() << std::endl;

    // A second launch hands over and brings the workbench forward.
    QStringList environment = tavo->folders();
    environment << QStringLiteral("QT_QPA_PLATFORM=xcb");
    const test::ProcessResult second = test::runProcess(test::tavoBinary(), {}, environment, 20s);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(second.crashed);
    EXPECT_TRUE(tavo->isRunning());
    EXPECT_TRUE(tavo->waitForLog(QStringLiteral("Another launch asked Tavo to come forward."), 10s));
    EXPECT_TRUE(screen.windowTitled(QStringLiteral("Tavo Workbench")).has_value());
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    // The socket goes with the instance.
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// A first start with the desktop's accessibility off, under a real window manager, with and
// without a tray host: the question "Allow Tavo to Use Accessibility" is the window in front with
// the keyboard focus, also after the workbench has opened with the release notes, so Escape
// answers it.
TEST_F(ShellSessionTest, OnAFirstStartTheAccessibilityQuestionIsInFrontWithTheFocus) {
    RealDesktop desktop;
    ASSERT_TRUE(desktop.startWindowManager()) << desktop.error().toStdString();
    ASSERT_TRUE(RealDesktop::setAccessibility(false));
    const auto off = qScopeGuard([] { RealDesktop::setAccessibility(false); });
    const QString question = QStringLiteral("Allow Tavo to Use Accessibility");
    const QString workbench = QStringLiteral("Tavo Workbench");
    UserKeyboard keyboard;
    for (const bool withTray : {true, false}) {
        SCOPED_TRACE(withTray ? "with a tray host" : "without a tray");
        home = test::makeScratchDir(withTray ? QStringLiteral("first-start-tray") : QStringLiteral("first-start"));
        tavo = std::make_unique<TavoProcess>(home);
        if (withTray) {
            ASSERT_TRUE(desktop.startTrayHost()) << desktop.error().toStdString();
        }
        // A first start: no answer given yet, and this version's release notes not seen.
        ASSERT_TRUE(tavo->start({QStringLiteral("TAVO_SUPPRESS_WHATS_NEW=0")}));
        // Both windows are up: the workbench with the release notes and the question.
        ASSERT_TRUE(test::waitUntil(
            [&] { return screen.windowTitled(question).has_value() && screen.windowTitled(workbench).has_value(); },
            30s))
            << tavo->log().toStdString();
        EXPECT_TRUE(test::waitUntil(
            [&] { return desktop.activeWindowTitle() == question && desktop.focusedWindowTitle() == question; }, 10s))
            << "active: " << desktop.activeWindowTitle().toStdString()
            << ", focus: " << desktop.focusedWindowTitle().toStdString();
        std::cout << "screenshot: "
                  << screenshotOnceDrawn(withTray ? QStringLiteral("first-start-question-tray")
                                                  : QStringLiteral("first-start-question"))
                         .toStdString()
                  << std::endl;
        // Escape is "Not Now": the question goes and the answer is kept.
        keyboard.tap(XK_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !screen.windowTitled(question).has_value(); }, 10s));
        EXPECT_TRUE(test::waitUntil([&] { return defaults().boolValue(SettingsKey::accessibilityRequestAnswered); }));
        EXPECT_TRUE(screen.windowTitled(workbench).has_value());
        EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
        desktop.stopTrayHost();
    }
}

TEST_F(ShellSessionTest, EndingTheSessionRestoresAMutedOutput) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    // A sound server of this test's own: muting the shared one would disturb other tests.
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addSpokenMicrophone());
    ASSERT_EQ(server.sinkMuted(QStringLiteral("out")), false);

    installStandInModel();
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, true);
    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();

    // Ctrl+Alt+D starts a hands-free recording, which silences the output.
    pressHandsFreeKey();
    ASSERT_TRUE(test::waitUntil([&] { return server.sinkMuted(QStringLiteral("out")) == true; }, 10s))
        << tavo->log().toStdString();

    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    EXPECT_EQ(server.sinkMuted(QStringLiteral("out")), false);
}

// The sound server stops answering (SIGSTOP) and the dictation key is pressed: the start sound
// is stuck in libcanberra, which waits for the server far longer than the recorder does. Ending
// the session then ends Tavo at once, before libcanberra gives up on the sound.
TEST_F(ShellSessionTest, EndingTheSessionWhileASoundIsStuckOnAStoppedServerEndsTavoAtOnce) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addQuietMicrophone());
    installStandInModel();
    defaults().set(SettingsKey::soundStyle, rawValue(DictationSoundStyle::classic));
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, false);
    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();

    server.freeze();
    // Ctrl+Alt+D: the start sound goes to libcanberra, then the recorder gives up on the server.
    pressHandsFreeKey();
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Recording did not start: The sound server is not answering")))
        << tavo->log().toStdString();

    const int ended = tavo->terminate();
    const QString log = tavo->log();
    server.thaw();
    EXPECT_EQ(ended, 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("No event sounds"))) << "Tavo waited for the stuck sound:\n"
                                                                  << log.toStdString();
}

// The sound server stops answering (SIGSTOP). The dictation key held three seconds and let go,
// then a hands-free dictation (Ctrl+Alt+D twice), both ended before the recorder's deadline:
// each says why nothing was heard. Once the server goes on, the next dictation hears the user and
// its text arrives.
TEST_F(ShellSessionTest, DictationsOnAStoppedSoundServerSayWhyAndTheNextOneWorksOnceItGoesOn) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PrivateSoundServer server; // thaws the server when it goes, whatever the test did
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addSpokenMicrophone());
    const QString speech = test::speakDictation();
    ASSERT_FALSE(speech.isEmpty());
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    TestFieldApp field;
    ASSERT_TRUE(field.start()) << field.error().toStdString();
    installStandInModel();
    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();
    ASSERT_TRUE(field.focus(QStringLiteral("text")));

    const QString notAnswering = QStringLiteral("Recording did not start: The sound server is not answering.");
    const auto saidWhy = [&](int times) {
        return test::waitUntil([&] { return tavo->log().count(notAnswering) >= times; }, 20s);
    };
    server.freeze();
    UserKeyboard keyboard;
    keyboard.press(XK_Alt_R);
    test::waitUntil([] { return false; }, 3s);
    keyboard.release(XK_Alt_R);
    ASSERT_TRUE(saidWhy(1)) << tavo->log().toStdString();
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("stopped-sound-server")).toStdString()
              << std::endl;
    const auto handsFree = [&] {
        keyboard.press(XK_Control_L);
        keyboard.press(XK_Alt_L);
        keyboard.tap(XK_d);
        keyboard.release(XK_Alt_L);
        keyboard.release(XK_Control_L);
    };
    handsFree();
    test::waitUntil([] { return false; }, 3s);
    handsFree();
    ASSERT_TRUE(saidWhy(2)) << tavo->log().toStdString();

    server.thaw();
    keyboard.press(XK_Alt_R);
    const bool started = tavo->waitForLog(QStringLiteral("Recording started"), 20s);
    const test::ProcessResult played =
        test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
    keyboard.release(XK_Alt_R);
    ASSERT_TRUE(started) << tavo->log().toStdString();
    EXPECT_EQ(played.exitCode, 0) << played.err.toStdString();
    QString text;
    EXPECT_TRUE(test::waitUntil([&] { return !(text = field.value()).isEmpty(); }, 30s)) << tavo->log().toStdString();
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

// The session ends (SIGTERM, as a logout sends) while the engine is still transcribing the
// dictation just ended: Tavo ends at once and cleanly, whatever step of its pass the engine is at,
// and not with a crash that a desktop's crash reporter would show at every unlucky logout.
TEST_F(ShellSessionTest, EndingTheSessionWhileADictationIsTranscribedEndsTavoCleanly) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server";
    const QString speech = test::speakDictation();
    ASSERT_FALSE(speech.isEmpty());
    // A model of the published shape, whose decoder writes a long text: its pass over the
    // dictation takes as long as the real model's, seconds on three cores.
    ASSERT_NO_FATAL_FAILURE(installModel(
        [](const QString& path) { return test::writeWhisperModel(path, test::WhisperShape::baseEnglish(), 200); }));
    // The shared sound server's output stays as it is for the other tests.
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, false);
    // Moments after the key that ends the dictation, across the engine's encoder and decoder.
    for (const auto moment : {200ms, 400ms, 600ms, 800ms, 1000ms}) {
        SCOPED_TRACE(testing::Message() << "SIGTERM " << moment.count() << " ms after the key");
        tavo = std::make_unique<TavoProcess>(home);
        ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();
        pressHandsFreeKey();
        ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Recording started"), 10s)) << tavo->log().toStdString();
        const test::ProcessResult played =
            test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
        ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
        pressHandsFreeKey();
        test::waitUntil([] { return false; }, moment);
        QElapsedTimer quitting;
        quitting.start();
        const int ended = tavo->terminate();
        std::cout << "SIGTERM " << moment.count() << " ms after the key: ended in " << quitting.elapsed() << " ms"
                  << std::endl;
        const QString log = tavo->log();
        EXPECT_EQ(ended, 0) << log.toStdString();
        // Otherwise the end came after the pass, and this moment showed nothing.
        EXPECT_FALSE(log.contains(QStringLiteral("Pasted into")) ||
                     log.contains(QStringLiteral("Left on the clipboard")))
            << log.toStdString();
    }
}

TEST_F(ShellSessionTest, SpeechArrivesInTheFocusedFieldOfAnotherApplication) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server";
    const QString speech = test::speakDictation();
    ASSERT_FALSE(speech.isEmpty());
    // Accessibility on for the desktop, as a screen reader or the user's earlier "yes" left it.
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    // A desktop with a tray, so Tavo starts in it without opening its window over the field.
    TrayStandIn tray;
    ASSERT_TRUE(tray.isRunning());
    TestFieldApp field;
    ASSERT_TRUE(field.start()) << field.error().toStdString();

    installStandInModel();
    // The shared sound server's output stays as it is for the other tests.
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, false);
    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();
    ASSERT_TRUE(field.focus(QStringLiteral("text")));

    // Hold Right Alt (the default shortcut, hold mode), speak, release.
    UserKeyboard keyboard;
    keyboard.press(XK_Alt_R);
    test::waitUntil([] { return false; }, 500ms);
    std::cout << "screenshot: " << screen.saveScreenshot(QStringLiteral("dictation-listening")).toStdString()
              << std::endl;
    const test::ProcessResult played =
        test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
    EXPECT_EQ(played.exitCode, 0) << played.err.toStdString();
    keyboard.release(XK_Alt_R);

    QString text;
    EXPECT_TRUE(test::waitUntil([&] { return !(text = field.value()).isEmpty(); }, 30s)) << tavo->log().toStdString();
    std::cout << "inserted: \"" << text.toStdString() << "\"" << std::endl;
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("dictation-inserted")).toStdString() << std::endl;
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

// A meeting that an earlier run kept on disk (it crashed, or the session ended, before the
// meeting was transcribed) is offered again when Tavo starts.
TEST_F(ShellSessionTest, AMeetingKeptByAnEarlierRunIsOfferedAtStart) {
    CapturedMeeting meeting;
    meeting.handedOverAt = QDateTime::currentDateTimeUtc();
    meeting.microphoneSamples = std::make_shared<const std::vector<float>>(16000 * 5, 0.1f);
    meeting.systemSamples = std::make_shared<const std::vector<float>>();
    meeting.duration = 5;
    meeting.title = QStringLiteral("Design review");
    const QString folder = home + QStringLiteral("/data/Tavo/Meeting Recovery");
    ASSERT_EQ(MeetingRecoveryStore(folder).save(meeting), std::nullopt);

    installStandInModel();
    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("1 meeting recording waits to be transcribed"), 30s))
        << tavo->log().toStdString();
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("meeting-recovered")).toStdString() << std::endl;
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    // Offered, not consumed: still there for the meeting page.
    EXPECT_EQ(MeetingRecoveryStore(folder).list().size(), 1u);
}

// A meeting still recording when Tavo is killed (a crash, kill -9) or told to end (a logout's
// SIGTERM) is on disk up to its last moments and offered at the next start.
TEST_F(ShellSessionTest, AMeetingRecordingWhenTavoIsKilledOrEndedIsOfferedAtTheNextStart) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server";
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    installStandInModel();
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, false);
    const QString folder = home + QStringLiteral("/data/Tavo/Meeting Recovery");
    // Presses the meeting page's "Start Meeting Capture" through the accessibility bus, as a screen
    // reader would, and waits until `seconds` of the microphone are on disk; the track's path.
    const auto recordMeeting = [&](int seconds) -> QString {
        const auto before = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString track;
        const auto begun = [&] {
            for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (!before.contains(name))
                    track = folder + QLatin1Char('/') + name + QStringLiteral("/microphone.wav");
            return !track.isEmpty();
        };
        // Pressed again until a meeting begins: the page refuses while no model is ready yet.
        test::waitUntil(
            [&] {
                if (begun()) return true;
                pressAccessibleButton(tavo->process().processId(), QStringLiteral("Start Meeting Capture"));
                return test::waitUntil(begun, 2s);
            },
            60s);
        if (track.isEmpty()) return {};
        test::waitUntil([&] { return QFileInfo(track).size() >= 58 + qint64(seconds) * 64000; },
                        std::chrono::seconds(seconds + 30));
        return track;
    };
    const QStringList meetingPage{QStringLiteral("TAVO_OPEN_MEETING=1")};

    ASSERT_TRUE(startAndWaitUntilReady(meetingPage)) << tavo->log().toStdString();
    const QString killed = recordMeeting(12);
    ASSERT_FALSE(killed.isEmpty()) << tavo->log().toStdString();
    ASSERT_GE(QFileInfo(killed).size(), 58 + 12 * 64000) << tavo->log().toStdString();
    tavo->process().kill(); // SIGKILL: nothing of Tavo's runs any more
    ASSERT_TRUE(tavo->process().waitForFinished(10000));

    ASSERT_TRUE(startAndWaitUntilReady(meetingPage)) << tavo->log().toStdString();
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("1 meeting recording waits to be transcribed"), 30s))
        << tavo->log().toStdString();
    const QString ended = recordMeeting(3);
    ASSERT_FALSE(ended.isEmpty()) << tavo->log().toStdString();
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();

    std::vector<CapturedMeeting> kept = MeetingRecoveryStore(folder).list();
    ASSERT_EQ(kept.size(), 2u);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.duration > b.duration; });
    EXPECT_GE(kept[0].duration, 12.0);
    EXPECT_GE(kept[1].duration, 3.0);
    for (const CapturedMeeting& meeting : kept) {
        EXPECT_TRUE(meeting.title.startsWith(QStringLiteral("Meeting — "))) << meeting.title.toStdString();
        const auto loaded = MeetingRecoveryStore(folder).load(meeting.id);
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded));
        EXPECT_GE(std::get<std::shared_ptr<const CapturedMeeting>>(loaded)->microphoneSamples->size(),
                  std::size_t(meeting.duration * 16000) - 16000);
    }

    ASSERT_TRUE(startAndWaitUntilReady()) << tavo->log().toStdString();
    EXPECT_TRUE(tavo->waitForLog(QStringLiteral("2 meeting recordings wait to be transcribed"), 30s))
        << tavo->log().toStdString();
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

TEST_F(ShellSessionTest, ASettingsFileThatCannotBeReadIsReportedAndLeftAsItIs) {
    // Damaged on disk, with history switched off among what cannot be read.
    const QString path = home + QStringLiteral("/config/Tavo/Tavo.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged = QByteArray("\x00\x01\xff\xfe garbage \x00 \n", 16) +
                               "[General]\nsaveTranscriptionHistory=false\nactivationMode=toggle\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    ASSERT_TRUE(tavo->start());
    EXPECT_TRUE(tavo->waitForLog(QStringLiteral("could not read its settings file"), 20s)) << tavo->log().toStdString();
    std::cout << "screenshot: " << screenshotOnceDrawn(QStringLiteral("unreadable-settings-on-screen")).toStdString()
              << std::endl;
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    // A whole run, from launch to the end of the session, wrote nothing into it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

// A pipe where a store belongs would hold the start in open() for ever, a link to an endless device
// would be read until memory runs out: whatever stands there is set aside and told, and Tavo starts.
TEST_F(ShellSessionTest, TavoStartsWhateverLiesWhereItsFilesBelong) {
    struct Stand {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const Stand stands[] = {
        {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to an endless device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }},
    };
    const QStringList stores{QStringLiteral("history.json"),           QStringLiteral("footprints.json"),
                             QStringLiteral("learning.json"),          QStringLiteral("snippets.json"),
                             QStringLiteral("dictionary.json"),        QStringLiteral("context-vocabulary.json"),
                             QStringLiteral("confidence-reviews.json")};
    for (const Stand& stand : stands) {
        SCOPED_TRACE(stand.what);
        const QString home = test::makeScratchDir(QStringLiteral("odd-files"));
        TavoProcess tavo(home);
        for (const QString& store : stores)
            ASSERT_TRUE(stand.make(home + QStringLiteral("/data/Tavo/") + store)) << store.toStdString();
        const QString settings = home + QStringLiteral("/config/Tavo/Tavo.conf");
        ASSERT_TRUE(stand.make(settings));
        ASSERT_TRUE(tavo.start());
        EXPECT_TRUE(tavo.waitForLog(QStringLiteral("could not read its settings file"), 20s))
            << tavo.log().toStdString();
        // The stores read at start were set aside and told; the others are when first used.
        for (const QString& store : {QStringLiteral("history.json"), QStringLiteral("footprints.json"),
                                     QStringLiteral("learning.json"), QStringLiteral("snippets.json")})
            EXPECT_TRUE(tavo.waitForLog(QStringLiteral("Tavo could not read %1 and kept it as ").arg(store), 20s))
                << store.toStdString() << "\n"
                << tavo.log().toStdString();
        // The start went on to the model, which cannot be prepared here.
        EXPECT_TRUE(tavo.waitForLog(QStringLiteral("Could not prepare"), 60s)) << tavo.log().toStdString();
        EXPECT_EQ(tavo.terminate(), 0) << tavo.log().toStdString();
        // Nothing was written over what stood in the settings' place.
        EXPECT_FALSE(QFileInfo(settings).isFile() && !QFileInfo(settings).isSymLink());
    }
}

} // namespace
} // namespace tavo
