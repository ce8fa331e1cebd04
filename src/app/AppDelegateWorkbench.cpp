// The workbench: where each place of the shell leads, the pages it hosts, its close check and
// the readiness checks it shows.
#include "app/AppDelegate.h"

#include "app/MeetingPagesWiring.h"
#include "app/VoiceStudioSurface.h"
#include "core/Settings.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "ui/TavoHooks.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupSnapshot.h"
#include "workbench/WorkbenchWindow.h"

namespace tavo {

GuidedWorkbenchRoute AppDelegate::routeOf(WorkbenchDestination destination) {
    using D = WorkbenchDestination;
    using S = GuidedWorkbenchSection;
    switch (destination) {
    case D::home: return {S::home, 0};
    case D::meetings: return {S::meetings, 0};
    case D::voiceStudio: return {S::voice, 0};
    case D::history: return {S::library, 0};
    case D::audioFile: return {S::library, 1};
    case D::personalization: return {S::personalization, 0};
    case D::dictionary: return {S::personalization, 5};
    case D::models: return {S::models, 0};
    case D::settings: return {S::settings, 0};
    case D::checkup: return {S::settings, 4};
    case D::footprints: return {S::settings, 5};
    case D::about: return {S::settings, 7};
    }
    return {};
}

GuidedWorkbenchWindowController& AppDelegate::workbench() {
    if (!workbench_) {
        workbench_ = std::make_unique<GuidedWorkbenchWindowController>();
        const QPointer<AppDelegate> self(this);
        workbench_->onRouteChange = [self](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
            return self ? self->surface(route) : std::nullopt;
        };
        workbench_->onCanClose = [self] { return !self || self->canCloseWorkbench(); };
        workbench_->setDictationState(controller_->state());
    }
    return *workbench_;
}

bool AppDelegate::openWorkbench(WorkbenchDestination destination) {
    const GuidedWorkbenchRoute route = routeOf(destination);
    openWorkbench(route.section, route.subpage);
    return true;
}

void AppDelegate::openWorkbench(GuidedWorkbenchSection section, int subpage) {
    GuidedWorkbenchWindowController& window = workbench();
    refreshCheckup();
    // The application shows as a regular one while the window is open.
    coordinator_.registerWindow(window.window());
    coordinator_.reconcileActivationPolicy();
    window.show(section, subpage);
}

std::optional<GuidedWorkbenchSurface> AppDelegate::surface(const GuidedWorkbenchRoute& route) {
    // Each page (home, dictation, library, personalization, models, settings, Checkup,
    // Footprints, support, about) adds its row here with its sizing; until then a route has no
    // surface and the window keeps the page it showed.
    using S = GuidedWorkbenchSection;
    using Sizing = GuidedWorkbenchSurfaceSizing;
    if (route.section == S::meetings)
        return GuidedWorkbenchSurface{MeetingPagesWiring::meetingSurface(meetingPage()), Sizing::scroll({900, 700})};
    if (route.section == S::library && route.subpage == 1) {
        return GuidedWorkbenchSurface{MeetingPagesWiring::fileTranscriptionSurface(fileTranscriptionPage()),
                                      Sizing::top({760, 720})};
    }
    if (route.section == S::voice) {
        const VoiceStudioSurface studio = makeVoiceStudioSurface(voiceStudio(), pendingVoicePrefill_);
        return GuidedWorkbenchSurface{studio.view, Sizing::scroll(QSizeF(studio.scrollSize))};
    }
    return std::nullopt;
}

bool AppDelegate::canCloseWorkbench() {
    if (meetingPage_ && meetingPage_->isRecording()) {
        if (meetingPage_->dialogs.alert) {
            meetingPage_->dialogs.alert(
                workbench_ ? workbench_->window() : nullptr, QStringLiteral("Tavo is still recording"),
                QStringLiteral("Stop and transcribe the meeting before closing Tavo."), {QStringLiteral("OK")});
        }
        return false;
    }
    if (voiceStudio_ && voiceStudio_->preventsWorkbenchClose()) {
        TavoHooks::inform(QStringLiteral("Tavo is still recording"),
                          QStringLiteral("Stop the voice recording before closing Tavo."));
        return false;
    }
    return true;
}

void AppDelegate::refreshCheckup() {
    TavoCheckupSnapshot snapshot;
    snapshot.microphoneAuthorized = microphoneAuthorizedSeen_;
    snapshot.inputResponding = microphoneAuthorizedSeen_ && checkupInputResponding_;
    snapshot.accessibilityAuthorized = accessibilityTrustedSeen_;
    snapshot.modelStatus = controller_->modelPreparationStatus();
    snapshot.shortcutVerified = UserDefaults::standard().boolValue(SettingsKey::checkupShortcutVerified);
    snapshot.firstDictationCompleted = UserDefaults::standard().boolValue(SettingsKey::checkupFirstDictationCompleted);
    workbench().setCheckupSnapshot(snapshot);
}

} // namespace tavo
