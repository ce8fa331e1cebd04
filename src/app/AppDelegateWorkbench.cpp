// The workbench: where each place of the shell leads, the pages it hosts, its close check and
// the readiness checks it shows.
#include "app/AppDelegate.h"

#include "app/DesktopSettingsPanes.h"
#include "app/LibraryPageSurfaces.h"
#include "app/MeetingPagesWiring.h"
#include "app/VoiceStudioSurface.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "desktop/TextInserter.h"
#include "dictation/VoiceLevelMeter.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "ui/TavoHooks.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchSupportView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupSnapshot.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QCoreApplication>
#include <QTextEdit>
#include <QTimer>

namespace tavo {

GuidedWorkbenchWindowController& AppDelegate::workbench() {
    if (!workbench_) {
        workbench_ = std::make_unique<GuidedWorkbenchWindowController>();
        const QPointer<AppDelegate> self(this);
        workbench_->onRouteChange = [self](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
            return self ? self->surface(route) : std::nullopt;
        };
        workbench_->onCanClose = [self] { return !self || self->canCloseWorkbench(); };
        workbench_->setDictationState(controller_->state());
        showActivity();
    }
    return *workbench_;
}

bool AppDelegate::openWorkbench(GuidedWorkbenchPage page) {
    GuidedWorkbenchWindowController& window = workbench();
    refreshCheckup();
    // The application shows as a regular one while the window is open.
    coordinator_.registerWindow(window.window());
    coordinator_.reconcileActivationPolicy();
    window.show(page);
    if (accessibilityQuestionWaitsForWorkbench_)
        askForAccessibility();
    else
        bringAccessibilityQuestionForward();
    return true;
}

std::optional<GuidedWorkbenchSurface> AppDelegate::surface(const GuidedWorkbenchRoute& route) {
    using P = GuidedWorkbenchPage;
    using Sizing = GuidedWorkbenchSurfaceSizing;
    const P page = route.page();
    if (page != P::checkup) {
        // Leaving the Checkup stops its monitor and a practice still recording (before the
        // practice is disarmed); a Checkup never made has none to stop.
        if (checkup_) checkup_->stopInputMonitor();
        checkupHidden();
        disarmCheckup();
    }
    // Every page once: what the application hosts there and how it is placed. A page without a
    // surface leaves the window on the page it showed.
    switch (page) {
    case P::home: return GuidedWorkbenchSurface{&homePage(), Sizing::scroll({900, 600})};
    case P::dictationLive:
        renderDictationPage(controller_->state());
        return GuidedWorkbenchSurface{&dictationPage(), Sizing::fill()};
    case P::dictationSettings:
    case P::models:
    case P::general:
    case P::settingsDictation:
    case P::intelligence:
    case P::privacy: return settingsSurface(route);
    case P::meetings:
        return GuidedWorkbenchSurface{MeetingPagesWiring::meetingSurface(meetingPage()), Sizing::scroll({900, 700})};
    case P::voiceStudio: {
        const VoiceStudioSurface studio = makeVoiceStudioSurface(voiceStudio(), pendingVoicePrefill_);
        return GuidedWorkbenchSurface{studio.view, Sizing::scroll(QSizeF(studio.scrollSize))};
    }
    case P::history: return historySurface(historyWindow());
    case P::audioFile:
        return GuidedWorkbenchSurface{MeetingPagesWiring::fileTranscriptionSurface(fileTranscriptionPage()),
                                      Sizing::top({760, 720})};
    case P::learning:
    case P::vocabulary:
    case P::snippets:
    case P::privateApps:
    case P::confidence: return personalizationSurface(personalizationWindow(), lastExternalContext(), route.subpage);
    case P::dictionary: return dictionarySurface(dictionaryWindow());
    case P::checkup:
        // The monitor starts once the page is in the window.
        QTimer::singleShot(0, this, [self = QPointer<AppDelegate>(this)] {
            if (self) self->refreshCheckup(true);
        });
        return GuidedWorkbenchSurface{checkup().window(), Sizing::top({760, 650})};
    case P::footprints: return footprintsSurface(footprintsWindow());
    case P::support: return GuidedWorkbenchSurface{&supportPage(), Sizing::fill()};
    case P::about: return GuidedWorkbenchSurface{&aboutPage(), Sizing::scroll({900, 830})};
    }
    return std::nullopt;
}

GuidedWorkbenchHomeView& AppDelegate::homePage() {
    if (!homePage_) {
        homePage_ = std::make_unique<GuidedWorkbenchHomeView>();
        const QPointer<AppDelegate> self(this);
        homePage_->onStartDictation = [self] {
            if (self) self->beginPractice();
        };
        homePage_->onOpenMeeting = [self] {
            if (self) self->openWorkbench(GuidedWorkbenchPage::meetings);
        };
        homePage_->onOpenVoiceStudio = [self] {
            if (self) self->openWorkbench(GuidedWorkbenchPage::voiceStudio);
        };
        homePage_->onOpenAudioFile = [self] {
            if (self) self->openWorkbench(GuidedWorkbenchPage::audioFile);
        };
        homePage_->onOpenCheckup = [self] {
            if (self) self->openCheckup();
        };
        homePage_->onOpenModels = [self] {
            if (self) self->openWorkbench(GuidedWorkbenchPage::models);
        };
        homePage_->onFixAccessibility = [self] {
            if (self) self->offerAccessibility();
        };
    }
    return *homePage_;
}

GuidedWorkbenchDictationView& AppDelegate::dictationPage() {
    if (!dictationPage_) {
        dictationPage_ = std::make_unique<GuidedWorkbenchDictationView>();
        const QPointer<AppDelegate> self(this);
        dictationPage_->onToggleDictation = [self] {
            if (self) self->beginPractice();
        };
        dictationPage_->onRetry = [self] {
            if (self) self->controller_->retryLastDictation();
        };
        dictationPage_->onPrivateSession = [self] {
            if (self) self->togglePrivateSession();
        };
    }
    return *dictationPage_;
}

GuidedWorkbenchSupportView& AppDelegate::supportPage() {
    if (!supportPage_) {
        supportPage_ =
            std::make_unique<GuidedWorkbenchSupportView>(updates_->hasReleaseFeed(), settingsServices_.installation);
        const QPointer<AppDelegate> self(this);
        supportPage_->onCreateBundle = [self] {
            if (self) self->createSupportBundle();
        };
        supportPage_->onOpenModels = [self] {
            if (self) self->openModelsFolder();
        };
        supportPage_->onCheckUpdates = [self] {
            if (self) self->updates_->checkForUpdates();
        };
    }
    return *supportPage_;
}

GuidedWorkbenchAboutView& AppDelegate::aboutPage() {
    if (!aboutPage_) {
        aboutPage_ = std::make_unique<GuidedWorkbenchAboutView>();
        const QPointer<AppDelegate> self(this);
        aboutPage_->onRunCheckup = [self] {
            if (self) self->openCheckup();
        };
        aboutPage_->onCheckUpdates = [self] {
            if (self) self->updates_->checkForUpdates();
        };
    }
    return *aboutPage_;
}

void AppDelegate::renderDictationPage(DictationState state) {
    // Retry is offered only while nothing else is under way.
    const bool canRetry = state == DictationState::idle && controller_->hasLastInsertion();
    dictationPage().update(state, canRetry);
}

void AppDelegate::beginPractice() {
    if (controller_->state() == DictationState::recording)
        controller_->finishRecording();
    else
        startPracticeDictation();
}

void AppDelegate::startPracticeDictation() {
    openWorkbench(GuidedWorkbenchPage::checkup);
    checkupPracticeArmed_ = true;
    checkupShortcutArmed_ = false;
    // The field takes the focus first, so the recording's target is the practice field.
    QTimer::singleShot(0, this, [self = QPointer<AppDelegate>(this)] {
        // The Checkup may have gone from the screen in the meantime: then nobody is practising.
        if (!self || !self->checkupPracticeArmed_ || !self->isCheckupVisible()) return;
        self->checkup().preparePractice();
        self->controller_->startRecording();
    });
}

void AppDelegate::openCheckup() {
    openWorkbench(GuidedWorkbenchPage::checkup);
    refreshCheckup(true);
}

void AppDelegate::checkupHidden() {
    // The practice records for the page's field: with the page off the screen nobody is
    // dictating into it, so the microphone closes and the take is dropped.
    if (!checkupPracticeArmed_ || controller_->state() != DictationState::recording) return;
    checkupPracticeArmed_ = false;
    controller_->cancelRecording();
}

void AppDelegate::disarmCheckup() {
    checkupShortcutArmed_ = false;
    checkupPracticeArmed_ = false;
    if (practiceWatch_) practiceWatch_.release()->deleteLater();
}

bool AppDelegate::shortcutPressWillRecord() {
    if (checkupShortcutArmed_) {
        checkupShortcutArmed_ = false;
        Settings::setBool(SettingsKey::checkupShortcutVerified, true);
        refreshCheckup();
        return false;
    }
    if (checkup_ && isCheckupVisible()) checkup_->stopInputMonitor();
    return true;
}

void AppDelegate::practiceInserted(const QString& text, const AppContextSnapshot& target) {
    // Only text that reached Tavo's own practice field completes the check. The paste keys were
    // sent just now: the field may get the text a moment later, or never (the focus was elsewhere).
    if (!checkupPracticeArmed_ || target.processIdentifier != QCoreApplication::applicationPid()) return;
    checkupPracticeArmed_ = false;
    QTextEdit* field = checkup().practiceText();
    const QString words = text.trimmed();
    const auto holdsText = [field, words] { return !words.isEmpty() && field->toPlainText().contains(words); };
    if (holdsText()) {
        practiceLanded(true);
        return;
    }
    practiceWatch_ = std::make_unique<QObject>();
    QObject* watch = practiceWatch_.get();
    const QPointer<AppDelegate> self(this);
    const auto watching = [self, watch] { return self && self->practiceWatch_.get() == watch; };
    connect(field, &QTextEdit::textChanged, watch, [self, watching, holdsText] {
        if (watching() && holdsText()) self->practiceLanded(true);
    });
    // After the clipboard's loan a paste would bring the user's own clipboard, not the dictation.
    QTimer::singleShot(TextInserter::restoreDelay, watch, [self, watching] {
        if (watching()) self->practiceLanded(false);
    });
}

void AppDelegate::practiceLanded(bool inField) {
    // Called from the watch's own handlers: it goes once they have returned.
    if (practiceWatch_) practiceWatch_.release()->deleteLater();
    if (inField) Settings::setBool(SettingsKey::checkupFirstDictationCompleted, true);
    // Without the text the row goes back to asking for a try.
    refreshCheckup(true);
}

TavoCheckupWindowController& AppDelegate::checkup() {
    if (!checkup_) {
        checkup_ = std::make_unique<TavoCheckupWindowController>(
            std::make_unique<AudioRecorder>(SoundServer::makeMeterCapture()), &VoiceLevelMeter::normalizedLevel);
        const QPointer<AppDelegate> self(this);
        TavoCheckupWindowController* window = checkup_.get();
        // On a Wayland session the shortcut and the first dictation cannot pass: the Checkup says why.
        window->setSessionProblem(sessionProblem_);
        window->onRefresh = [self] {
            if (!self) return;
            self->disarmCheckup();
            self->refreshCheckup(true);
        };
        window->onTestShortcut = [self, window = QPointer<TavoCheckupWindowController>(window)] {
            if (!self) return;
            self->checkupShortcutArmed_ = true;
            if (window) window->armShortcutTest();
        };
        window->onBeginPractice = [self] {
            if (self) self->beginPractice();
        };
        window->onOpenModels = [self] {
            if (self) self->openWorkbench(GuidedWorkbenchPage::models);
        };
        window->onMicrophoneSelected = [self](const QString& uid) {
            if (!self) return;
            Settings::setMicrophoneDeviceUID(uid);
            self->checkupInputResponding_ = false;
            self->refreshCheckup(true);
        };
        window->onInputDetected = [self] {
            if (!self) return;
            self->checkupInputResponding_ = true;
            self->refreshCheckup(false);
        };
        window->onWillClose = [self] {
            if (self) self->disarmCheckup();
        };
        window->onPageHidden = [self] {
            if (self) self->checkupHidden();
        };
        window->onOpenMicrophoneSettings = [] { DesktopSettingsPanes::open(DesktopSettingsPanes::Pane::microphone); };
        if (const auto settings = DesktopSettingsPanes::onThisDesktop(DesktopSettingsPanes::Pane::microphone))
            window->microphoneSettingsName = DesktopSettingsPanes::name(*settings);
        window->onOpenAccessibilitySettings = [self] {
            if (self) self->offerAccessibility();
        };
    }
    return *checkup_;
}

bool AppDelegate::isCheckupVisible() {
    if (checkup().window()->isVisible() && checkup().window()->isWindow()) return true;
    return workbench_ && workbench_->isShowing(GuidedWorkbenchPage::checkup);
}

bool AppDelegate::canCloseWorkbench() {
    if (meetingPage_ && meetingPage_->isRecording()) {
        if (meetingPage_->dialogs.alert) {
            meetingPage_->dialogs.alert(
                workbench_ ? workbench_->window() : nullptr, QStringLiteral("Tavo is still recording"),
                QStringLiteral("Stop and transcribe the meeting before closing the window."), {QStringLiteral("OK")});
        }
        return false;
    }
    if (voiceStudio_ && voiceStudio_->preventsWorkbenchClose()) {
        TavoHooks::inform(QStringLiteral("Tavo is still recording"),
                          QStringLiteral("Stop the voice recording before closing the window."));
        return false;
    }
    return true;
}

void AppDelegate::refreshCheckup(bool restartInputMonitor) {
    TavoCheckupSnapshot snapshot;
    snapshot.microphoneAuthorized = microphoneAuthorizedSeen_;
    snapshot.inputResponding = microphoneAuthorizedSeen_ && checkupInputResponding_;
    snapshot.accessibilityAuthorized = accessibilityTrustedSeen_;
    snapshot.modelStatus = controller_->modelPreparationStatus();
    snapshot.shortcutVerified = Settings::checkupShortcutVerified();
    snapshot.firstDictationCompleted = Settings::checkupFirstDictationCompleted();
    homePage().update(snapshot);
    workbench().setCheckupSnapshot(snapshot);
    if (!isCheckupVisible()) return;

    TavoCheckupWindowController& window = checkup();
    window.update(snapshot);
    window.updateDictationState(controller_->state());
    // The sound server is asked for its microphones off the main thread.
    desktop_->perform(
        this,
        [] {
            const auto devices = SoundServer::makeInputDevices();
            return devices ? devices->availableIfReachable() : std::nullopt;
        },
        [self = QPointer<AppDelegate>(this), restartInputMonitor, authorized = snapshot.microphoneAuthorized](
            const std::optional<std::vector<AudioInputDeviceDescriptor>>& reached) {
            if (!self || !self->isCheckupVisible()) return;
            const std::vector<AudioInputDeviceDescriptor> microphones =
                reached.value_or(std::vector<AudioInputDeviceDescriptor>());
            const std::optional<QString> stored = Settings::microphoneDeviceUID();
            const auto picked = AudioInputDevice::selected(microphones, stored);
            if (!stored && picked) Settings::setMicrophoneDeviceUID(picked->uniqueID);
            self->checkup().setMicrophones(microphones,
                                           picked ? std::optional<QString>(picked->uniqueID) : std::nullopt);
            // A server that is away (stopped, restarting) is asked again while the Checkup is on
            // the screen, so its microphones appear as soon as it is back.
            if (!reached) self->askAgainForMicrophones();
            // A dictation that began meanwhile (the practice) has the microphone; the monitor waits.
            const bool dictating = self->controller_->state() == DictationState::recording;
            if (reached && restartInputMonitor && authorized && !dictating) self->checkup().startInputMonitor();
        });
}

void AppDelegate::askAgainForMicrophones() {
    if (checkupAwaitsSoundServer_) return;
    checkupAwaitsSoundServer_ = true;
    QTimer::singleShot(soundServerRetryInterval, this, [this] {
        checkupAwaitsSoundServer_ = false;
        // Back, the server's microphone is listened to at once: the Checkup was waiting for it.
        if (isCheckupVisible()) refreshCheckup(true);
    });
}

} // namespace tavo
