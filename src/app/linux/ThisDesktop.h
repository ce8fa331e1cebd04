#pragma once

#include "desktop/DesktopServices.h"
#include "dictation/DictationControllerParts.h"
#include "meetings/capture/MeetingCaptureSession.h"
#include "platform/FileManager.h"

#include <QString>

#include <memory>

namespace tavo {

class CorrectionLearningObserver;
class SecondOpinionStatus;

// The services the application builds for the desktop it runs on, from the Linux
// implementations (X11, AT-SPI, PulseAudio, canberra). The libraries below the application know
// the interfaces only; integration tests and benchmarks that need the real desktop build their
// parts here too.
namespace ThisDesktop {

// The X11 session and the accessibility bus this process runs on. Logs, once, why desktop
// integration cannot work here, when it cannot.
std::unique_ptr<DesktopServices> desktopServices();

// The desktop clipboard's plain text now (empty when it offers none). Main thread only; it
// needs no services, so it may outlive any of them.
QString clipboardText();

// The dictation controller's real parts: the sound server's microphone and output, the event
// sounds, the floating overlay, the selected model's engine, insertion into the focused field
// through `services` and the user's shared stores. `observer` (may be null) learns from the
// user's edits of pasted text. Both must outlive the controller. Needs the application object.
DictationControllerParts dictationParts(DesktopServices& services, CorrectionLearningObserver* observer,
                                        std::shared_ptr<SecondOpinionStatus> secondOpinion = nullptr);

// The desktop's file manager, for showing a file Tavo wrote.
std::unique_ptr<FileManager> fileManager();

// A meeting's capture of the default microphone and the default output's monitor.
std::unique_ptr<MeetingCaptureSession> meetingCapture();

} // namespace ThisDesktop
} // namespace tavo
