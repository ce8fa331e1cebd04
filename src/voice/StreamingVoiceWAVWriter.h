#pragma once

#include "core/FloatWavWriter.h"
#include "voice/VoiceSectionJoiner.h"

#include <QString>

#include <cstdint>
#include <span>

namespace tavo {

// Writes generated speech into one mono float WAV file while it is still being generated,
// with the joiner that smooths the seams between sections. cancel() deletes the file; a
// writer that is finished (or destroyed unfinished and uncancelled) completes its header.
class StreamingVoiceWAVWriter {
public:
    // Replaces any file at `path`; throws TavoError when the file cannot be created.
    StreamingVoiceWAVWriter(QString path, int sampleRate);
    ~StreamingVoiceWAVWriter();
    StreamingVoiceWAVWriter(const StreamingVoiceWAVWriter&) = delete;
    StreamingVoiceWAVWriter& operator=(const StreamingVoiceWAVWriter&) = delete;

    // Appends samples; nothing once finished or cancelled. Throws TavoError when writing fails.
    void write(std::span<const float> samples);
    // No more samples: completes the header. Throws TavoError when that fails.
    void finish();
    // Stops writing and deletes the file (a file already gone is fine).
    void cancel();

    VoiceSectionJoiner& sectionJoiner() { return joiner_; }
    std::int64_t framesWritten() const { return framesWritten_; }
    bool isFinished() const { return isFinished_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    FloatWavWriter file_;
    VoiceSectionJoiner joiner_;
    std::int64_t framesWritten_ = 0;
    bool isFinished_ = false;
};

} // namespace tavo
