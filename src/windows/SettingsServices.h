#pragma once

#include "core/Installation.h"
#include "core/TranscriptionModel.h"
#include "platform/AudioInputDeviceDescriptor.h"
#include "speech/PublishedModelFile.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

// What the Settings pages need of the desktop beyond the settings themselves. The application
// supplies the real services; checks and previews supply stand-ins. An empty function means
// the service is missing: its control shows the safe state and does nothing.
struct SettingsServices {
    // Whether the session starts Tavo at login (the login entry is enabled).
    std::function<bool()> launchAtLoginEnabled;
    // Turns launch at login on or off off the window's thread, in the order asked; `done` hears on
    // the main thread the reason of a failure, or nothing once it was made.
    using LoginChanged = std::function<void(const std::optional<QString>& failure)>;
    std::function<void(bool on, LoginChanged done)> setLaunchAtLogin;
    // The microphones present now, sorted by name. It may wait on the sound server, so it runs
    // on a background queue, never on the main thread.
    std::function<std::vector<AudioInputDeviceDescriptor>()> listMicrophones;
    // Plays the dictation start sound of the style stored at that moment.
    std::function<void()> playStartSound;
    // Whether the speech recogniser has a Parakeet model's files in its folder.
    std::function<bool(TranscriptionModelID)> parakeetModelPresent;
    // Whether this build looks at a release feed for newer versions. Without one there is nothing
    // to check or download here: its updates come as `installation` says.
    bool hasReleaseFeed = false;
    Installation installation = Installation::builtFromSource;
    // The published file of a model: its place in the models folder, size and SHA-256. Empty:
    // the catalogue's.
    std::function<PublishedModelFile(TranscriptionModelID)> publishedFile;
    // Why the background second opinion cannot run now (its Whisper model would not load);
    // nothing while it can. Changes are posted as Notification::secondOpinionDidChange.
    std::function<std::optional<QString>()> secondOpinionProblem;
};

} // namespace tavo
