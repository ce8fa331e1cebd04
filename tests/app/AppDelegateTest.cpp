// The application shell over stand-ins: the launch order, the callbacks it wires between the
// keys, the engine and the status menu, the menu's lines in every state, and termination.
#include "app/AppDelegate.h"
#include "ShellFakes.h"
#include "ZipReading.h"
#include "app/AccessibilityQuestion.h"
#include "app/Appearance.h"
#include "app/LaunchWindows.h"
#include "app/StatusItem.h"
#include "app/SupportBundleCommand.h"
#include "app/linux/ThisDesktop.h"
#include "core/AppPaths.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/PrivateSoundServer.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/ModelCardView.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupStatusRow.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace tavo {
namespace {

using test::waitUntil;

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        PrivateSessionController::shared().setActive(false);
    }
    void TearDown() override {
        if (engine) engine->release(100);
        delegate.reset();
    }

    void build(const QString& sessionProblem = {}, const QProcessEnvironment& environment = {}) {
        auto desktop = std::make_unique<DesktopServices>();
        auto hotKeyRegistrar = std::make_unique<test::FakeHotKeys>(log);
        auto keyMonitor = std::make_unique<test::FakeKeyMonitor>(log);
        auto accessibilityService = std::make_unique<test::FakeAccessibility>(log);
        auto front = std::make_unique<test::FakeFrontmost>();
        desktopServices = desktop.get();
        hotKeys = hotKeyRegistrar.get();
        monitor = keyMonitor.get();
        accessibility = accessibilityService.get();
        frontmost = front.get();
        desktop->hotKeys = std::move(hotKeyRegistrar);
        desktop->keyEvents = std::move(keyMonitor);
        desktop->focusedText = std::move(accessibilityService);
        desktop->keystrokes = std::make_unique<test::FakeKeystrokes>();
        desktop->frontmost = std::move(front);

        DictationControllerParts parts;
        parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<test::FakeCapture>(capture));
        recorder = parts.recorder.get();
        parts.silencer = std::make_unique<test::FakeSilencer>();
        parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<test::FakeSoundPlayer>());
        parts.overlay = std::make_unique<test::FakeOverlay>();
        parts.engines = std::make_unique<test::FakeLoader>();
        parts.desktop = std::make_unique<test::FakeDesktop>();
        parts.records = std::make_unique<test::FakeRecords>();
        parts.clock = std::make_unique<test::FakeClock>();
        parts.microphoneAuthorized = [] { return true; };
        parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
        silencer = static_cast<test::FakeSilencer*>(parts.silencer.get());
        loader = static_cast<test::FakeLoader*>(parts.engines.get());
        target = static_cast<test::FakeDesktop*>(parts.desktop.get());
        records = static_cast<test::FakeRecords*>(parts.records.get());

        AppDelegate::Parts shell;
        shell.desktop = std::move(desktop);
        shell.controller = std::make_unique<DictationController>(std::move(parts));
        shell.updates = std::make_unique<UpdateController>(UpdateController::Environment{updateFeed, {}, {}, {}, {}});
        shell.activation = std::make_unique<TrayApplicationActivation>();
        shell.microphoneAuthorized = [] { return true; };
        shell.environment = environment;
        shell.sessionProblem = sessionProblem;
        // The Voice Studio records from a microphone of its own.
        shell.makeVoiceStudio = [this] {
            VoiceStudioServices services;
            services.recorder = std::make_unique<AudioRecorder>(std::make_unique<test::FakeCapture>(voiceCapture));
            services.manifest = VoiceModelStore::files();
            return std::make_unique<VoiceStudioWindowController>(std::move(services));
        };
        if (realAccessibilityQuestion) {
            shell.askForAccessibility = &AccessibilityQuestion::ask;
        } else {
            shell.askForAccessibility = [this](QWidget*, std::function<void(bool)> answered) -> QWidget* {
                log.note(QStringLiteral("asked for accessibility"));
                answered(accessibilityAnswer);
                return nullptr;
            };
        }
        shell.supportBundleDialogs = bundleDialogs;
        delegate = std::make_unique<AppDelegate>(std::move(shell));
    }
    // A launch as the user's every later one: this version's news was seen before, and the
    // workbench home the start opens (there is no tray) is up before the test goes on, so no
    // launch window lands on a page the test opened, however busy the machine.
    void launch() {
        LaunchWindows::whatsNewVersionToShow({}, UserDefaults::standard(), QCoreApplication::applicationVersion());
        build();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] {
            return delegate->hasWorkbench() && delegate->workbench().window()->isVisible() &&
                   delegate->workbench().isShowing(GuidedWorkbenchSection::home);
        }));
    }
    // Launched, with what a launch opens by itself already on screen (without a tray the workbench
    // home) and no What's New to come, so nothing moves the workbench to another page later.
    void launchSettled() {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("TAVO_SUPPRESS_WHATS_NEW"), QStringLiteral("1"));
        build({}, environment);
        delegate->applicationDidFinishLaunching();
        waitUntil([&] { return delegate->workbench().isShowing(GuidedWorkbenchSection::home); },
                  LaunchWindows::workbenchDelay * 3);
    }
    void makeReady() {
        engine = std::make_shared<test::FakeEngine>();
        ASSERT_FALSE(loader->requests.empty());
        loader->requests.back().callbacks.loaded(engine);
        ASSERT_EQ(state(), DictationState::idle);
    }
    // Everything queued on the desktop queue so far has run and reported back on the main thread.
    void drainDesktopQueue() {
        bool drained = false;
        desktopServices->perform(
            delegate.get(), [] {}, [&] { drained = true; });
        ASSERT_TRUE(waitUntil([&] { return drained; }));
    }
    DictationState state() const { return delegate->controller().state(); }
    StatusMenu& menu() const { return *delegate->statusMenu(); }
    QAction* item(StatusMenuCommand command) const { return menu().item(command); }
    // Feeds the microphone once the recorder, which starts on a queue of its own, has it running.
    void feed(std::size_t count) {
        ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); })) << "the recording never started";
        const std::vector<float> block(count, 0.1f);
        capture.handlers.block(block);
    }
    // One dictation through the shortcut, held and released, until its text is in.
    void dictate() {
        delegate->hotkeys().onHoldStart();
        ASSERT_EQ(state(), DictationState::recording);
        feed(8000);
        delegate->hotkeys().onHoldEnd();
        ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && !target->inserted.empty(); }));
    }

    QUrl updateFeed; // none, as in a build without a release feed
    test::LaunchLog log;
    bool accessibilityAnswer = true;
    bool realAccessibilityQuestion = false;
    DesktopServices* desktopServices = nullptr;
    test::FakeHotKeys* hotKeys = nullptr;
    test::FakeKeyMonitor* monitor = nullptr;
    test::FakeAccessibility* accessibility = nullptr;
    test::FakeFrontmost* frontmost = nullptr;
    test::CaptureState capture;
    AudioRecorder* recorder = nullptr;
    test::CaptureState voiceCapture;
    test::FakeSilencer* silencer = nullptr;
    test::FakeLoader* loader = nullptr;
    test::FakeDesktop* target = nullptr;
    test::FakeRecords* records = nullptr;
    std::shared_ptr<test::FakeEngine> engine;
    SupportBundleCommand::Dialogs bundleDialogs;
    std::unique_ptr<AppDelegate> delegate;
};

// Accessibility is switched on for the whole desktop only when the user said so, and the
// question comes once.
TEST_F(AppDelegateTest, AccessibilityIsAskedForOnceAndOnlyWhenOff) {
    struct Case {
        const char* name;
        bool alreadyOn;
        bool answeredBefore;
        bool answer;
        bool asked;
        bool switchedOn;
    };
    const Case cases[] = {
        {"off, first start, agrees", false, false, true, true, true},
        {"off, first start, declines", false, false, false, true, false},
        {"off, answered before", false, true, true, false, false},
        {"already on", true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        if (c.answeredBefore) UserDefaults::standard().set(SettingsKey::accessibilityRequestAnswered, true);
        log.clear();
        accessibilityAnswer = c.answer;
        // This version's news was seen: the start opens the workbench home alone.
        LaunchWindows::whatsNewVersionToShow({}, UserDefaults::standard(), QCoreApplication::applicationVersion());
        build();
        accessibility->enabled = c.alreadyOn;
        delegate->applicationDidFinishLaunching();
        // The question waits for the workbench the start opens. The microphone check and the
        // accessibility check both report back from the desktop queue; an answer "yes" queues the
        // switching on behind them.
        ASSERT_TRUE(waitUntil([&] { return delegate->hasWorkbench() && delegate->workbench().window()->isVisible(); }));
        drainDesktopQueue();
        drainDesktopQueue();
        EXPECT_EQ(log.events().contains(QStringLiteral("asked for accessibility")), c.asked);
        EXPECT_EQ(log.events().contains(QStringLiteral("accessibility on")), c.switchedOn);
        EXPECT_EQ(UserDefaults::standard().boolValue(SettingsKey::accessibilityRequestAnswered),
                  c.asked || c.answeredBefore);
        delegate.reset();
    }
}

// The question opens in front of the workbench the start opens a moment later, not behind it where
// nobody would see it, and in the application's dark look.
TEST_F(AppDelegateTest, TheAccessibilityQuestionIsInFrontOfTheWorkbench) {
    realAccessibilityQuestion = true;
    build();
    delegate->applicationDidFinishLaunching();
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String(AccessibilityQuestion::dialogObjectName))
                question = qobject_cast<QMessageBox*>(widget);
        return question && question->isVisible();
    }));
    // A question left open would stand in front of every later test's windows.
    const auto close = qScopeGuard([question = QPointer<QMessageBox>(question)] {
        if (question) question->done(QMessageBox::Cancel);
    });
    ASSERT_TRUE(delegate->hasWorkbench());
    QWidget* workbench = delegate->workbench().window();
    EXPECT_TRUE(workbench->isVisible());
    EXPECT_EQ(question->parentWidget(), workbench);
    EXPECT_EQ(question->windowHandle()->transientParent(), workbench->windowHandle());
    EXPECT_EQ(question->text(), QStringLiteral("Tavo uses the desktop's accessibility service to paste into the "
                                               "field you are working in."));
    EXPECT_EQ(question->palette().color(QPalette::Window), Appearance::darkPalette().color(QPalette::Window));
    // The release notes of a first start open the workbench again a moment later: the question
    // stays the active window, with the keys.
    ASSERT_TRUE(waitUntil([&] { return delegate->workbench().isShowing(GuidedWorkbenchPage::about); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question; }))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    // A window opened later by the user brings it along in front.
    delegate->openWorkbench(GuidedWorkbenchPage::history);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question; }));
    // "Not Now" is remembered; the desktop is left as it is.
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("Not Now")) button->click();
    ASSERT_TRUE(
        waitUntil([&] { return UserDefaults::standard().boolValue(SettingsKey::accessibilityRequestAnswered); }));
    EXPECT_FALSE(log.events().contains(QStringLiteral("accessibility on")));
    workbench->hide();
}

// "Not Now" is not for ever: while the desktop's accessibility is off, Home's "Fix" and the
// Checkup's "Open settings" ask the question again. Once it is on, only the desktop's own
// settings can tell why Tavo still cannot use it.
TEST_F(AppDelegateTest, HomeAndTheCheckupAskForAccessibilityAgainWhileItIsOff) {
    UserDefaults::standard().set(SettingsKey::accessibilityRequestAnswered, true);
    accessibilityAnswer = false;
    launch();
    drainDesktopQueue();
    ASSERT_FALSE(log.events().contains(QStringLiteral("asked for accessibility")));
    struct Way {
        const char* name;
        GuidedWorkbenchPage page;
        const char* button;
    };
    const Way ways[] = {
        {"Home's Fix", GuidedWorkbenchPage::home, "tavo.workbench.home.readiness.accessibility.action"},
        {"the Checkup's Open settings", GuidedWorkbenchPage::checkup, "tavo.checkup.readiness.accessibility.action"},
    };
    for (const bool enabled : {false, true}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (enabled ? ", accessibility on" : ", accessibility off"));
            accessibility->enabled = enabled;
            log.clear();
            delegate->openWorkbench(way.page);
            auto* button = delegate->workbench().window()->findChild<QAbstractButton*>(QLatin1String(way.button));
            ASSERT_NE(button, nullptr);
            button->click();
            drainDesktopQueue();
            EXPECT_EQ(log.events().contains(QStringLiteral("asked for accessibility")), !enabled);
            QWidget* explanation = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("tavo.settingsPane.explanation") && widget->isVisible())
                    explanation = widget;
            EXPECT_EQ(explanation != nullptr, enabled);
            if (explanation) explanation->close();
        }
    }
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, LaunchRunsInOrder) {
    build();
    // What must already be in place when the hands-free hot key is registered.
    hotKeys->whenRegistered = [&] {
        EXPECT_EQ(Settings::appearanceMode(), AppAppearanceMode::dark);
        EXPECT_NE(delegate->statusMenu(), nullptr);
        EXPECT_TRUE(delegate->activationPolicyCoordinator().isObserving());
        EXPECT_TRUE(delegate->controller().onStateChange);
        EXPECT_TRUE(delegate->controller().onLastDictationActionsChange);
        EXPECT_TRUE(delegate->hotkeys().onHoldStart && delegate->hotkeys().onHoldEnd && delegate->hotkeys().onToggle &&
                    delegate->hotkeys().onCancel);
        EXPECT_TRUE(delegate->updates().onUpdateAvailable);
        EXPECT_TRUE(loader->requests.empty()) << "the model is prepared last";
    };
    EXPECT_EQ(delegate->statusMenu(), nullptr);
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(loader->requests.size(), 1u);
    EXPECT_EQ(loader->requests[0].model, TranscriptionModelID::parakeetEnglish);
    EXPECT_FALSE(delegate->updates().hasUpdater()); // no release feed in this build: nothing to look at
    // The news of this version is shown once (on the About page): the version counts as seen.
    EXPECT_TRUE(UserDefaults::standard().contains(SettingsKey::lastSeenWhatsNewVersion));
    // Accessibility is off: the user is asked, agrees, and the service is switched on from the
    // desktop queue.
    ASSERT_TRUE(waitUntil([&] { return log.events().contains(QStringLiteral("accessibility on")); }));
    EXPECT_LT(log.events().indexOf(QStringLiteral("asked for accessibility")),
              log.events().indexOf(QStringLiteral("accessibility on")));
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKey::accessibilityRequestAnswered));
    const QStringList events = log.events();
    EXPECT_LT(events.indexOf(QStringLiteral("hot key")), events.indexOf(QStringLiteral("key monitor")));

    // Launching again changes nothing.
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(loader->requests.size(), 1u);
}

TEST_F(AppDelegateTest, UpdatesAreLookedForAtLaunchWhenTheSettingsSaySo) {
    // Nobody listens here: the look fails quietly, but it was made.
    updateFeed = QUrl(QStringLiteral("http://127.0.0.1:9/feed.json"));
    launch();
    EXPECT_TRUE(delegate->updates().hasUpdater());

    delegate.reset();
    Settings::setBool(SettingsKey::automaticallyChecksForUpdates, false);
    Settings::setBool(SettingsKey::automaticallyDownloadsUpdates, false);
    launch();
    EXPECT_FALSE(delegate->updates().hasUpdater());
}

TEST_F(AppDelegateTest, AnUnreadableSettingsFileIsReportedAndKeptAsItIs) {
    // Damaged on disk; among what cannot be read: history switched off.
    const QString path = test::makeScratchDir(QStringLiteral("damaged")) + QStringLiteral("/Tavo.conf");
    const QByteArray damaged = "[General\nsaveTranscriptionHistory=false\nactivationMode=toggle\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    UserDefaults::useFile(path);
    launch();
    QMessageBox* alert = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("tavo.settings.unreadableAlert") && window->isVisible())
            alert = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains(path));
    QString folder = qEnvironmentVariable("TAVO_ARTIFACTS_DIR");
    if (folder.isEmpty()) folder = test::makeScratchDir(QStringLiteral("artifacts"));
    QDir().mkpath(folder);
    EXPECT_TRUE(alert->grab().save(folder + QStringLiteral("/unreadable-settings-alert.png")));
    // Tavo may end with the alert still open (the session ends): the window goes with it.
    const QPointer<QMessageBox> left(alert);
    delegate.reset();
    EXPECT_TRUE(left.isNull()) << "the alert outlived the application";
    launch();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("tavo.settings.unreadableAlert") && window->isVisible())
            window->close();

    // A dictation leaves no trace in the history, and the launch wrote nothing into the file.
    makeReady();
    dictate();
    EXPECT_TRUE(records->history.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(AppDelegateTest, MenuItemsAndWhatTheyLeadTo) {
    launch();
    QStringList titles;
    for (QAction* action : menu().menu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{
                          "Loading model…",
                          "Model: Parakeet TDT v2 — English",
                          "Try Again",
                          "-",
                          "Open Tavo Workbench",
                          "-",
                          "Start Hands-Free Dictation (Ctrl+Alt+D)",
                          "Undo Last Dictation",
                          "Retry Last Dictation",
                          "Start Private Session",
                          "-",
                          "FEATURES",
                          "Tavo Checkup",
                          "Meeting Mode",
                          "Voice Studio",
                          "Read Selection in My Voice",
                          "Transcribe Audio File",
                          "Personalization Studio",
                          "-",
                          "LIBRARY",
                          "History",
                          "Footprints",
                          "Dictionary",
                          "Create Support Bundle…",
                          "-",
                          "Settings",
                          "What’s New in Tavo",
                          "Models Folder",
                          "-",
                          "Accessibility Settings",
                          "Microphone Settings",
                          "Check for Updates",
                          "-",
                          "Quit Tavo",
                      }));
    makeReady();
    // Items whose windows are not part of this build are there, but cannot be chosen.
    using C = StatusMenuCommand;
    for (C command :
         {C::toggleDictation,        C::togglePrivateSession,  C::openModelsFolder,    C::openAccessibilitySettings,
          C::openMicrophoneSettings, C::checkForUpdates,       C::createSupportBundle, C::quit,
          C::openWorkbenchHome,      C::openCheckup,           C::openMeetingMode,     C::openVoiceStudio,
          C::readSelectionInMyVoice, C::openFileTranscription, C::openPersonalization, C::openHistory,
          C::openFootprints,         C::openDictionary,        C::openSettings,        C::openWhatsNew})
        EXPECT_TRUE(item(command)->isEnabled()) << item(command)->text().toStdString();
    EXPECT_EQ(item(C::quit)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Every command but the hands-free toggle and Quit carries its symbol, drawn in the menu's text
    // colour.
    for (int raw = int(C::prepareModelAgain); raw <= int(C::quit); ++raw) {
        const auto command = C(raw);
        if (command == C::toggleDictation || command == C::quit) continue;
        QAction* action = item(command);
        ASSERT_NE(action, nullptr) << raw;
        const QImage symbol = action->icon().pixmap(QSize(15, 15)).toImage();
        int inked = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                inked += symbol.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        EXPECT_GT(inked, 10) << action->text().toStdString();
    }

    // The update controller's announcement retitles its item.
    delegate->updates().onUpdateAvailable(true);
    EXPECT_EQ(item(C::checkForUpdates)->text(), QStringLiteral("Update Available"));
    delegate->updates().onUpdateAvailable(false);
    EXPECT_EQ(item(C::checkForUpdates)->text(), QStringLiteral("Check for Updates"));
}

TEST_F(AppDelegateTest, RenderTableOnTheBuiltMenu) {
    launch();
    makeReady();
    struct Case {
        DictationState state;
        bool privateSession;
        ActivationMode mode;
        std::optional<bool> zeroWait; // nothing: never written
        const char* stateLine;
        const char* toggle;
        bool toggleEnabled;
    };
    const char* start = "Start Hands-Free Dictation (Ctrl+Alt+D)";
    const char* stop = "Stop Hands-Free Dictation & Insert (Ctrl+Alt+D)";
    const Case cases[] = {
        {DictationState::idle,
         false,
         ActivationMode::hold,
         {},
         "Configured shortcut: Hold Right Alt to dictate; release to stop and insert.",
         start,
         true},
        {DictationState::idle,
         false,
         ActivationMode::toggle,
         {},
         "Configured shortcut: Press Right Alt to start; press it again to stop and insert.",
         start,
         true},
        {DictationState::idle, true, ActivationMode::hold, {}, "Private Session — no history or learning", start, true},
        {DictationState::recording,
         false,
         ActivationMode::hold,
         {},
         "Recording locally… Release Right Alt to stop and insert, or use the hands-free action below.",
         stop,
         true},
        {DictationState::recording,
         true,
         ActivationMode::toggle,
         {},
         "Recording privately… Press Right Alt again to stop and insert, or use the hands-free action below.",
         stop,
         true},
        {DictationState::transcribing,
         false,
         ActivationMode::hold,
         {},
         "Transcribing…",
         "Start Another Hands-Free Dictation (Ctrl+Alt+D)",
         true},
        {DictationState::transcribing, false, ActivationMode::hold, false, "Transcribing…", "Transcribing…", false},
        {DictationState::transcribing, false, ActivationMode::hold, true, "Transcribing…",
         "Start Another Hands-Free Dictation (Ctrl+Alt+D)", true},
        // The toggle item keeps its last title while no model can be used.
        // The line sends the user to the Models page; "Try Again" is offered beside it.
        {DictationState::noModel,
         false,
         ActivationMode::hold,
         {},
         "Model unavailable — open Settings",
         "Start Another Hands-Free Dictation (Ctrl+Alt+D)",
         false},
        {DictationState::loadingModel,
         false,
         ActivationMode::hold,
         {},
         "Loading model…",
         "Start Another Hands-Free Dictation (Ctrl+Alt+D)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateLine);
        PrivateSessionController::shared().setActive(c.privateSession);
        Settings::setActivationMode(c.mode);
        if (c.zeroWait)
            Settings::setBool(SettingsKey::enableZeroWaitChaining, *c.zeroWait);
        else
            UserDefaults::standard().remove(SettingsKey::enableZeroWaitChaining);
        delegate->controller().setState(c.state);
        // What the menu shows: its text with the mnemonic marks taken out.
        EXPECT_EQ(menu().stateItem()->iconText(), QString::fromUtf8(c.stateLine));
        // Only while no model is ready does the state line lead somewhere: the Models page.
        EXPECT_EQ(menu().stateItem()->isEnabled(),
                  c.state == DictationState::noModel || c.state == DictationState::loadingModel);
        EXPECT_EQ(item(StatusMenuCommand::toggleDictation)->iconText(), QString::fromUtf8(c.toggle));
        EXPECT_EQ(item(StatusMenuCommand::toggleDictation)->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(item(StatusMenuCommand::prepareModelAgain)->isVisible(), c.state == DictationState::noModel);
    }
    Settings::setTranscriptionModel(TranscriptionModelID::whisperBaseEnglish);
    delegate->controller().setState(DictationState::idle);
    EXPECT_EQ(menu().modelItem()->text(), QStringLiteral("Model: Whisper Base — English"));
}

// A first start without the network: the menu leads to the Models page (which says why), and
// "Try Again" prepares the model once more.
TEST_F(AppDelegateTest, AModelThatCouldNotBePreparedCanBeTriedAgain) {
    launch();
    ASSERT_EQ(loader->requests.size(), 1u);
    loader->requests.back().callbacks.failed(
        QStringLiteral("The model hub could not be reached. Check the internet connection."));
    ASSERT_EQ(state(), DictationState::noModel);
    EXPECT_EQ(menu().stateItem()->text(), QStringLiteral("Model unavailable — open Settings"));
    QAction* again = item(StatusMenuCommand::prepareModelAgain);
    ASSERT_TRUE(again->isVisible());
    EXPECT_TRUE(again->isEnabled());
    again->trigger();
    EXPECT_EQ(loader->requests.size(), 2u);
    EXPECT_EQ(state(), DictationState::loadingModel);
    EXPECT_FALSE(again->isVisible());
    makeReady();
    EXPECT_FALSE(again->isVisible());
}

TEST_F(AppDelegateTest, UndoAndRetryOnlyWhenIdleWithALastInsertion) {
    launch();
    makeReady();
    EXPECT_FALSE(item(StatusMenuCommand::undoLastDictation)->isEnabled());
    EXPECT_FALSE(item(StatusMenuCommand::retryLastDictation)->isEnabled());
    dictate();
    EXPECT_TRUE(item(StatusMenuCommand::undoLastDictation)->isEnabled());
    EXPECT_TRUE(item(StatusMenuCommand::retryLastDictation)->isEnabled());
    for (DictationState busy : {DictationState::recording, DictationState::transcribing}) {
        delegate->controller().setState(busy);
        EXPECT_FALSE(item(StatusMenuCommand::undoLastDictation)->isEnabled());
        EXPECT_FALSE(item(StatusMenuCommand::retryLastDictation)->isEnabled());
    }
    delegate->controller().setState(DictationState::idle);
    // Undo from the menu reaches the engine, which takes the text back.
    item(StatusMenuCommand::undoLastDictation)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !target->removedTexts.empty(); }));
    EXPECT_EQ(target->removedTexts.front(), target->inserted.front().text);
    ASSERT_TRUE(waitUntil([&] { return !item(StatusMenuCommand::undoLastDictation)->isEnabled(); }));
    EXPECT_TRUE(item(StatusMenuCommand::retryLastDictation)->isEnabled());
}

TEST_F(AppDelegateTest, KeysDriveTheEngine) {
    launch();
    makeReady();
    // The shortcut held and released: one dictation, its text inserted.
    dictate();
    EXPECT_EQ(target->inserted.size(), 1u);

    // Ctrl+Alt+D toggles, in hold mode too.
    ASSERT_TRUE(hotKeys->pressed);
    hotKeys->pressed();
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::recording; }));
    feed(8000);
    hotKeys->pressed();
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && target->inserted.size() == 2; }));

    // Escape cancels: nothing is inserted.
    delegate->hotkeys().onToggle();
    ASSERT_EQ(state(), DictationState::recording);
    feed(8000);
    monitor->keys({KeyEvent::Type::keyDown, HotkeyManager::escapeKeyCode, 0});
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle; }));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(target->inserted.size(), 2u);

    // The user's shortcut through the key monitor: Right Alt down and up.
    const auto alt = static_cast<std::uint64_t>(ModifierFlag::option);
    monitor->keys({KeyEvent::Type::flagsChanged, 61, alt});
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::recording; }));
    feed(8000);
    monitor->keys({KeyEvent::Type::flagsChanged, 61, 0});
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && target->inserted.size() == 3; }));

    // The menu's hands-free item starts and finishes too.
    item(StatusMenuCommand::toggleDictation)->trigger();
    ASSERT_EQ(state(), DictationState::recording);
    feed(8000);
    item(StatusMenuCommand::toggleDictation)->trigger();
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && target->inserted.size() == 4; }));
}

TEST_F(AppDelegateTest, SupportBundleFromTheMenu) {
    const QString folder = test::makeScratchDir(QStringLiteral("bundle"));
    const QString destination = QDir(folder).filePath(QStringLiteral("Tavo-Support.zip"));
    std::optional<QString> chosen = destination; // the save panel's answer
    QStringList revealed, errors;
    bundleDialogs.chooseDestination = [&] { return chosen; };
    bundleDialogs.reveal = [&](const QString& path) { revealed.append(path); };
    bundleDialogs.showError = [&](const QString& message) { errors.append(message); };
    launch();
    makeReady();
    // The user agreed to switching accessibility on at launch.
    ASSERT_TRUE(waitUntil([&] { return log.events().contains(QStringLiteral("accessibility on")); }));

    item(StatusMenuCommand::createSupportBundle)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty() || !errors.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{destination});
    EXPECT_EQ(errors, QStringList());
    const auto entries = test::readZip(destination);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    const QJsonObject report = QJsonDocument::fromJson(entries->at(QStringLiteral("diagnostics.json"))).object();
    EXPECT_TRUE(report[QStringLiteral("modelReady")].toBool());
    // Asked of the sound server and the accessibility service (both stand-ins here answer yes).
    EXPECT_EQ(report[QStringLiteral("permissionStatus")].toObject(),
              (QJsonObject{{"accessibility", true}, {"microphone", "authorized"}}));

    // A destination that cannot be written is reported, not revealed; a cancelled panel does nothing.
    revealed.clear();
    chosen = QDir(folder).filePath(QStringLiteral("gone/Tavo-Support.zip"));
    delegate->createSupportBundle();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList());
    chosen.reset();
    delegate->createSupportBundle();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1);
}

// Where no file manager answers, the user is told the path, in a message they can copy from.
TEST_F(AppDelegateTest, WithoutAFileManagerTheModelsFolderAndTheSupportBundleAreNamed) {
    QStringList told;
    TavoHooks::setUrlOpener([](const QUrl&) { return false; });
    TavoHooks::setInformation([&](const QString& message, const QString& detail) { told << message << detail; });
    const auto restore = qScopeGuard([] {
        TavoHooks::setUrlOpener({});
        TavoHooks::setInformation({});
    });
    launch();
    item(StatusMenuCommand::openModelsFolder)->trigger();
    EXPECT_EQ(told, (QStringList{QStringLiteral("No file manager could open the models folder. Its path is:"),
                                 AppPaths::modelsDirectory()}));

    // The session bus of the test has no file manager on it.
    told.clear();
    const QString bundle = QDir(test::makeScratchDir(QStringLiteral("bundle"))).filePath(QStringLiteral("b.zip"));
    SupportBundleCommand::Dialogs::ofThisDesktop(ThisDesktop::fileManager()).reveal(bundle);
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, (QStringList{QStringLiteral("The support bundle was saved."), bundle}));
    delegate->workbench().window()->hide();
}

// This build names no release feed and runs from its build folder: every page says how a copy
// built from its source code is updated (no package manager does it), and none promises signed
// updates downloaded and installed by Tavo.
TEST_F(AppDelegateTest, UpdateTextsSayHowACopyBuiltFromSourceIsUpdated) {
    launch();
    delegate->openWorkbench(GuidedWorkbenchPage::support);
    QWidget* card =
        delegate->workbench().window()->findChild<QWidget*>(QStringLiteral("tavo.workbench.support.updates"));
    ASSERT_NE(card, nullptr);
    QStringList texts;
    for (const QLabel* label : card->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("This copy was built from its source code. To update it, build a newer version.")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("release feed")));
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("package manager")));
    EXPECT_TRUE(
        delegate->settingsWindow().startupStatusLabel()->text().contains(QStringLiteral("build a newer version")));
    EXPECT_TRUE(delegate->settingsWindow().automaticUpdatesCheckbox()->isHidden());
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, PrivateSessionFromTheMenu) {
    launch();
    makeReady();
    delegate->hotkeys().onToggle();
    ASSERT_EQ(state(), DictationState::recording);
    QAction* session = item(StatusMenuCommand::togglePrivateSession);
    session->trigger();
    EXPECT_TRUE(PrivateSessionController::shared().isActive());
    EXPECT_EQ(session->text(), QStringLiteral("End Private Session"));
    EXPECT_TRUE(session->isChecked());
    EXPECT_TRUE(menu().stateItem()->text().startsWith(QStringLiteral("Recording privately… ")));
    // The recording under way became private: its text keeps no history.
    feed(8000);
    delegate->hotkeys().onToggle();
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && !target->inserted.empty(); }));
    EXPECT_TRUE(target->inserted.front().context.privateSessionActive);

    session->trigger();
    EXPECT_FALSE(PrivateSessionController::shared().isActive());
    EXPECT_EQ(session->text(), QStringLiteral("Start Private Session"));
    EXPECT_FALSE(session->isChecked());
    EXPECT_TRUE(menu().stateItem()->text().startsWith(QStringLiteral("Configured shortcut: ")));
}

TEST_F(AppDelegateTest, ASessionWithoutGlobalKeysSaysSoInTheMenu) {
    const QString problem =
        QStringLiteral("No X11 display: Tavo cannot hear its shortcuts, see the focused window or paste.");
    build(problem);
    delegate->applicationDidFinishLaunching();
    makeReady();
    EXPECT_EQ(menu().stateItem()->text(), problem);
}

TEST_F(AppDelegateTest, TerminationPutsTheSystemBack) {
    launch();
    makeReady();
    Settings::setBool(SettingsKey::silenceSystemAudioWhileRecording, true);
    delegate->hotkeys().onToggle();
    ASSERT_EQ(state(), DictationState::recording);
    ASSERT_TRUE(silencer->silenced);
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }));
    ASSERT_TRUE(capture.running);
    const QString preview = VoiceProfileStore::writePreview(std::vector<float>(1600, 0.1f));
    ASSERT_TRUE(QFileInfo::exists(preview));
    delegate->applicationWillTerminate();
    EXPECT_FALSE(silencer->silenced);
    EXPECT_FALSE(capture.running);
    EXPECT_FALSE(QFileInfo::exists(preview)) << "a take kept for listening is gone with Tavo";
    EXPECT_FALSE(delegate->activationPolicyCoordinator().isObserving());
}

TEST_F(AppDelegateTest, AReopenBringsTheWorkbenchHome) {
    launch();
    delegate->openWorkbench(GuidedWorkbenchPage::history);
    delegate->workbench().window()->hide();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_TRUE(delegate->workbench().isShowing(GuidedWorkbenchPage::home));
    EXPECT_FALSE(menu().menu()->isVisible());
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, StatusMenuItemsOpenTheWorkbenchOnTheirRoutes) {
    launch();
    using C = StatusMenuCommand;
    using P = GuidedWorkbenchPage;
    const std::pair<C, P> rows[] = {
        {C::openWorkbenchHome, P::home},
        {C::openCheckup, P::checkup},
        {C::openMeetingMode, P::meetings},
        {C::openVoiceStudio, P::voiceStudio},
        {C::openFileTranscription, P::audioFile},
        {C::openPersonalization, P::learning},
        {C::openHistory, P::history},
        {C::openFootprints, P::footprints},
        {C::openDictionary, P::dictionary},
        {C::openSettings, P::general},
    };
    for (const auto& [command, page] : rows) {
        item(command)->trigger();
        EXPECT_TRUE(delegate->workbench().isShowing(page)) << item(command)->text().toStdString();
        EXPECT_EQ(delegate->workbench().titleLabel()->text(),
                  GuidedWorkbench::info(GuidedWorkbench::info(page).section).title);
    }
    // The pages of this build and their sizing; the other routes keep the page shown before.
    using K = GuidedWorkbenchSurfaceSizing::Kind;
    const std::tuple<GuidedWorkbenchRoute, std::optional<K>, QSizeF> surfaces[] = {
        {P::home, K::scroll, {900, 600}}, {P::dictationLive, K::fill, {}},   {P::checkup, K::top, {760, 650}},
        {P::support, K::fill, {}},        {P::about, K::scroll, {900, 830}}, {P::meetings, K::scroll, {900, 700}},
    };
    for (const auto& [route, kind, size] : surfaces) {
        const auto surface = delegate->surface(route);
        ASSERT_EQ(surface.has_value(), kind.has_value());
        if (!surface) continue;
        EXPECT_TRUE(surface->view);
        EXPECT_EQ(surface->sizing.kind, *kind);
        EXPECT_EQ(surface->sizing.size, size);
        // The same page on every visit.
        EXPECT_EQ(delegate->surface(route)->view, surface->view);
    }
    // The Models page and the first Settings subpage come from the Settings window.
    for (const P page : {P::models, P::general}) {
        EXPECT_TRUE(delegate->surface(page));
    }
    // The voice route hosts the Voice Studio in a 1080 × 1080 scroll document.
    {
        const auto surface = delegate->surface(P::voiceStudio);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->view.data(), delegate->voiceStudio().contentView());
        EXPECT_EQ(surface->sizing.kind, GuidedWorkbenchSurfaceSizing::Kind::scroll);
        EXPECT_EQ(surface->sizing.size, QSizeF(1080, 1080));
    }
    EXPECT_TRUE(delegate->canCloseWorkbench());
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, TheMeetingAndFilePagesAreHostedOnTheirRoutes) {
    launch();
    using P = GuidedWorkbenchPage;
    const auto meetings = delegate->surface(P::meetings);
    ASSERT_TRUE(meetings);
    EXPECT_EQ(meetings->view, delegate->meetingPage().contentView());
    EXPECT_EQ(meetings->sizing.kind, GuidedWorkbenchSurfaceSizing::Kind::scroll);
    EXPECT_EQ(meetings->sizing.size, QSizeF(900, 700));
    EXPECT_TRUE(delegate->meetingPage().titleField()->text().startsWith(QStringLiteral("Meeting — ")))
        << "prepared for showing";
    const auto file = delegate->surface(P::audioFile);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->view, delegate->fileTranscriptionPage().contentView());
    EXPECT_EQ(file->sizing.kind, GuidedWorkbenchSurfaceSizing::Kind::top);
    EXPECT_EQ(file->sizing.size, QSizeF(760, 720));

    // The pages reach the engine through the delegate: a file page transcription arrives as
    // the controller's refusal when no model is ready.
    std::optional<FileTranscriptionWindowController::Result> answer;
    delegate->fileTranscriptionPage().onTranscribe(QStringLiteral("/nowhere/talk.wav"),
                                                   [&](FileTranscriptionWindowController::Result r) { answer = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(std::holds_alternative<TavoError>(*answer));

    delegate->openWorkbench(GuidedWorkbenchPage::meetings);
    EXPECT_TRUE(delegate->workbench().isShowing(P::meetings));
    const QString folder = qEnvironmentVariable("TAVO_ARTIFACTS_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        delegate->workbench().window()->resize(1240, 840);
        QCoreApplication::processEvents();
        delegate->workbench().window()->grab().save(folder + QStringLiteral("/workbench-meetings.png"));
        delegate->openWorkbench(GuidedWorkbenchPage::audioFile);
        QCoreApplication::processEvents();
        delegate->workbench().window()->grab().save(folder + QStringLiteral("/workbench-file.png"));
    }
    EXPECT_TRUE(delegate->canCloseWorkbench()) << "nothing records";
    delegate->workbench().window()->hide();
}

// The meeting and audio-file pages hang in the workbench as wide as the viewport lets them (up to
// 1.35 times their preferred width) and centred, whole, on the first visit and after the workbench
// was closed and opened again from the tray, without a resize in between.
TEST_F(AppDelegateTest, TheMeetingAndFilePagesFillTheirViewportCentred) {
    launch();
    QWidget* window = delegate->workbench().window();
    window->resize(1240, 840);
    struct Case {
        StatusMenuCommand command;
        QWidget* page;
        int widest;
    };
    const Case cases[] = {
        {StatusMenuCommand::openMeetingMode, delegate->meetingPage().contentView(), 1215},
        {StatusMenuCommand::openFileTranscription, delegate->fileTranscriptionPage().contentView(), 1026}};
    for (const char* visit : {"first visit", "after closing the workbench"}) {
        for (const Case& c : cases) {
            item(c.command)->trigger();
            ASSERT_TRUE(waitUntil([&] { return c.page->isVisible(); })) << visit;
            QTest::qWait(50);
            ASSERT_TRUE(c.page->parentWidget() && c.page->parentWidget()->parentWidget());
            const QWidget* viewport = c.page->parentWidget()->parentWidget();
            const int available = viewport->width();
            ASSERT_GT(available, 900) << visit;
            const QString where = QStringLiteral("%1, %2: page at %3 + %4 in %5")
                                      .arg(QString::fromLatin1(visit), c.page->objectName())
                                      .arg(c.page->x())
                                      .arg(c.page->width())
                                      .arg(available);
            EXPECT_EQ(c.page->width(), std::min(c.widest, available)) << where.toStdString();
            EXPECT_NEAR(c.page->x(), (available - c.page->width()) / 2.0, 1) << where.toStdString();
            EXPECT_GE(c.page->height(), c.page->minimumSizeHint().height()) << where.toStdString();
            if (QWidget* transcript = c.page->findChild<QWidget*>(QStringLiteral("tavo.meeting.transcript"))) {
                const QWidget* exportButton = c.page->findChild<QWidget*>(QStringLiteral("tavo.meeting.export"));
                ASSERT_NE(exportButton, nullptr);
                EXPECT_LE(transcript->mapTo(c.page, QPoint(0, transcript->height())).y(),
                          exportButton->mapTo(c.page, QPoint(0, 0)).y())
                    << "the transcript card runs over the export row";
            }
            for (const TavoLabel* label : c.page->findChildren<TavoLabel*>())
                if (label->isVisible()) {
                    EXPECT_FALSE(label->isTruncated()) << where.toStdString() << ": " << label->text().toStdString();
                }
        }
        window->close();
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    }
}

// A workbench on screen at its smallest keeps its size while the tray opens the meeting, Voice
// Studio, history and audio-file pages, and each page is hosted whole (scrolling where the
// window is narrower than the page can be).
TEST_F(AppDelegateTest, ASmallWorkbenchKeepsItsSizeAndHostsEachPageWhole) {
    launch();
    delegate->workbench().autosavesFrame = false;
    QWidget* window = delegate->workbench().window();
    window->resize(900, 650);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(900, 650));
    const struct {
        StatusMenuCommand command;
        const char* name;
    } visits[] = {{StatusMenuCommand::openMeetingMode, "meetings"},
                  {StatusMenuCommand::openVoiceStudio, "voice"},
                  {StatusMenuCommand::openHistory, "history"},
                  {StatusMenuCommand::openFileTranscription, "file"}};
    const QString folder = qEnvironmentVariable("TAVO_ARTIFACTS_DIR");
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.name);
        item(visit.command)->trigger();
        QTest::qWait(50);
        EXPECT_EQ(window->size(), QSize(900, 650));
        QWidget* content = window->findChild<QWidget*>(QStringLiteral("tavo.workbench.content"));
        ASSERT_NE(content, nullptr);
        auto* scroll = content->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* page = scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
        ASSERT_NE(page, nullptr);
        EXPECT_GE(page->width(), page->minimumSizeHint().width()) << page->objectName().toStdString();
        if (!folder.isEmpty()) window->grab().save(folder + QStringLiteral("/small-%1.png").arg(visit.name));
    }
}

// Every one of the workbench's routes has a real page of its own, hosted where the route says.
TEST_F(AppDelegateTest, EveryWorkbenchRouteHostsItsOwnPage) {
    launch();
    makeReady();
    // The windows the launch opens by itself (the home, then What's New on the About page) come first.
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    waitUntil([&] { return workbench.isShowing(GuidedWorkbenchPage::about); }, std::chrono::seconds(3));
    std::set<QWidget*> pages;
    int routes = 0;
    for (const GuidedWorkbenchSection section : GuidedWorkbench::allSections()) {
        for (int subpage = 0; subpage < int(GuidedWorkbench::info(section).subpages.size()); ++subpage) {
            const QString name = GuidedWorkbench::info(section).rawValue + QLatin1Char(' ') + QString::number(subpage);
            ++routes;
            const GuidedWorkbenchRoute route(section, subpage);
            const std::optional<GuidedWorkbenchSurface> surface = workbench.onRouteChange(route);
            ASSERT_TRUE(surface && surface->view) << name.toStdString();
            // The Dictation settings page is the dictation section's second subpage too.
            const bool sharedByDesign = route.page() == GuidedWorkbenchPage::settingsDictation;
            EXPECT_TRUE(pages.insert(surface->view.data()).second || sharedByDesign)
                << name.toStdString() << " shares a page";
            delegate->openWorkbench(route.page());
            QCoreApplication::processEvents();
            EXPECT_TRUE(workbench.isShowing(section, subpage))
                << name.toStdString() << " shows " << int(workbench.route.section) << "/" << workbench.route.subpage
                << " visible " << workbench.window()->isVisible();
            EXPECT_TRUE(workbench.currentWrapper() && workbench.currentWrapper()->isAncestorOf(surface->view))
                << name.toStdString() << " is not the hosted page";
            EXPECT_TRUE(surface->view->isVisibleTo(workbench.window())) << name.toStdString();
        }
    }
    EXPECT_EQ(routes, 22);
    workbench.window()->hide();
}

TEST_F(AppDelegateTest, TheReadinessLineFollowsTheEngine) {
    launch();
    delegate->openWorkbench(GuidedWorkbenchPage::home);
    TavoLabel* line = delegate->workbench().readinessLabel();
    EXPECT_EQ(line->text(), QStringLiteral("● Loading model"));
    makeReady();
    // Idle, but the Checkup has not passed (no shortcut test, no first dictation).
    EXPECT_EQ(line->text(), QStringLiteral("● Checkup incomplete"));
    delegate->hotkeys().onToggle();
    EXPECT_EQ(line->text(), QStringLiteral("● Listening"));
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, TheCheckupsShortcutTestTakesTheNextPressInsteadOfRecording) {
    launch();
    makeReady();
    delegate->perform(StatusMenuCommand::openCheckup);
    ASSERT_TRUE(delegate->workbench().isShowing(GuidedWorkbenchPage::checkup));
    QWidget* checkup = delegate->workbench().window();
    auto* test = checkup->findChild<TavoActionButton*>(QStringLiteral("tavo.checkup.readiness.shortcut.action"));
    ASSERT_NE(test, nullptr);
    test->click();
    auto* detail = checkup->findChild<TavoLabel*>(QStringLiteral("tavo.checkup.readiness.shortcut.detail"));
    EXPECT_EQ(detail->text(), QStringLiteral("Waiting"));
    delegate->hotkeys().onToggle();
    EXPECT_EQ(state(), DictationState::idle) << "the test press does not record";
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKey::checkupShortcutVerified));
    EXPECT_EQ(detail->text(), QStringLiteral("Verified"));
    // The next press records as usual.
    delegate->hotkeys().onToggle();
    EXPECT_TRUE(waitUntil([&] { return state() == DictationState::recording; }));
    delegate->hotkeys().onCancel();
    ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle; }));
    // Arming and then leaving the Checkup disarms the test.
    delegate->perform(StatusMenuCommand::openCheckup);
    test->click();
    delegate->perform(StatusMenuCommand::openWorkbenchHome);
    delegate->hotkeys().onToggle();
    EXPECT_TRUE(waitUntil([&] { return state() == DictationState::recording; }));
    delegate->hotkeys().onCancel();
    delegate->workbench().window()->hide();
}

// The guided first dictation as the user does it, with the mouse on the practice button. Tavo's
// paste is a Ctrl+V to whatever holds the keyboard focus in its window; the check completes only
// when the dictated words are in the practice field, and the button is ready for another try
// once the dictation is over.
TEST_F(AppDelegateTest, ThePracticeStoppedWithItsButtonLandsInTheFieldAndOnlyThenCompletes) {
    struct Case {
        const char* name;
        bool pasteArrives;                 // false: the keys went to another window
        std::chrono::milliseconds latency; // from the paste keys to the field, after the report
        bool completed;
    };
    const Case cases[] = {
        {"the paste lands with the report", true, std::chrono::milliseconds(0), true},
        {"the paste lands a moment after the report", true, std::chrono::milliseconds(150), true},
        {"the paste never reaches the field", false, std::chrono::milliseconds(0), false},
    };
    launchSettled();
    makeReady();
    TavoCheckupWindowController& checkup = delegate->checkup();
    QWidget* window = delegate->workbench().window();
    // Tavo's own window is in front while the practice records.
    target->front =
        test::FakeDesktop::window(qint32(QCoreApplication::applicationPid()), 0x3c00001, QStringLiteral("Tavo"));
    const Case* current = nullptr;
    target->whenInserting = [&] {
        if (!current->pasteArrives) return;
        QTimer::singleShot(current->latency, window, [&] {
            QApplication::clipboard()->setText(target->inserted.back().text);
            if (QWidget* focused = window->focusWidget()) QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
        });
    };
    TavoLabel* row = checkup.row(TavoCheckupReadiness::Check::firstDictation)->detailLabel();
    ASSERT_NE(row, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        UserDefaults::standard().set(SettingsKey::checkupFirstDictationCompleted, false);
        target->inserted.clear();
        delegate->perform(StatusMenuCommand::openCheckup);
        ASSERT_TRUE(waitUntil([&] { return delegate->workbench().isShowing(GuidedWorkbenchPage::checkup); }));
        TavoActionButton* button = checkup.practiceButton();
        ASSERT_TRUE(
            waitUntil([&] { return button->isEnabled() && button->title() == QStringLiteral("Try Dictation"); }));

        QTest::mouseClick(button, Qt::LeftButton);
        feed(8000);
        ASSERT_EQ(state(), DictationState::recording);
        ASSERT_EQ(window->focusWidget(), checkup.practiceText());
        ASSERT_TRUE(waitUntil([&] { return button->title() == QStringLiteral("Stop & Insert"); }));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(window->focusWidget(), checkup.practiceText())
            << "the click took the focus from the field: "
            << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "nothing") << " "
            << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "");
        ASSERT_TRUE(waitUntil([&] { return state() == DictationState::idle && !target->inserted.empty(); }));

        // The practice is over either way: the button offers another try without leaving the page.
        EXPECT_TRUE(waitUntil([&] {
            return button->isEnabled() && button->title() == QStringLiteral("Try Dictation") &&
                   row->text() != QStringLiteral("In progress");
        }));
        EXPECT_EQ(checkup.practiceText()->toPlainText().contains(target->inserted.back().text.trimmed()),
                  c.pasteArrives);
        EXPECT_EQ(UserDefaults::standard().boolValue(SettingsKey::checkupFirstDictationCompleted), c.completed);
        EXPECT_EQ(row->text(), c.completed ? QStringLiteral("Completed") : QStringLiteral("Try it once"));
    }
    delegate->workbench().window()->hide();
}

// The workbench's readiness line says what holds the microphone: a meeting or a voice recording
// reported by its page, and "Ready" again once it ends.
TEST_F(AppDelegateTest, TheReadinessLineNamesAMeetingOrVoiceRecordingWhileItRuns) {
    launchSettled();
    makeReady();
    TavoLabel* line = delegate->workbench().readinessLabel();
    const QString idle = line->text();
    struct Case {
        const char* text;
        std::function<void(bool)> report;
    };
    const Case cases[] = {
        {"● Meeting in progress", [&](bool on) { delegate->meetingPage().onCaptureStateChange(on); }},
        {"● Recording voice", [&](bool on) { delegate->voiceStudio().onCaptureStateChange(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.report(true);
        EXPECT_EQ(line->text(), QString::fromUtf8(c.text));
        c.report(false);
        EXPECT_EQ(line->text(), idle);
    }
    delegate->workbench().window()->hide();
}

// The meeting page lists the recordings that wait for a transcript: not the one being
// transcribed, and a failed one as soon as it failed.
TEST_F(AppDelegateTest, AMeetingBeingTranscribedIsNotListedAsWaiting) {
    launchSettled();
    makeReady();
    QWidget* waiting =
        delegate->meetingPage().contentView()->findChild<QWidget*>(QStringLiteral("tavo.meeting.pending"));
    ASSERT_NE(waiting, nullptr);
    struct Case {
        const char* name;
        float sample; // the engine's key: 0.3 fails
        bool waitsAfter;
    };
    engine->failures[0.3f] = QStringLiteral("The engine could not decode the audio.");
    const Case cases[] = {{"transcribed", 0.1f, false}, {"failed", 0.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        delegate->controller().transcribeMeeting(
            std::make_shared<const std::vector<float>>(16000, c.sample), std::make_shared<const std::vector<float>>(),
            1.0, QStringLiteral("Plan"), std::nullopt, [&](MeetingTranscriptionResult) { done = true; });
        EXPECT_TRUE(waiting->isHidden()) << "a transcription under way is listed as waiting";
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(!waiting->isHidden(), c.waitsAfter);
        for (const auto& meeting : std::vector(delegate->controller().pendingMeetings()))
            delegate->controller().discardPendingMeeting(meeting->id);
    }
}

TEST_F(AppDelegateTest, AMicrophoneChosenInSettingsIsTheOneTheOpenCheckupListensTo) {
    QProcess load;
    load.start(QStringLiteral("pactl"),
               {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                QStringLiteral("master=micsink.monitor"), QStringLiteral("source_name=tavo_second_mic")});
    ASSERT_TRUE(load.waitForFinished(10000));
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    const auto unload = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    });

    launch();
    makeReady();
    delegate->perform(StatusMenuCommand::openCheckup);
    TavoCheckupWindowController& checkup = delegate->checkup();
    QComboBox* popup = checkup.microphonePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->findData(QStringLiteral("tavo_second_mic")) >= 0; }));
    ASSERT_NE(popup->currentData().toString(), QStringLiteral("tavo_second_mic"));

    Settings::setMicrophoneDeviceUID(QStringLiteral("tavo_second_mic"));
    delegate->settingsWindow().onMicrophoneChange(QStringLiteral("tavo_second_mic"));
    EXPECT_TRUE(waitUntil([&] { return popup->currentData().toString() == QStringLiteral("tavo_second_mic"); }));
    EXPECT_TRUE(checkup.isMonitoring());
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, TheDictationPageFollowsTheEngine) {
    launch();
    makeReady();
    delegate->perform(StatusMenuCommand::openWorkbenchHome);
    delegate->openWorkbench(GuidedWorkbenchPage::dictationLive);
    auto* toggle =
        delegate->workbench().window()->findChild<TavoActionButton*>(QStringLiteral("tavo.workbench.dictation.toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->title(), QStringLiteral("Try Dictation"));
    delegate->hotkeys().onToggle();
    EXPECT_TRUE(waitUntil([&] { return toggle->title() == QStringLiteral("Stop & Insert"); }));
    auto* privateButton = delegate->workbench().window()->findChild<TavoActionButton*>(
        QStringLiteral("tavo.workbench.dictation.private"));
    privateButton->click();
    EXPECT_EQ(privateButton->title(), QStringLiteral("End Private Session"));
    privateButton->click();
    EXPECT_EQ(privateButton->title(), QStringLiteral("Start Private Session"));
    delegate->hotkeys().onCancel();
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, WithoutATrayTheStartOpensTheWorkbench) {
    // The offscreen platform has no tray, like stock GNOME.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    launch();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delegate->hasWorkbench() && delegate->workbench().window()->isVisible(); }, 2000));
    EXPECT_TRUE(delegate->workbench().isShowing(GuidedWorkbenchSection::home));
    delegate->workbench().window()->hide();
}

TEST_F(AppDelegateTest, LibraryPagesAreHostedOnTheirRoutes) {
    launch();
    using P = GuidedWorkbenchPage;
    using K = GuidedWorkbenchSurfaceSizing::Kind;
    const struct {
        GuidedWorkbenchRoute route;
        const char* control;
        K kind;
        QSizeF size;
    } rows[] = {
        {P::history, "tavo.history.table", K::top, {900, 620}},
        {P::dictionary, "tavo.dictionary.table", K::top, {760, 650}},
        {P::footprints, "tavo.footprints.summary", K::top, {760, 520}},
        {P::learning, "tavo.personalization.suggestions.surface", K::scroll, {960, 720}},
        {P::confidence, "tavo.personalization.confidence.surface", K::scroll, {960, 720}},
    };
    for (const auto& row : rows) {
        const std::optional<GuidedWorkbenchSurface> surface = delegate->surface(row.route);
        ASSERT_TRUE(surface && surface->view) << row.control;
        EXPECT_NE(surface->view->findChild<QWidget*>(QString::fromLatin1(row.control)), nullptr) << row.control;
        EXPECT_EQ(surface->sizing.kind, row.kind) << row.control;
        EXPECT_EQ(surface->sizing.size, row.size) << row.control;
        // The same page on every visit.
        EXPECT_EQ(delegate->surface(row.route)->view, surface->view) << row.control;
    }
    // Their own windows keep only an empty view.
    EXPECT_EQ(delegate->historyWindow().window()->findChild<QWidget*>(QStringLiteral("tavo.history.table")), nullptr);

    // The History item shows the page inside the workbench.
    item(StatusMenuCommand::openHistory)->trigger();
    QWidget* table = delegate->historyWindow().embeddedView();
    EXPECT_EQ(table->window(), delegate->workbench().window());
    EXPECT_TRUE(table->isVisible());
    // Pictures of the hosted pages for looking at, when asked for.
    if (const QString gallery = qEnvironmentVariable("TAVO_GALLERY_DIR"); !gallery.isEmpty()) {
        QDir().mkpath(gallery);
        for (const auto command : {StatusMenuCommand::openHistory, StatusMenuCommand::openPersonalization,
                                   StatusMenuCommand::openFootprints, StatusMenuCommand::openDictionary}) {
            item(command)->trigger();
            QApplication::processEvents();
            delegate->workbench().window()->grab().save(gallery +
                                                        QStringLiteral("/workbench-%1.png").arg(int(command)));
        }
    }
    delegate->workbench().window()->hide();
}

} // namespace
} // namespace tavo

namespace tavo {
namespace {

// The Settings pages as the shell wires them: the status menu's lines open them, a card's
// button reaches the engine, and every preparation status reaches the cards.
TEST_F(AppDelegateTest, SettingsPagesOpenFromTheMenuAndFollowThePreparation) {
    launch();
    ASSERT_FALSE(loader->requests.empty());
    loader->requests.back().callbacks.failed(QStringLiteral("The model file is damaged."));
    ASSERT_EQ(state(), DictationState::noModel);
    ASSERT_TRUE(menu().stateItem()->isEnabled());

    // "Model unavailable — open Settings" opens the workbench's Models page with the failure
    // and its retry.
    menu().stateItem()->trigger();
    SettingsWindowController& settings = delegate->settingsWindow();
    ASSERT_TRUE(delegate->hasWorkbench());
    EXPECT_EQ(delegate->workbench().route, GuidedWorkbenchRoute(GuidedWorkbenchPage::models));
    EXPECT_EQ(settings.currentPage(), SettingsWindowController::models);
    ModelCardView* english = settings.modelCards().front();
    EXPECT_EQ(english->state().buttonTitle, QStringLiteral("Try Again"));
    EXPECT_TRUE(english->state().status.endsWith(QStringLiteral("The model file is damaged.")));

    const std::size_t before = loader->requests.size();
    english->useModel();
    ASSERT_EQ(loader->requests.size(), before + 1);
    EXPECT_EQ(loader->requests.back().model, TranscriptionModelID::parakeetEnglish);
    engine = std::make_shared<test::FakeEngine>();
    loader->requests.back().callbacks.loaded(engine);
    EXPECT_EQ(english->state().buttonTitle, QStringLiteral("Using"));
    EXPECT_FALSE(menu().stateItem()->isEnabled());

    // "Settings" opens the General page; a new shortcut reaches the shortcut manager.
    item(StatusMenuCommand::openSettings)->trigger();
    EXPECT_EQ(delegate->workbench().route, GuidedWorkbenchRoute(GuidedWorkbenchPage::general));
    EXPECT_EQ(settings.currentPage(), SettingsWindowController::general);
    Settings::setBool(SettingsKey::checkupShortcutVerified, true);
    settings.resetShortcut();
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKey::checkupShortcutVerified));

    // The workbench's surfaces hand the pages out of the Settings window, pinned to its content.
    using P = GuidedWorkbenchPage;
    const auto page = [&](P shown) -> QWidget* {
        const auto surface = delegate->surface(shown);
        if (!surface) return nullptr;
        EXPECT_EQ(surface->sizing.kind, GuidedWorkbenchSurfaceSizing::Kind::fill);
        return surface->view;
    };
    const std::pair<P, int> settingsPages[] = {{P::models, SettingsWindowController::models},
                                               {P::dictationSettings, SettingsWindowController::dictation},
                                               {P::general, SettingsWindowController::general},
                                               {P::settingsDictation, SettingsWindowController::dictation},
                                               {P::intelligence, SettingsWindowController::intelligence},
                                               {P::privacy, SettingsWindowController::privacy}};
    for (const auto& [shown, index] : settingsPages)
        EXPECT_EQ(page(shown), settings.pages()[std::size_t(index)].data()) << int(shown);
    // Routes of other pages are not the Settings window's.
    EXPECT_FALSE(delegate->settingsSurface(P::checkup));
    EXPECT_FALSE(delegate->settingsSurface(P::dictationLive));
    delegate->workbench().window()->close();
}

// A field in another application with a selection, as the accessibility service reports it.
class SelectedField final : public AccessibleTextElement {
public:
    explicit SelectedField(QString selection) : selection_(std::move(selection)) {}
    bool isSecure() override { return false; }
    std::optional<QString> value() override { return selection_; }
    std::optional<TextRange> selectedRange() override { return TextRange{0, selection_.size()}; }
    std::optional<QString> selectedText() override { return selection_; }
    bool setSelectedRange(TextRange) override { return true; }
    bool deleteText(TextRange) override { return true; }
    std::optional<QRect> boundsForRange(TextRange) override { return std::nullopt; }

private:
    QString selection_;
};

TEST_F(AppDelegateTest, ReadSelectionInMyVoiceFillsTheEditorOnceOrAsksForASelection) {
    QStringList told;
    TavoHooks::setInformation([&](const QString& message, const QString& detail) { told << message << detail; });
    launch();
    // The Voice Studio shows as the workbench's voice page.
    const auto voiceStudioShown = [&] {
        return delegate->hasWorkbench() && delegate->workbench().window()->isVisible() &&
               delegate->workbench().route.section == GuidedWorkbenchSection::voice &&
               delegate->voiceStudio().contentView()->isVisible();
    };
    frontmost->window =
        FrontmostWindow{7, 4242, QStringLiteral("org.gnome.texteditor"), QStringLiteral("Text Editor"), {}};

    // Nothing selected: the user is asked to select text, and no window opens.
    accessibility->element = std::make_shared<SelectedField>(QStringLiteral("  \n "));
    delegate->perform(StatusMenuCommand::readSelectionInMyVoice);
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told,
              (QStringList{QStringLiteral("Select text first"),
                           QStringLiteral("Highlight text in any accessible app, then choose Read Selection in My "
                                          "Voice again.")}));
    EXPECT_FALSE(voiceStudioShown());

    // A selection opens the Voice Studio with it in the editor, trimmed.
    accessibility->element = std::make_shared<SelectedField>(QStringLiteral("  Read this aloud.\n"));
    delegate->perform(StatusMenuCommand::readSelectionInMyVoice);
    ASSERT_TRUE(waitUntil([&] { return voiceStudioShown(); }));
    auto* editor = delegate->voiceStudio().contentView()->findChild<QPlainTextEdit*>(
        QStringLiteral("tavo.voice.generation-editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Read this aloud."));
    EXPECT_FALSE(delegate->pendingVoicePrefill().has_value());

    EXPECT_TRUE(delegate->workbench().window()->isAncestorOf(delegate->voiceStudio().contentView()));

    // Opening Voice Studio again leaves the editor as the user left it.
    editor->setPlainText(QStringLiteral("My own edit"));
    delegate->perform(StatusMenuCommand::openHistory);
    delegate->perform(StatusMenuCommand::openVoiceStudio);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("My own edit"));
    EXPECT_TRUE(voiceStudioShown());

    // While a voice is recorded the workbench refuses to close, and says why.
    told.clear();
    delegate->voiceStudio().contentView()->findChild<QCheckBox*>(QStringLiteral("tavo.voice.consent"))->click();
    auto* record =
        delegate->voiceStudio().contentView()->findChild<TavoActionButton*>(QStringLiteral("tavo.voice.record"));
    record->click();
    ASSERT_TRUE(waitUntil([&] { return voiceCapture.running.load(); }));
    EXPECT_FALSE(delegate->canCloseWorkbench());
    EXPECT_EQ(told, (QStringList{QStringLiteral("Tavo is still recording"),
                                 QStringLiteral("Stop the voice recording before closing the window.")}));
    record->click();
    EXPECT_TRUE(delegate->canCloseWorkbench());
    delegate->workbench().window()->hide();
    TavoHooks::setInformation({});
}

TEST_F(AppDelegateTest, AVoiceRecordingNeverEndsAMeetingsPrivacyOrLetsDictationIn) {
    launch();
    makeReady();
    // A meeting is captured in a private session.
    PrivateSessionController::shared().setActive(true);
    delegate->controller().setCaptureActive(CaptureSource::meeting, true);
    ASSERT_TRUE(delegate->controller().meetingCapturePrivacy().wasPrivate);

    // Meanwhile a voice is recorded and stopped in the Voice Studio.
    VoiceStudioWindowController& studio = delegate->voiceStudio();
    studio.contentView()->findChild<QCheckBox*>(QStringLiteral("tavo.voice.consent"))->click();
    auto* record = studio.contentView()->findChild<TavoActionButton*>(QStringLiteral("tavo.voice.record"));
    record->click();
    ASSERT_TRUE(test::waitUntil([&] { return voiceCapture.running.load(); }));
    voiceCapture.handlers.block(std::vector<float>(16000, 0.05f));
    record->click();
    ASSERT_TRUE(test::waitUntil([&] { return !voiceCapture.running; }));

    // The meeting is still private and still keeps dictation out.
    EXPECT_TRUE(delegate->controller().meetingCapturePrivacy().isActive);
    EXPECT_TRUE(delegate->controller().meetingCapturePrivacy().wasPrivate);
    delegate->hotkeys().onHoldStart();
    EXPECT_EQ(state(), DictationState::idle);
    EXPECT_FALSE(capture.running);

    // The meeting's end lets dictation in again.
    delegate->controller().setCaptureActive(CaptureSource::meeting, false);
    EXPECT_FALSE(delegate->controller().meetingCapturePrivacy().wasPrivate);
    delegate->hotkeys().onHoldStart();
    EXPECT_EQ(state(), DictationState::recording);
    delegate->controller().cancelRecording();
    PrivateSessionController::shared().setActive(false);
}

// The ways a page leaves the screen while the workbench shows it.
struct LeavingThePage {
    const char* how;
    std::function<void(GuidedWorkbenchWindowController&)> leave;
    // Puts the window back the way the user would (a restore of a minimised one).
    std::function<void(GuidedWorkbenchWindowController&)> comeBack;
};

const std::vector<LeavingThePage>& waysOfLeaving() {
    static const std::vector<LeavingThePage> ways{
        {"closing the workbench", [](GuidedWorkbenchWindowController& w) { w.window()->close(); }, {}},
        {"hiding the workbench to the tray", [](GuidedWorkbenchWindowController& w) { w.window()->hide(); }, {}},
        // The platform confirms a window state a moment later; that is taken in at once, as it
        // would be before the user's next step, rather than in the middle of one.
        {"minimising the workbench",
         [](GuidedWorkbenchWindowController& w) {
             w.window()->showMinimized();
             QCoreApplication::processEvents();
         },
         [](GuidedWorkbenchWindowController& w) {
             w.window()->showNormal();
             QCoreApplication::processEvents();
         }},
        {"another route", [](GuidedWorkbenchWindowController& w) { w.show(GuidedWorkbenchPage::history); }, {}},
    };
    return ways;
}

// The recording streams this process has open on the test's own sound server.
int recordingStreams(const test::PrivateSoundServer& server) {
    const QString listing =
        server.pactl({QStringLiteral("list"), QStringLiteral("source-outputs")}).value_or(QString());
    return int(listing.count(QStringLiteral("Tavo recording")));
}

TEST_F(AppDelegateTest, TheCheckupsMonitorAndPracticeCloseTheMicrophoneWhenTheirPageLeavesTheScreen) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addQuietMicrophone());
    launchSettled();
    makeReady();
    TavoCheckupWindowController& checkup = delegate->checkup();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();

    for (const LeavingThePage& way : waysOfLeaving()) {
        SCOPED_TRACE(way.how);
        // The monitor listens while the Checkup is shown...
        delegate->perform(StatusMenuCommand::openCheckup);
        ASSERT_TRUE(waitUntil([&] { return checkup.isMonitoring() && recordingStreams(server) == 1; }));
        way.leave(workbench);
        // ...and not a moment after it left: the stream is gone from the server.
        EXPECT_FALSE(checkup.isMonitoring());
        EXPECT_TRUE(waitUntil([&] { return recordingStreams(server) == 0; }));
        if (way.comeBack) {
            // A refresh answered while minimised waits for the window to come back...
            checkup.startInputMonitor();
            EXPECT_FALSE(checkup.isMonitoring());
            EXPECT_EQ(recordingStreams(server), 0);
            // ...and a restored window listens again.
            way.comeBack(workbench);
            EXPECT_TRUE(waitUntil([&] { return checkup.isMonitoring() && recordingStreams(server) == 1; }));
        }

        // The guided practice records for the Checkup's field; leaving the page drops it.
        delegate->perform(StatusMenuCommand::openCheckup);
        checkup.practiceButton()->click();
        // The overlay answers at once; the microphone opens on the recorder's queue a moment later.
        ASSERT_TRUE(waitUntil([&] { return state() == DictationState::recording && capture.running; }));
        // The Checkup's own refresh answers meanwhile; the monitor stays off while the practice records.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_FALSE(checkup.isMonitoring());
        EXPECT_EQ(recordingStreams(server), 0);
        way.leave(workbench);
        EXPECT_EQ(state(), DictationState::idle);
        EXPECT_FALSE(capture.running);
        if (way.comeBack) way.comeBack(workbench);
        test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(state(), DictationState::idle) << "a restore does not start the practice again";
        if (!way.comeBack) {
            // Nor does a refresh still under way when the page went reopen anything.
            EXPECT_FALSE(checkup.isMonitoring());
            EXPECT_EQ(recordingStreams(server), 0);
        }
        workbench.window()->hide();
    }

    // Quitting while the Checkup listens closes the microphone too.
    delegate->perform(StatusMenuCommand::openCheckup);
    ASSERT_TRUE(waitUntil([&] { return checkup.isMonitoring() && recordingStreams(server) == 1; }));
    delegate->applicationWillTerminate();
    EXPECT_FALSE(checkup.isMonitoring());
    EXPECT_TRUE(waitUntil([&] { return recordingStreams(server) == 0; }));
    workbench.window()->hide();
    delegate.reset();
}

// A Checkup opened while the sound server does not answer says there is no microphone; once the
// server goes on, its microphone appears and is listened to without a press of "Refresh Checks".
TEST_F(AppDelegateTest, TheCheckupFindsTheMicrophoneOnceTheSoundServerIsBack) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=quiet")}));
    launchSettled();
    makeReady();
    server.freeze();
    delegate->perform(StatusMenuCommand::openCheckup);
    TavoCheckupWindowController& checkup = delegate->checkup();
    QComboBox* popup = checkup.microphonePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->currentText() == QStringLiteral("No microphone found"); },
                          std::chrono::seconds(30)));
    // Every question asked while it was stopped has had its answer.
    bool drained = false;
    desktopServices->perform(
        delegate.get(), [] {}, [&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }, std::chrono::seconds(30)));
    EXPECT_EQ(popup->currentText(), QStringLiteral("No microphone found"));
    server.thaw();
    EXPECT_TRUE(waitUntil([&] { return popup->findData(QStringLiteral("quiet")) >= 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(
        waitUntil([&] { return checkup.isMonitoring() && recordingStreams(server) == 1; }, std::chrono::seconds(30)));
    delegate->workbench().window()->hide();
    delegate.reset();
}

TEST_F(AppDelegateTest, AVoiceRecordingStopsWhenItsPageLeavesTheScreenOrTavoQuits) {
    QStringList told;
    TavoHooks::setInformation([&](const QString& message, const QString&) { told << message; });
    const auto quiet = qScopeGuard([] { TavoHooks::setInformation({}); });
    launchSettled();
    GuidedWorkbenchWindowController& workbench = delegate->workbench();
    VoiceStudioWindowController& studio = delegate->voiceStudio();
    auto* record = studio.contentView()->findChild<TavoActionButton*>(QStringLiteral("tavo.voice.record"));
    ASSERT_NE(record, nullptr);
    studio.contentView()->findChild<QCheckBox*>(QStringLiteral("tavo.voice.consent"))->click();
    for (const LeavingThePage& way : waysOfLeaving()) {
        SCOPED_TRACE(way.how);
        delegate->openWorkbench(GuidedWorkbenchPage::voiceStudio);
        record->click();
        ASSERT_TRUE(test::waitUntil([&] { return voiceCapture.running.load(); })) << "the microphone did not open";
        way.leave(workbench);
        if (std::string_view(way.how) == "closing the workbench") {
            // A running recording keeps the workbench open instead.
            EXPECT_TRUE(workbench.window()->isVisible());
            EXPECT_EQ(told, QStringList{QStringLiteral("Tavo is still recording")});
            EXPECT_TRUE(voiceCapture.running);
            record->click();
        }
        // A stop that comes while the sound server is still starting the stream ends it on the
        // recorder's queue as soon as the start gives up.
        EXPECT_TRUE(test::waitUntil([&] { return !voiceCapture.running.load(); }));
        EXPECT_FALSE(studio.preventsWorkbenchClose());
        EXPECT_EQ(record->title(), QStringLiteral("Record Again"));
        if (way.comeBack) way.comeBack(workbench);
        test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_FALSE(voiceCapture.running) << "coming back opened the microphone again";
        workbench.window()->hide();
    }

    delegate->openWorkbench(GuidedWorkbenchPage::voiceStudio);
    record->click();
    ASSERT_TRUE(test::waitUntil([&] { return voiceCapture.running.load(); })) << "the microphone did not open";
    delegate->applicationWillTerminate();
    EXPECT_TRUE(test::waitUntil([&] { return !voiceCapture.running.load(); }));
    EXPECT_FALSE(studio.preventsWorkbenchClose());
    workbench.window()->hide();
}

} // namespace
} // namespace tavo
