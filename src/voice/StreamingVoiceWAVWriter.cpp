/*
 * Feeds samples to a WAV file as they arrive and turns the file's failures into TavoError. One
 * flag marks both a finished and a cancelled writer, and it stops later writes and keeps the
 * destructor from completing the header.
 */
#include "voice/StreamingVoiceWAVWriter.h"

#include "core/TavoError.h"

#include <QFile>

namespace tavo {

// The joiner is built before the body can reject the rate, so it gets 1 in place of a rate that is
// zero or negative.
StreamingVoiceWAVWriter::StreamingVoiceWAVWriter(QString path, int sampleRate)
    : path_(std::move(path)), joiner_(sampleRate > 0 ? sampleRate : 1) {
    if (sampleRate <= 0) throw TavoError(QStringLiteral("Tavo could not prepare the generated audio file."));
    QFile::remove(path_);
    if (!file_.open(path_, sampleRate)) {
        // The reason is read before discard() can disturb it.
        const QString reason = file_.errorString();
        file_.discard();
        throw TavoError(QStringLiteral("Tavo could not create %1: %2.").arg(path_, reason));
    }
}

StreamingVoiceWAVWriter::~StreamingVoiceWAVWriter() {
    // A failure is ignored here, as a destructor must not throw; call finish() to hear of it.
    if (!isFinished_) file_.finish();
}

void StreamingVoiceWAVWriter::write(std::span<const float> samples) {
    if (isFinished_ || samples.empty()) return;
    if (!file_.append(samples))
        throw TavoError(QStringLiteral("Tavo could not write %1: %2.").arg(path_, file_.errorString()));
    // Counts only samples that were accepted; with one channel, a sample is a frame.
    framesWritten_ += static_cast<std::int64_t>(samples.size());
}

void StreamingVoiceWAVWriter::finish() {
    if (isFinished_) return;
    // Set before the attempt, so a failed finish is not repeated by the destructor.
    isFinished_ = true;
    if (!file_.finish())
        throw TavoError(QStringLiteral("Tavo could not write %1: %2.").arg(path_, file_.errorString()));
}

void StreamingVoiceWAVWriter::cancel() {
    isFinished_ = true;
    file_.discard();
}

} // namespace tavo
