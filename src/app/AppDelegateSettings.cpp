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
    settings.onAutomaticUpdatesChange = [self](bool on) {
        if (self) self->updates_->setAutomaticallyChecksForUpdates(on);
    };
    settings.onAutomaticDownloadsChange = [self](bool on) {
        if (self) self->updates_->setAutomaticallyDownloadsUpdates(on);
    };
    // The recorder takes the microphone from the settings at the start of every take; the
    // Checkup, which would restart its input monitor here, is not part of this build.
    settings.onMicrophoneChange = [](const QString&) {};
    settings.onOpenPersonalization = [self] {
        if (self) self->openWorkbench(WorkbenchDestination::personalization);
    };
    return settings;
}

QWidget* AppDelegate::dictationSettingsSurface() {
    SettingsWindowController& settings = settingsWindow();
    settings.updateModelPreparationStatus(controller_->modelPreparationStatus());
    return settings.workbenchPage(SettingsWindowController::dictation);
}

QWidget* AppDelegate::modelsSurface() {
    SettingsWindowController& settings = settingsWindow();
    settings.updateModelPreparationStatus(controller_->modelPreparationStatus());
    return settings.workbenchPage(SettingsWindowController::models);
}

QWidget* AppDelegate::settingsSurface(int subpage) {
    static constexpr int pages[] = {SettingsWindowController::general, SettingsWindowController::dictation,
                                    SettingsWindowController::intelligence, SettingsWindowController::privacy};
    SettingsWindowController& settings = settingsWindow();
    settings.updateModelPreparationStatus(controller_->modelPreparationStatus());
    return settings.workbenchPage(subpage >= 0 && subpage < 4 ? pages[subpage] : -1);
}

} // namespace tavo
