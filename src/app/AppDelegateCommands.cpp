// The status menu's commands.
#include "app/AppDelegate.h"

#include "app/DesktopSettingsPanes.h"
#include "app/MeetingPagesWiring.h"
#include "app/UpdateController.h"
#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/PrivateSessionController.h"
#include "dictation/DictationController.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "ui/TavoHooks.h"

#include <QApplication>
#include <QUrl>

namespace tavo {

// Turns a chosen status menu command into work: the dictation engine, the update controller, the
// desktop's settings panes or a workbench page takes it, or one of the handlers below. The meeting
// and file pages are built on first request over the same dictation controller and then kept.
// Dictation, private session and support bundle commands read the controller's current state when
// they run, so one menu item can have different effects from one click to the next.
void AppDelegate::perform(StatusMenuCommand command) {
    using C = StatusMenuCommand;
    // Without a default case, a compiler that warns about unhandled enumerators can point out a
    // new command missing here; at run time such a command would do nothing.
    switch (command) {
    case C::prepareModelAgain: controller_->prepare(); return;
    case C::toggleDictation: toggleDictation(); return;
    case C::undoLastDictation: controller_->undoLastDictation(); return;
    case C::retryLastDictation: controller_->retryLastDictation(); return;
    case C::togglePrivateSession: togglePrivateSession(); return;
    case C::openModelsFolder: openModelsFolder(); return;
    case C::openAccessibilitySettings: DesktopSettingsPanes::open(DesktopSettingsPanes::Pane::accessibility); return;
    case C::openMicrophoneSettings: DesktopSettingsPanes::open(DesktopSettingsPanes::Pane::microphone); return;
    case C::checkForUpdates: updates_->checkForUpdates(); return;
    case C::quit: QCoreApplication::quit(); return;
    case C::openWorkbenchHome: openWorkbench(GuidedWorkbenchPage::home); return;
    case C::openCheckup: openCheckup(); return;
    case C::openMeetingMode: openWorkbench(GuidedWorkbenchPage::meetings); return;
    case C::openVoiceStudio: openWorkbench(GuidedWorkbenchPage::voiceStudio); return;
    case C::openFileTranscription: openWorkbench(GuidedWorkbenchPage::audioFile); return;
    case C::openPersonalization: openWorkbench(GuidedWorkbenchPage::learning); return;
    case C::openHistory: openWorkbench(GuidedWorkbenchPage::history); return;
    case C::openFootprints: openWorkbench(GuidedWorkbenchPage::footprints); return;
    case C::openDictionary: openWorkbench(GuidedWorkbenchPage::dictionary); return;
    case C::openSettings: openSettings(); return;
    case C::openWhatsNew: openWorkbench(GuidedWorkbenchPage::about); return;
    case C::readSelectionInMyVoice: readSelectionInMyVoice(); return;
    case C::createSupportBundle: createSupportBundle(); return;
    }
}

// The early return also keeps the callback below from being wrapped a second time, which would run
// the readiness update twice for one change.
MeetingWindowController& AppDelegate::meetingPage() {
    if (meetingPage_) return *meetingPage_;
    meetingPage_ = MeetingPagesWiring::makeMeetingPage(*controller_);
    // The workbench's readiness line names the meeting while it runs.
    meetingPage_->onCaptureStateChange = [self = QPointer<AppDelegate>(this),
                                          engine = std::move(meetingPage_->onCaptureStateChange)](bool active) {
        // The callback set by makeMeetingPage was moved into this lambda before the assignment
        // replaced it. It runs first, and still runs when the delegate is gone.
        if (engine) engine(active);
        if (!self) return;
        self->meetingCapturing_ = active;
        self->showActivity();
    };
    return *meetingPage_;
}

FileTranscriptionWindowController& AppDelegate::fileTranscriptionPage() {
    if (!fileTranscriptionPage_) fileTranscriptionPage_ = MeetingPagesWiring::makeFileTranscriptionPage(*controller_);
    return *fileTranscriptionPage_;
}

void AppDelegate::createSupportBundle() {
    const bool modelReady = controller_->modelPreparationStatus().kind() == ModelPreparationStatus::Kind::ready;
    // The microphone check is handed over uncalled, because it blocks and must not run on the main
    // thread.
    supportBundle_->run(modelReady, *desktop_, microphoneAuthorized_);
}

void AppDelegate::toggleDictation() {
    // Only a running recording is finished; in every other state the request goes to
    // startRecording.
    if (controller_->state() == DictationState::recording)
        controller_->finishRecording();
    else
        controller_->startRecording();
}

void AppDelegate::togglePrivateSession() {
    PrivateSessionController& session = PrivateSessionController::shared();
    session.setActive(!session.isActive());
    if (menu_) menu_->setPrivateSessionActive(session.isActive());
    // Switching on in mid-recording covers that recording too; switching off leaves an earlier
    // mark alone.
    if (session.isActive()) controller_->markCurrentRecordingPrivate();
    // The dictation state is unchanged here; rendering again lets the menu follow the new session
    // setting.
    render(controller_->state());
}

void AppDelegate::openModelsFolder() {
    const QString folder = AppPaths::modelsDirectory();
    if (TavoHooks::openUrl(QUrl::fromLocalFile(folder))) return;
    // Where no file manager answers, the path is what the user needs, in words they can copy.
    Log::error(QStringLiteral("Models"), QStringLiteral("Could not open the models folder ") + folder);
    TavoHooks::inform(QStringLiteral("No file manager could open the models folder. Its path is:"), folder);
}

} // namespace tavo
