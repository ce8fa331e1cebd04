#pragma once

#include "core/TavoError.h"
#include "meetings/MeetingTranscript.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavo {

// What a page gets back from a transcription it asked for: the result or the error to show.
using FileTranscriptionResult = std::variant<QString, TavoError>;
using MeetingTranscriptionResult = std::variant<MeetingTranscript, TavoError>;
using FileTranscriptionHandler = std::function<void(FileTranscriptionResult)>;
using MeetingTranscriptionHandler = std::function<void(MeetingTranscriptionResult)>;

// A captured meeting as handed over for transcription: both tracks as recorded (16 kHz mono),
// its length and title, and whether it was private when it was handed over, so that a later
// attempt keeps it out of the history just the same. A meeting read back from the recovery
// folder's list carries no tracks until it is loaded.
struct CapturedMeeting {
    QUuid id = QUuid::createUuid();
    QDateTime handedOverAt; // when the capture ended and was handed over
    std::shared_ptr<const std::vector<float>> microphoneSamples;
    std::shared_ptr<const std::vector<float>> systemSamples;
    double duration = 0;
    QString title;
    bool wasPrivate = false;
    // Where the system audio ended before the capture was stopped; nothing when it ran to the end.
    std::optional<double> systemAudioStoppedAt;
    // Why it could not be kept on disk (a full or read-only disk): it then lives in memory only.
    std::optional<QString> notKept;
    // A kept track that could not be read back: it stands empty, and this names it and says why.
    std::optional<QString> lostTrack;
};

} // namespace tavo
