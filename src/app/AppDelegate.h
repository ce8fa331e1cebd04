#pragma once

#include "app/ActivationPolicy.h"
#include "app/ActivationPolicyCoordinator.h"
#include "app/StatusItem.h"
#include "app/StatusMenu.h"
#include "app/SupportBundleCommand.h"
#include "app/UpdateController.h"
#include "core/AppContextSnapshot.h"
#include "desktop/CorrectionLearningObserver.h"
#include "desktop/DesktopServices.h"
#include "desktop/HotkeyManager.h"
#include "dictation/DictationController.h"
#include "windows/SettingsServices.h"
#include "workbench/GuidedWorkbenchRoute.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavo {

class SettingsWindowController;
class CustomDictionaryWindowController;
class ContextCapture;
class VoiceStudioWindowController;
class FileTranscriptionWindowController;
class FootprintsWindowController;
class GuidedWorkbenchAboutView;
class GuidedWorkbenchDictationView;
class GuidedWorkbenchHomeView;
class GuidedWorkbenchSupportView;
class GuidedWorkbenchWindowController;
class HistoryWindowController;
class MeetingWindowController;
class PersonalizationWindowController;
class TavoCheckupWindowController;

// The running application: it owns the dictation engine, the shortcut manager, the update
// controller, the activation-policy coordinator and the status menu, starts them in order at
// launch, wires their callbacks, answers a later launch, and puts the system back as it was at
// the end. Everything here runs on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Parts {
        std::unique_ptr<DesktopServices> desktop;
        std::unique_ptr<CorrectionLearningObserver> learning; // may be null
        std::unique_ptr<DictationController> controller;      // over `desktop` and `learning`
        std::unique_ptr<UpdateController> updates;
        std::unique_ptr<ApplicationActivation> activation;
        // Blocking; asked off the main thread.
        std::function<bool()> microphoneAuthorized;
        QProcessEnvironment environment;
        QStringList arguments;
        // Why global keys and pasting cannot work in this session; empty when they can.
        QString sessionProblem;
        // Builds the Voice Studio page on first need; empty: the page on this computer's services.
        std::function<std::unique_ptr<VoiceStudioWindowController>()> makeVoiceStudio;
        // Asks the user, in front of the given window (none: on its own), whether the desktop's
        // accessibility may be switched on; answers later, on the main thread. Returns the
        // question's window while it waits for the answer (null once answered).
        std::function<QWidget*(QWidget*, std::function<void(bool)>)> askForAccessibility;
        // Where the support bundle goes and how its outcome is shown; nothing is asked when empty.
        SupportBundleCommand::Dialogs supportBundleDialogs;
        // What the Settings pages use of the desktop.
        SettingsServices settings;
    };
    // The real services of this desktop and sound server.
    static Parts partsForThisDesktop();

    explicit AppDelegate(Parts parts, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence, once.
    void applicationDidFinishLaunching();
    // Another launch of Tavo asked this one to come forward.
    bool applicationShouldHandleReopen();
    // The application is quitting: nothing may stay muted, recording or half-done.
    void applicationWillTerminate();

    void perform(StatusMenuCommand command);
    // The status menu's hands-free item: finishes the recording under way, or starts one.
    void toggleDictation();
    void togglePrivateSession();
    // Rewrites the status menu for `state`.
    void render(DictationState state);
    // The main menu's "Settings…".
    Q_INVOKABLE void openSettings();
    // The Models page (the status menu's model lines): where a model is chosen or its failed
    // preparation is tried again.
    void openModels();
    // The Settings pages, created on first use with their six callbacks and kept for the run.
    SettingsWindowController& settingsWindow();
    // The workbench's surfaces of the Settings pages, each pinned to the content area ("fill"):
    // Dictation > Settings, Models, and Settings > General, Dictation, Intelligence and Privacy.
    // Each gets the current model status first; the view is handed out of the Settings window.
    // Nothing for other routes.
    std::optional<GuidedWorkbenchSurface> settingsSurface(const GuidedWorkbenchRoute& route);
    // Opens the workbench on `page`; false when it cannot be opened.
    bool openWorkbench(GuidedWorkbenchPage page);
    // The page hosted for a route; no surface while the route's page is not part of this build.
    std::optional<GuidedWorkbenchSurface> surface(const GuidedWorkbenchRoute& route);
    // The workbench asks before it closes.
    bool canCloseWorkbench();
    // Recomputes the readiness checks and hands them to every reader; with `restartInputMonitor`
    // a visible Checkup listens to the microphone afresh.
    void refreshCheckup(bool restartInputMonitor = false);
    // The sound server did not answer the Checkup: asks it again a moment later (once at a time).
    void askAgainForMicrophones();
    // The Checkup, created on first use and kept; its content becomes a workbench page.
    TavoCheckupWindowController& checkup();
    // On screen, alone or as the workbench's Settings > Checkup page.
    bool isCheckupVisible();
    // The workbench window, created on first use and kept.
    GuidedWorkbenchWindowController& workbench();
    bool hasWorkbench() const { return workbench_ != nullptr; }
    // "Create Support Bundle…", also the support page's action.
    void createSupportBundle();

    // The library pages, created on first use and kept for the life of the process.
    HistoryWindowController& historyWindow();
    CustomDictionaryWindowController& dictionaryWindow();
    FootprintsWindowController& footprintsWindow();
    PersonalizationWindowController& personalizationWindow();

    DictationController& controller() const { return *controller_; }
    HotkeyManager& hotkeys() { return hotkeys_; }
    UpdateController& updates() const { return *updates_; }
    ActivationPolicyCoordinator& activationPolicyCoordinator() { return coordinator_; }
    StatusMenu* statusMenu() const { return menu_.get(); }
    // The Voice Studio page, created on first need with its callbacks wired.
    VoiceStudioWindowController& voiceStudio();
    // Reads the frontmost application's selection off the GUI thread, then opens Voice Studio
    // with it, or tells the user to select text first.
    void readSelectionInMyVoice();
    // Opens Voice Studio; it takes the text left by "Read Selection in My Voice".
    void openVoiceStudio();
    const std::optional<QString>& pendingVoicePrefill() const { return pendingVoicePrefill_; }
    StatusItem* statusItem() const { return statusItem_.get(); }
    // The meeting and file pages, made on first use and kept for the life of the process.
    MeetingWindowController& meetingPage();
    FileTranscriptionWindowController& fileTranscriptionPage();

private:
    void setupStatusItem();
    void requestPermissions();
    void askForAccessibility();
    // The question is the window in front, with the keyboard focus, in front of the workbench
    // when that is on screen.
    void bringAccessibilityQuestionForward();
    // Home's and the Checkup's way to accessibility: the question again while accessibility is
    // off, the desktop's own settings once it is on.
    void offerAccessibility();
    void turnOnAccessibility();
    void installControllerCallbacks();
    void scheduleLaunchWindows();
    void showUnifiedWhatsNewIfNeeded();
    bool selfIsFrontmost() const;
    void openModelsFolder();
    // The application in front now when it is not Tavo, else the last such one remembered.
    std::optional<AppContextSnapshot> lastExternalContext();
    // The guided practice: finishes a running recording, or starts one.
    void beginPractice();
    // Opens the Checkup and listens to the microphone again.
    void openCheckup();
    // The pages, created on first use and kept for the life of the process.
    GuidedWorkbenchHomeView& homePage();
    GuidedWorkbenchDictationView& dictationPage();
    GuidedWorkbenchSupportView& supportPage();
    GuidedWorkbenchAboutView& aboutPage();
    void renderDictationPage(DictationState state);
    // The Checkup's practice: opens the Checkup and records into its field.
    void startPracticeDictation();
    // A press of the dictation shortcut; false when the shortcut test took it.
    bool shortcutPressWillRecord();
    void disarmCheckup();
    // The Checkup's page left the screen: a practice still recording ends.
    void checkupHidden();
    // A practice dictation was pasted into Tavo's own window; the check completes once `text` is
    // in the practice field.
    void practiceInserted(const QString& text, const AppContextSnapshot& target);
    void practiceLanded(bool inField);
    // The workbench's readiness line follows a meeting or voice recording that runs.
    void showActivity();

    std::unique_ptr<DesktopServices> desktop_;
    std::unique_ptr<CorrectionLearningObserver> learning_;
    std::unique_ptr<ApplicationActivation> activation_;
    ActivationPolicyCoordinator coordinator_;
    std::unique_ptr<DictationController> controller_;
    HotkeyManager hotkeys_;
    std::unique_ptr<UpdateController> updates_;
    std::unique_ptr<StatusMenu> menu_;
    std::unique_ptr<StatusItem> statusItem_;
    std::function<bool()> microphoneAuthorized_;
    std::function<std::unique_ptr<VoiceStudioWindowController>()> makeVoiceStudio_;
    std::unique_ptr<VoiceStudioWindowController> voiceStudio_;
    std::unique_ptr<ContextCapture> contextCapture_;
    std::optional<QString> pendingVoicePrefill_;
    QProcessEnvironment environment_;
    QStringList arguments_;
    QString sessionProblem_;
    std::function<QWidget*(QWidget*, std::function<void(bool)>)> askForAccessibility_;
    // The accessibility question waits for the windows the start opens (the workbench home,
    // the release notes...), so it is not hidden behind them; once open, it stays in front of
    // every later opening of the workbench.
    bool accessibilityQuestionWaitsForWorkbench_ = false;
    QPointer<QWidget> accessibilityQuestion_;
    int launchWindowsPending_ = 0;
    std::unique_ptr<GuidedWorkbenchWindowController> workbench_;
    // The window only borrows them and gives them back as it goes, so either may go first.
    std::unique_ptr<GuidedWorkbenchHomeView> homePage_;
    std::unique_ptr<GuidedWorkbenchDictationView> dictationPage_;
    std::unique_ptr<GuidedWorkbenchSupportView> supportPage_;
    std::unique_ptr<GuidedWorkbenchAboutView> aboutPage_;
    std::unique_ptr<TavoCheckupWindowController> checkup_;
    bool checkupShortcutArmed_ = false;
    bool checkupPracticeArmed_ = false;
    bool checkupAwaitsSoundServer_ = false;
    static constexpr std::chrono::milliseconds soundServerRetryInterval{2000};
    // Watches the practice field for a pasted text still on its way; gone when it came or not.
    std::unique_ptr<QObject> practiceWatch_;
    bool microphoneAuthorizedSeen_ = false;
    bool accessibilityTrustedSeen_ = false;
    bool checkupInputResponding_ = false;
    bool meetingCapturing_ = false;
    bool voiceRecording_ = false;
    std::unique_ptr<SupportBundleCommand> supportBundle_;
    std::unique_ptr<MeetingWindowController> meetingPage_;
    std::unique_ptr<FileTranscriptionWindowController> fileTranscriptionPage_;
    SettingsServices settingsServices_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::unique_ptr<HistoryWindowController> historyWindow_;
    std::unique_ptr<CustomDictionaryWindowController> dictionaryWindow_;
    std::unique_ptr<FootprintsWindowController> footprintsWindow_;
    std::unique_ptr<PersonalizationWindowController> personalizationWindow_;
    // The alert that the settings file could not be read, while this run lasts.
    std::unique_ptr<QMessageBox> unreadableSettingsAlert_;
    std::optional<AppContextSnapshot> lastExternalContext_;
    bool launched_ = false;
    bool terminated_ = false;
};

} // namespace tavo
