// The Settings pages as the application uses them: one controller for the run, its six
// callbacks, and the views it hands to the workbench.
#include "app/AppDelegate.h"

#include "core/Settings.h"
#include "windows/SettingsWindowController.h"

#include <QPointer>

namespace tavo {

SettingsWindowController& AppDelegate::settingsWindow() {
    if (settingsWindow_) return *settingsWindow_;
    settingsWindow_ = std::make_unique<SettingsWindowController>(settingsServices_);
    SettingsWindowController& settings = *settingsWindow_;
    const QPointer<AppDelegate> self(this);
    settings.onSettingsChange = [self](const DictationShortcut& shortcut, ActivationMode mode) {
        if (!self) return;
        self->hotkeys_.setDictationShortcut(shortcut);
        self->hotkeys_.setActivationMode(mode);
        // A new shortcut has not been tried yet.
        Settings::setBool(SettingsKey::checkupShortcutVerified, false);
        self->render(self->controller_->state());
    };
    settings.onModelChange = [self](TranscriptionModelID model) {
        // Refused (with an overlay message) while dictations are recorded or pending.
        if (self) self->controller_->changeModel(model);
    };
    settings.onModelDownloadCancel = [self] {
        if (self) self->controller_->cancelModelDownload();
    };
    settings.onAutomaticUpdatesChange = [self](bool on) {
        if (self) self->updates_->setAutomaticallyChecksForUpdates(on);
    };
    settings.onAutomaticDownloadsChange = [self](bool on) {
        if (self) self->updates_->setAutomaticallyDownloadsUpdates(on);
    };
    // The recorder takes the microphone from the settings at the start of every take; a Checkup
    // on screen goes over to the new one at once, so its meter never shows the old microphone.
    settings.onMicrophoneChange = [self](const QString&) {
        if (!self || !self->isCheckupVisible()) return;
        self->checkupInputResponding_ = false;
        self->refreshCheckup(true);
    };
    settings.onOpenPersonalization = [self] {
        if (self) self->openWorkbench(GuidedWorkbenchPage::learning);
    };
    return settings;
}

std::optional<GuidedWorkbenchSurface> AppDelegate::settingsSurface(const GuidedWorkbenchRoute& route) {
    using P = SettingsWindowController::Page;
    std::optional<int> page;
    switch (route.page()) {
    case GuidedWorkbenchPage::dictationSettings:
    case GuidedWorkbenchPage::settingsDictation: page = P::dictation; break;
    case GuidedWorkbenchPage::models: page = P::models; break;
    case GuidedWorkbenchPage::general: page = P::general; break;
    case GuidedWorkbenchPage::intelligence: page = P::intelligence; break;
    case GuidedWorkbenchPage::privacy: page = P::privacy; break;
    default: break;
    }
    if (!page) return std::nullopt;
    SettingsWindowController& settings = settingsWindow();
    settings.updateModelPreparationStatus(controller_->modelPreparationStatus());
    return GuidedWorkbenchSurface{settings.workbenchPage(*page), GuidedWorkbenchSurfaceSizing::fill()};
}

} // namespace tavo
