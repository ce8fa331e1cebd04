#pragma once

#include "core/SerialQueue.h"
#include "meetings/MeetingRecordingCopy.h"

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
    // The copy of both tracks written while they were recorded, when one was kept.
    std::shared_ptr<MeetingRecordingCopy> recordingCopy;

    // Where in the meeting the system audio ended early: its track's length. Nothing when it
    // ran to the stop.
    std::optional<double> systemAudioStoppedAt() const {
        if (!systemAudioInterruption) return std::nullopt;
        return static_cast<double>(systemSamples->size()) / 16000;
    }

    // Takes over `samples` without copying them. Whoever lets go of a long track last, the
    // memory goes back on `releases`, a queue of the track's maker (returning hundreds of
    // megabytes takes the system a tenth of a second, too long for the GUI thread); once that
    // queue is gone, on the thread that let go.
    static Track track(std::vector<float> samples = {}, std::weak_ptr<SerialQueue> releases = {}) {
        auto owned = std::make_unique<std::vector<float>>(std::move(samples));
        return Track(owned.release(), [releases = std::move(releases)](const std::vector<float>* gone) {
            std::shared_ptr<const std::vector<float>> memory(gone);
            if (memory->size() < longTrack) return;
            if (const std::shared_ptr<SerialQueue> queue = releases.lock())
                queue->async([memory = std::move(memory)]() mutable { memory.reset(); });
        });
    }
    // The queue a maker of tracks owns for their release.
    static std::shared_ptr<SerialQueue> makeReleaseQueue() {
        return std::make_shared<SerialQueue>(QStringLiteral("tavo.meeting-release"), SerialQueue::Priority::background);
    }
    // A minute of audio.
    static constexpr std::size_t longTrack = 16000 * 60;
};

} // namespace tavo
