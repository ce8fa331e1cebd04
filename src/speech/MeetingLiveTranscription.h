#pragma once

#include "speech/AudioSampleFeed.h"
#include "speech/ParakeetLiveSession.h"

#include <memory>
#include <optional>

namespace tavo {

class ParakeetTranscriber;

// The live transcript of a meeting: the capture appends to `feed`, and `session`
// re-transcribes it for the meeting page.
struct MeetingLiveTranscription {
    std::shared_ptr<AudioSampleFeed> feed;
    std::shared_ptr<ParakeetLiveSession> session;

    // Each pass re-reads at most about this much of the meeting (30 s at 16 kHz).
    static constexpr std::size_t draftWindow = 480000;

    // A new feed with a session over the loaded models, already started with `onUpdate`;
    // nothing when no Parakeet model is loaded.
    static std::optional<MeetingLiveTranscription> start(const ParakeetTranscriber* loaded,
                                                         ParakeetLiveSession::UpdateHandler onUpdate);
};

} // namespace tavo
