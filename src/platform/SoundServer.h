#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioInputDevice.h"
#include "platform/AudioPlayer.h"
#include "platform/SystemAudioCapture.h"
#include "platform/SystemOutputSilencer.h"

#include <memory>
#include <optional>
#include <vector>

// The desktop's sound server (PulseAudio, or PipeWire's PulseAudio server). Each call makes its
// own short connection, so a server that restarts between calls is simply found again.
namespace tavo::SoundServer {

std::unique_ptr<AudioCapture> makeCapture();
// The same in blocks of about a tenth of a second, for a level meter that is all that listens:
// the sound server and Tavo then wake a few times a second instead of fifty.
std::unique_ptr<AudioCapture> makeMeterCapture();
// Records the default output's monitor: what the computer plays.
std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture();
std::unique_ptr<AudioInputDevices> makeInputDevices();
// A silencer of the default output that notes what it changed in the runtime folder.
std::unique_ptr<SystemOutputSilencer> makeOutputSilencer();

// A player of `samples` (mono float at `sampleRate`) on the default output. It reaches the
// server only when it first plays.
std::unique_ptr<AudioPlayer> makePlayer(std::vector<float> samples, int sampleRate);

// Microphone access on Linux needs no permission prompt: it is "authorised" when the server
// answers and offers at least one microphone (a source that is not an output's monitor).
bool microphoneAuthorized();
// As microphoneAuthorized(), but nothing when the server took the question and did not answer
// in time (stopped, hung): such a server has said nothing about its microphones, and the next
// recording will find out for itself. A server that is absent or refuses is false.
std::optional<bool> microphoneAuthorizedIfAnswering();

// Puts back an output that an earlier run of Tavo silenced and could not restore because it
// ended abruptly. Called once at launch; does nothing when there is nothing to put back.
void restoreOutputSilencedByEarlierRun();

} // namespace tavo::SoundServer
