#pragma once

#include "core/TavoError.h"

#include <QString>

#include <variant>

namespace tavo {

// Why a meeting capture did not start, worded for the user. The detail is the underlying
// error's own sentence.
class MeetingCaptureStartError {
public:
    enum class Kind { systemAudioUnavailable, microphoneUnavailable, systemAudioPermissionRequired };

    static MeetingCaptureStartError systemAudioUnavailable(QString detail) {
        return {Kind::systemAudioUnavailable, std::move(detail)};
    }
    static MeetingCaptureStartError microphoneUnavailable(QString detail) {
        return {Kind::microphoneUnavailable, std::move(detail)};
    }
    // Kept for completeness: recording the desktop's output needs no permission on Linux, so
    // nothing raises it there.
    static MeetingCaptureStartError systemAudioPermissionRequired() {
        return {Kind::systemAudioPermissionRequired, {}};
    }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    // The system-audio cases, for which the start-failure alert offers the sound settings.
    bool concernsSystemAudio() const { return kind_ != Kind::microphoneUnavailable; }
    QString description() const;

    friend bool operator==(const MeetingCaptureStartError&, const MeetingCaptureStartError&) = default;

private:
    MeetingCaptureStartError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};

// A start refused outright (a capture is already running) or one of the cases above.
using MeetingCaptureStartFailure = std::variant<TavoError, MeetingCaptureStartError>;

QString describe(const MeetingCaptureStartFailure& failure);

} // namespace tavo
