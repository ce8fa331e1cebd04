#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// What the meeting page recorded, as it hands it over for transcription: both tracks at 16 kHz
// mono 32-bit float, the length in seconds, and whether the system's audio could be captured
// (the page's own concern; the transcription does not use it). The tracks are shared and never
// change once captured, so the archive and the transcription read the samples the sources
// recorded without copying them (an hour is 230 MB a track); they are never null.
struct MeetingAudioCapture {
    using Track = std::shared_ptr<const std::vector<float>>;

    Track microphoneSamples = track();
    Track systemSamples = track();
    double duration = 0;
    bool systemAudioAvailable = false;
    // Why a source ended before the capture was stopped (the sound server restarted, the
    // output went away); its track then stops early. Absent when it ran to the end.
    std::optional<QString> systemAudioInterruption;
    std::optional<QString> microphoneInterruption;

    // Where in the meeting the system audio ended early: its track's length. Nothing when it
    // ran to the stop.
    std::optional<double> systemAudioStoppedAt() const {
        if (!systemAudioInterruption) return std::nullopt;
        return static_cast<double>(systemSamples->size()) / 16000;
    }

    // Takes over `samples` without copying them.
    static Track track(std::vector<float> samples = {}) {
        return std::make_shared<const std::vector<float>>(std::move(samples));
    }
};

} // namespace tavo
