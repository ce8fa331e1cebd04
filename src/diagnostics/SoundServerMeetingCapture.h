#pragma once

#include "meetings/capture/MeetingCaptureSession.h"

#include <memory>

namespace tavo {

// A meeting's capture of the sound server's default microphone and output monitor, for the
// previews and checks that show the Meeting page as the application does.
std::unique_ptr<MeetingCaptureSession> soundServerMeetingCapture();

} // namespace tavo
