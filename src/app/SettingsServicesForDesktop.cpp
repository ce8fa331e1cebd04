/*
 * Fills the SettingsServices record with callbacks for this desktop, and can run the Settings
 * window on its own as a preview built on that same record. The callbacks look things up when they
 * are called, whereas the release-feed flag and the installation are read once, while the record
 * is filled. Objects that must last between calls are held by shared pointers inside the
 * callbacks.
 */
#include "app/SettingsServicesForDesktop.h"

#include "app/LaunchAtLoginController.h"
#include "app/UpdateController.h"
#include "core/Settings.h"
#include "dictation/DictationSoundPlayer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "platform/pulse/PulseAudioInputDevices.h"
#include "speech/GgmlParakeetEngine.h"
#include "speech/ParakeetTranscriber.h"
#include "ui/DarkAppearance.h"
#include "windows/SettingsWindowController.h"

#include <QApplication>
#include <QRegularExpression>

#include <memory>

namespace tavo {

SettingsServices settingsServicesForThisDesktop() {
    SettingsServices services;
    services.launchAtLoginEnabled = [] {
        return LaunchAtLoginController::status() == LaunchAtLoginController::Status::enabled;
    };
    // std::function needs a copyable callable, hence the shared pointer: copies of this callback
    // all work on one Changes object, which lives as long as the last of them.
    services.setLaunchAtLogin =
        [changes = std::make_shared<LaunchAtLoginController::Changes>()](bool on, SettingsServices::LoginChanged done) {
            changes->setEnabled(on, std::move(done));
        };
    // A new device object is made for each call, so no listing is kept here between calls.
    services.listMicrophones = [] { return pulse::PulseAudioInputDevices().available(); };
    // The preview has a player of its own, apart from the one that sounds during dictation.
    services.playStartSound = [player = std::make_shared<DictationSoundPlayer>(
                                   std::make_shared<CanberraSoundPlayer>())] { player->playStart(); };
    // The engine is created once, here, and then reused for the check of whichever model is asked
    // about.
    services.parakeetModelPresent =
        [engine = std::shared_ptr<ParakeetEngine>(GgmlParakeetEngine::forCatalogue())](TranscriptionModelID model) {
            return ParakeetTranscriber::isInstalled(model, *engine);
        };
    services.hasReleaseFeed = !UpdateController::buildFeed().isEmpty();
    services.installation = Installations::current();
    return services;
}

std::optional<int> previewSettingsPage(const QStringList& arguments) {
    // Index 0 is the program and 1 the option itself, so a page needs at least three arguments.
    if (arguments.size() < 3) return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString& text = arguments.at(2);
    if (!integer.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int page = text.toInt(&ok, 10);
    // The pattern has already refused text such as "2.0" or "3a", so ok is false here only when
    // the number does not fit an int, as with 99999999999.
    return ok ? std::optional<int>(page) : std::nullopt;
}

int runPreviewSettings(const QStringList& arguments) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return 1;
    Appearance::applyDark(*application);
    SettingsWindowController settings(settingsServicesForThisDesktop());
    // No model is prepared in a preview: a card's button only stores the choice.
    settings.onModelChange = [&settings](TranscriptionModelID model) {
        // The choice is stored before the refresh, so that the window can pick up the new value.
        Settings::setTranscriptionModel(model);
        settings.refresh();
    };
    settings.show(previewSettingsPage(arguments));
    return QApplication::exec();
}

} // namespace tavo
