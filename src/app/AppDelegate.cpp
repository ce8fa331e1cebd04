#include "app/AppDelegate.h"

#include "app/AccessibilityQuestion.h"
#include "app/Appearance.h"
#include "app/ApplicationMenu.h"
#include "app/CommandLine.h"
#include "app/DesktopSettingsPanes.h"
#include "app/DictationShortcutWiring.h"
#include "app/LaunchWindows.h"
#include "app/SettingsServicesForDesktop.h"
#include "app/StatusItem.h"
#include "app/StatusMenuRendering.h"
#include "app/UnreadableSettingsAlert.h"
#include "app/UpdateController.h"
#include "app/linux/ThisDesktop.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "desktop/ContextCapture.h"
#include "desktop/CorrectionLearningObserver.h"
#include "desktop/DesktopServices.h"
#include "dictation/DictationController.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/SoundServer.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "processing/CorrectionMemoryStore.h"
#include "ui/TavoHooks.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchSupportView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

namespace tavo {

AppDelegate::Parts AppDelegate::partsForThisDesktop() {
    Parts parts;
    parts.desktop = ThisDesktop::desktopServices();
    parts.learning = std::make_unique<CorrectionLearningObserver>(*parts.desktop, CorrectionMemoryStore::shared());
    auto secondOpinion = std::make_shared<SecondOpinionStatus>();
    parts.controller = std::make_unique<DictationController>(
        ThisDesktop::dictationParts(*parts.desktop, parts.learning.get(), secondOpinion));
    parts.updates = std::make_unique<UpdateController>();
    parts.activation = std::make_unique<TrayApplicationActivation>();
    parts.microphoneAuthorized = &SoundServer::microphoneAuthorized;
    parts.environment = QProcessEnvironment::systemEnvironment();
    parts.arguments = args();
    parts.sessionProblem = DesktopServices::sessionProblem();
    parts.askForAccessibility = &AccessibilityQuestion::ask;
    parts.supportBundleDialogs = SupportBundleCommand::Dialogs::ofThisDesktop(ThisDesktop::fileManager());
    parts.settings = settingsServicesForThisDesktop();
    parts.settings.secondOpinionProblem = [secondOpinion] { return secondOpinion->problem(); };
    return parts;
}

AppDelegate::AppDelegate(Parts parts, QObject* parent)
    : QObject(parent), desktop_(std::move(parts.desktop)), learning_(std::move(parts.learning)),
      activation_(std::move(parts.activation)), coordinator_(*activation_), controller_(std::move(parts.controller)),
      updates_(std::move(parts.updates)), microphoneAuthorized_(std::move(parts.microphoneAuthorized)),
      makeVoiceStudio_(std::move(parts.makeVoiceStudio)), environment_(std::move(parts.environment)),
      arguments_(std::move(parts.arguments)), sessionProblem_(std::move(parts.sessionProblem)),
      askForAccessibility_(std::move(parts.askForAccessibility)),
      supportBundle_(std::make_unique<SupportBundleCommand>(std::move(parts.supportBundleDialogs))),
      settingsServices_(std::move(parts.settings)) {
    settingsServices_.hasReleaseFeed = updates_->hasReleaseFeed();
}

AppDelegate::~AppDelegate() {
    // The callbacks hold this object weakly, but nothing may call into a half-destroyed one.
    if (voiceStudio_) {
        voiceStudio_->onCaptureStateChange = nullptr;
        voiceStudio_->isMeetingCapturing = nullptr;
    }
    if (controller_) {
        controller_->onStateChange = nullptr;
        controller_->onModelPreparationChange = nullptr;
        controller_->onSuccessfulInsertion = nullptr;
        controller_->onLastDictationActionsChange = nullptr;
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    // The one look, and "Settings…" for the workbench's Settings once it exists.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        Appearance::applyDark(*application);
    ApplicationMenu::setSettingsTarget(this);
    // An update found by a scheduled look is announced in the menu.
    updates_->onUpdateAvailable = [self = QPointer<AppDelegate>(this)](bool available) {
        if (self && self->menu_) self->menu_->setUpdateAvailable(available);
    };
    setupStatusItem();
    // The first look's answer arrives from the network, long after the menu is built; the icon
    // comes first.
    updates_->startAutomaticChecks();
    coordinator_.start();
    requestPermissions();
    // Everything that reacts to the engine and the keys is in place before the first key can
    // arrive; the model is prepared last.
    installControllerCallbacks();
    DictationShortcutWiring::installCallbacks(hotkeys_, *controller_);
    // While the Checkup's shortcut test waits, the next press of the shortcut only proves it works.
    for (std::function<void()>* press : {&hotkeys_.onHoldStart, &hotkeys_.onToggle}) {
        *press = [self = QPointer<AppDelegate>(this), record = std::move(*press)] {
            const bool recording = self && self->controller_->state() == DictationState::recording;
            if (self && !recording && !self->shortcutPressWillRecord()) return;
            if (record) record();
        };
    }
    DictationShortcutWiring::registerHandsFreeHotKey(hotkeys_, *desktop_);
    DictationShortcutWiring::installMonitors(hotkeys_, *desktop_);
    // Nothing is on the screen yet that asked for the model: the overlay waits for a dictation.
    controller_->prepare(/*quietly=*/true);
    // Once a run: what the user switched off may be in the file that could not be read.
    unreadableSettingsAlert_ = UnreadableSettingsAlert::showIfNeeded();
    // Meetings an earlier run could not transcribe (a crash, a logout) are offered again.
    controller_->restoreRecoveredMeetings();
    scheduleLaunchWindows();
    showUnifiedWhatsNewIfNeeded();
}

void AppDelegate::setupStatusItem() {
    menu_ = std::make_unique<StatusMenu>();
    menu_->onCommand = [self = QPointer<AppDelegate>(this)](StatusMenuCommand command) {
        if (self) self->perform(command);
    };
    menu_->onOpenModels = [self = QPointer<AppDelegate>(this)] {
        if (self) self->openModels();
    };
    statusItem_ = std::make_unique<StatusItem>(menu_->menu());
}

void AppDelegate::requestPermissions() {
    // The microphone is there when the sound server offers one. Accessibility is a switch for
    // the whole desktop, so it is never flipped behind the user's back: when it is off, the user
    // is asked once, with the reasons, and the answer is remembered.
    DesktopServices* desktop = desktop_.get();
    const QPointer<AppDelegate> self(this);
    desktop_->perform(
        this, [authorized = microphoneAuthorized_] { return authorized && authorized(); },
        [self](bool authorized) {
            if (self) {
                self->microphoneAuthorizedSeen_ = authorized;
                if (self->workbench_) self->refreshCheckup();
            }
            if (!authorized)
                Log::info(QStringLiteral("Permissions"),
                          QStringLiteral("No microphone: the sound server does not answer or offers none."));
        });
    desktop_->perform(
        this,
        [desktop] {
            const auto state = desktop->focusedText ? desktop->focusedText->switchState() : AccessibilitySwitch::off;
            return std::pair{state, desktop->isTrusted()};
        },
        [self](std::pair<AccessibilitySwitch, bool> answer) {
            const auto [state, trusted] = answer;
            if (self) {
                self->accessibilityTrustedSeen_ = trusted;
                if (self->workbench_) self->refreshCheckup();
            }
            // A busy desktop may answer late: that is no "off", and the switch is followed from here.
            if (state == AccessibilitySwitch::unknown)
                Log::info(QStringLiteral("Permissions"),
                          QStringLiteral("The accessibility service has not answered yet: a dictation into a field "
                                         "Tavo cannot see keeps nothing."));
            if (!self || state != AccessibilitySwitch::off) return;
            if (Settings::accessibilityRequestAnswered() || !self->askForAccessibility_ ||
                !self->desktop_->focusedText) {
                Log::info(QStringLiteral("Permissions"),
                          QStringLiteral("Accessibility is off: dictated text will stay on the clipboard."));
                return;
            }
            self->askForAccessibility();
        });
}

void AppDelegate::askForAccessibility() {
    if (accessibilityQuestion_) {
        bringAccessibilityQuestionForward();
        return;
    }
    // The windows the start opens come first, so none of them opens over the question.
    if (launchWindowsPending_ > 0) {
        accessibilityQuestionWaitsForWorkbench_ = true;
        return;
    }
    accessibilityQuestionWaitsForWorkbench_ = false;
    QWidget* window = workbench_ && workbench_->window()->isVisible() ? workbench_->window() : nullptr;
    accessibilityQuestion_ = askForAccessibility_(window, [self = QPointer<AppDelegate>(this)](bool allowed) {
        UserDefaults::standard().set(SettingsKey::accessibilityRequestAnswered, true);
        if (self && allowed) self->turnOnAccessibility();
    });
    if (accessibilityQuestion_) bringAccessibilityQuestionForward();
}

void AppDelegate::bringAccessibilityQuestionForward() {
    QWidget* question = accessibilityQuestion_;
    if (!question) return;
    QWidget* window = workbench_ && workbench_->window()->isVisible() ? workbench_->window() : nullptr;
    if (window && question->parentWidget() != window) {
        // Asked while no window was up: it becomes the workbench's own dialog, which the window
        // manager keeps above the workbench, and which holds the keyboard while it waits.
        question->setParent(window, question->windowFlags());
        question->show();
    }
    // The window manager gives a new window the focus; a window shown after the question would
    // take it, and Enter and Escape would go nowhere.
    question->raise();
    question->activateWindow();
}

void AppDelegate::offerAccessibility() {
    if (accessibilityQuestion_) {
        bringAccessibilityQuestionForward();
        return;
    }
    if (!askForAccessibility_ || !desktop_->focusedText) {
        DesktopSettingsPanes::open(DesktopSettingsPanes::Pane::accessibility);
        return;
    }
    DesktopServices* desktop = desktop_.get();
    desktop_->perform(
        this, [desktop] { return desktop->focusedText->isEnabled(); },
        [self = QPointer<AppDelegate>(this)](bool enabled) {
            if (!self) return;
            // Switched on and still not working: only the desktop's own settings can say why.
            if (enabled)
                DesktopSettingsPanes::open(DesktopSettingsPanes::Pane::accessibility);
            else
                self->askForAccessibility();
        });
}

void AppDelegate::turnOnAccessibility() {
    DesktopServices* desktop = desktop_.get();
    desktop_->perform(
        this, [desktop] { return desktop->focusedText && desktop->focusedText->enable() && desktop->isTrusted(); },
        [self = QPointer<AppDelegate>(this)](bool trusted) {
            if (self) {
                self->accessibilityTrustedSeen_ = trusted;
                if (self->workbench_) self->refreshCheckup();
            }
            Log::info(QStringLiteral("Permissions"),
                      trusted ? QStringLiteral("Accessibility is on.")
                              : QStringLiteral("Accessibility could not be turned on: dictated text will stay on "
                                               "the clipboard."));
        });
}

void AppDelegate::installControllerCallbacks() {
    const QPointer<AppDelegate> self(this);
    // Things the user must hear about once are said on the overlay.
    connect(&NotificationCenter::shared(), &NotificationCenter::userNotice, this, [self](const QString& text) {
        if (self) self->controller_->showNotice(text);
    });
    controller_->onStateChange = [self](DictationState state) {
        if (self) self->render(state);
    };
    controller_->onModelPreparationChange = [self](const ModelPreparationStatus& status) {
        // The Models page follows every status once it exists.
        if (self && self->settingsWindow_) self->settingsWindow_->updateModelPreparationStatus(status);
        if (self && self->workbench_) self->refreshCheckup();
        if (status.kind() == ModelPreparationStatus::Kind::ready)
            Log::info(QStringLiteral("Models"), status.compactTitle());
        else if (status.kind() == ModelPreparationStatus::Kind::failed)
            Log::error(QStringLiteral("Models"), status.compactTitle() + QStringLiteral(": ") + status.message());
    };
    // The Checkup's practice dictation is the only one that asks to hear about insertions.
    controller_->onSuccessfulInsertion = [self](const QString& text, const AppContextSnapshot& target) {
        if (self) self->practiceInserted(text, target);
    };
    controller_->onLastDictationActionsChange = [self](bool canUndo, bool canRetry) {
        if (!self) return;
        if (self->menu_) self->menu_->setUndoRetryEnabled(canUndo, canRetry);
        if (self->dictationPage_) self->dictationPage_->update(self->controller_->state(), canRetry);
    };
}

void AppDelegate::render(DictationState state) {
    if (workbench_) workbench_->setDictationState(state);
    // The practice button follows the dictation itself: a refresh can come while it still transcribes.
    if (checkup_ && isCheckupVisible()) checkup_->updateDictationState(state);
    if (dictationPage_) renderDictationPage(state);
    if (!menu_) return;
    StatusMenuFacts facts;
    facts.state = state;
    facts.privateSessionActive = PrivateSessionController::shared().isActive();
    facts.hasLastInsertion = controller_->hasLastInsertion();
    facts.lastInsertionIsPresent = controller_->lastInsertionIsPresent();
    facts.zeroWaitChaining = Settings::enableZeroWaitChaining();
    facts.activationMode = Settings::activationMode();
    facts.shortcut = Settings::dictationShortcut();
    facts.model = Settings::transcriptionModel();
    facts.sessionProblem = sessionProblem_;
    menu_->apply(statusMenuPresentation(facts));
}

void AppDelegate::scheduleLaunchWindows() {
    const QPointer<AppDelegate> self(this);
    // Without a tray to show Tavo's icon (stock GNOME), the window is how the user sees it started.
    if (LaunchWindows::opensWorkbenchHome(environment_, arguments_, selfIsFrontmost()) ||
        !QSystemTrayIcon::isSystemTrayAvailable()) {
        ++launchWindowsPending_;
        QTimer::singleShot(LaunchWindows::workbenchDelay, this, [self] {
            if (!self) return;
            --self->launchWindowsPending_;
            self->openWorkbench(GuidedWorkbenchPage::home);
        });
    }
    for (const GuidedWorkbenchPage destination : LaunchWindows::sectionsAskedFor(environment_)) {
        ++launchWindowsPending_;
        QTimer::singleShot(LaunchWindows::sectionDelay, this, [self, destination] {
            if (!self) return;
            --self->launchWindowsPending_;
            self->openWorkbench(destination);
        });
    }
}

void AppDelegate::showUnifiedWhatsNewIfNeeded() {
    // A version counts as seen only when its news can be shown.
    if (!LaunchWindows::whatsNewVersionToShow(environment_, UserDefaults::standard(),
                                              QCoreApplication::applicationVersion()))
        return;
    ++launchWindowsPending_;
    QTimer::singleShot(LaunchWindows::whatsNewDelay, this, [self = QPointer<AppDelegate>(this)] {
        if (!self) return;
        --self->launchWindowsPending_;
        self->openWorkbench(GuidedWorkbenchPage::about);
    });
}

bool AppDelegate::selfIsFrontmost() const {
    if (!desktop_->frontmost) return false;
    const auto window = desktop_->frontmost->current();
    return window && window->processIdentifier == QCoreApplication::applicationPid();
}

bool AppDelegate::applicationShouldHandleReopen() {
    Log::info(QStringLiteral("Launch"), QStringLiteral("Another launch asked Tavo to come forward."));
    openWorkbench(GuidedWorkbenchPage::home);
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    coordinator_.stop();
    // No microphone stays open past the end: the Checkup's monitor, a voice recording and a
    // dictation (the practice's too) all stop here.
    if (checkup_) checkup_->stopInputMonitor();
    if (voiceStudio_) voiceStudio_->stopRunningRecording();
    VoiceProfileStore::removePreview();
    controller_->prepareForTermination();
    // The last changes of the settings reach the file while Qt is still whole.
    UserDefaults::standard().sync();
}

VoiceStudioWindowController& AppDelegate::voiceStudio() {
    if (voiceStudio_) return *voiceStudio_;
    voiceStudio_ = makeVoiceStudio_ ? makeVoiceStudio_() : std::make_unique<VoiceStudioWindowController>();
    // A voice recording holds the microphone like a meeting does, but is counted on its own:
    // its end never ends a meeting's privacy or lets dictation in while the meeting runs.
    const QPointer<AppDelegate> self(this);
    voiceStudio_->onCaptureStateChange = [self](bool active) {
        if (!self) return;
        self->controller_->setCaptureActive(CaptureSource::voiceRecording, active);
        self->voiceRecording_ = active;
        self->showActivity();
    };
    voiceStudio_->isMeetingCapturing = [self] { return self && self->controller_->meetingCapturePrivacy().isActive; };
    return *voiceStudio_;
}

void AppDelegate::showActivity() {
    if (!workbench_) return;
    workbench_->setActivity(meetingCapturing_ ? WorkbenchActivity::meeting
                            : voiceRecording_ ? WorkbenchActivity::voiceRecording
                                              : WorkbenchActivity::none);
}

void AppDelegate::openVoiceStudio() { openWorkbench(GuidedWorkbenchPage::voiceStudio); }

void AppDelegate::readSelectionInMyVoice() {
    if (!contextCapture_) contextCapture_ = std::make_unique<ContextCapture>(*desktop_);
    contextCapture_->selectedTextFromFrontmostApplication(
        [self = QPointer<AppDelegate>(this)](std::optional<QString> text) {
            if (!self) return;
            if (!text) {
                TavoHooks::inform(QStringLiteral("Select text first"),
                                  QStringLiteral("Highlight text in any accessible app, then choose Read Selection in "
                                                 "My Voice again."));
                return;
            }
            self->pendingVoicePrefill_ = std::move(text);
            self->openWorkbench(GuidedWorkbenchPage::voiceStudio);
        });
}

void AppDelegate::openSettings() { openWorkbench(GuidedWorkbenchPage::general); }

void AppDelegate::openModels() { openWorkbench(GuidedWorkbenchPage::models); }

} // namespace tavo
