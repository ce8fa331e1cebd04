/*
 * Builds a meeting capture session from a microphone recorder and a system audio recorder, each
 * owning a capture made by the sound server.
 */
#include "diagnostics/SoundServerMeetingCapture.h"

#include "platform/SoundServer.h"

namespace tavo {

std::unique_ptr<MeetingCaptureSession> soundServerMeetingCapture() {
    return std::make_unique<MeetingCaptureSession>(
        std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
        std::make_unique<SystemAudioRecorder>(SoundServer::makeSystemAudioCapture()));
}

} // namespace tavo
