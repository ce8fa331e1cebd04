/*
 * Words a failed capture start for the user: a TavoError brings its own message, while the capture
 * cases put a fixed sentence before the stored detail or, for missing permission, stand alone.
 */
#include "meetings/MeetingCaptureStartError.h"

namespace tavo {

QString MeetingCaptureStartError::description() const {
    switch (kind_) {
    case Kind::systemAudioUnavailable: return QStringLiteral("Tavo could not start system-audio capture. ") + detail_;
    case Kind::microphoneUnavailable: return QStringLiteral("Tavo could not start microphone capture. ") + detail_;
    case Kind::systemAudioPermissionRequired:
        return QStringLiteral("Tavo needs Screen & System Audio Recording access to capture other people in Zoom, "
                              "Google Meet, and similar apps.");
    }
    return {};
}

QString describe(const MeetingCaptureStartFailure& failure) {
    if (const auto* error = std::get_if<TavoError>(&failure)) return error->message();
    // Past the test above, this is the only other alternative.
    return std::get<MeetingCaptureStartError>(failure).description();
}

} // namespace tavo
