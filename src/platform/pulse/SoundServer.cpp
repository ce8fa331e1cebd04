/*
 * Binds the platform's audio factories to their PulseAudio classes and answers two questions of
 * its own: whether there is a microphone to record from, and whether an earlier run left an output
 * muted. Each of these two opens a connection that lasts for that one call, so no state is shared
 * between calls.
 */
#include "platform/SoundServer.h"

#include "platform/pulse/PulseAudioCapture.h"
#include "platform/pulse/PulseAudioInputDevices.h"
#include "platform/pulse/PulseAudioPlayer.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseQueries.h"
#include "platform/pulse/PulseSystemAudioCapture.h"
#include "platform/pulse/PulseSystemOutputSilencer.h"

#include <QFile>

#include <algorithm>

namespace tavo::SoundServer {

std::unique_ptr<AudioCapture> makeCapture() { return std::make_unique<pulse::PulseAudioCapture>(); }

std::unique_ptr<AudioCapture> makeMeterCapture() {
    return std::make_unique<pulse::PulseAudioCapture>(std::chrono::milliseconds(100));
}

std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture() {
    return std::make_unique<pulse::PulseSystemAudioCapture>();
}

std::unique_ptr<AudioInputDevices> makeInputDevices() { return std::make_unique<pulse::PulseAudioInputDevices>(); }

std::unique_ptr<SystemOutputSilencer> makeOutputSilencer() {
    return std::make_unique<pulse::PulseSystemOutputSilencer>();
}

std::unique_ptr<AudioPlayer> makePlayer(std::vector<float> samples, int sampleRate) {
    return std::make_unique<pulse::PulseAudioPlayer>(std::move(samples), sampleRate);
}

// No answer counts as no here; callers that must tell the two apart use
// microphoneAuthorizedIfAnswering().
bool microphoneAuthorized() { return microphoneAuthorizedIfAnswering().value_or(false); }

std::optional<bool> microphoneAuthorizedIfAnswering() {
    pulse::PulseConnection connection;
    switch (connection.reach()) {
    case pulse::PulseConnection::Reach::ready: break;
    // A refusal is a definite answer, unlike the two cases below, which leave the question open.
    case pulse::PulseConnection::Reach::refused: return false;
    case pulse::PulseConnection::Reach::notAnswering:
    case pulse::PulseConnection::Reach::cancelled: return std::nullopt;
    }
    const auto sources = pulse::listSources(connection);
    if (!sources) {
        // Still connected: the server stopped answering after it took the connection (the list
        // ran into the deadline), which says nothing of its microphones. Gone: it offers none.
        pulse::PulseConnection::Lock lock(connection);
        if (connection.isReady()) return std::nullopt;
        return false;
    }
    // Monitor sources carry what an output plays, so they do not count: a list with nothing but
    // monitors, or an empty one, gives false.
    return std::any_of(sources->begin(), sources->end(), [](const auto& s) { return !s.isMonitor; });
}

void restoreOutputSilencedByEarlierRun() {
    const QString note = pulse::SilencedOutputNote::defaultPath();
    if (!QFile::exists(note)) return; // the usual case: no need to reach the server at all
    pulse::PulseConnection connection;
    // The note is untouched on this path, so a later call or the next silence() can still act on
    // it.
    if (!connection.connect()) return;
    pulse::PulseSystemOutputSilencer::restoreNoted(connection, note);
}

} // namespace tavo::SoundServer
