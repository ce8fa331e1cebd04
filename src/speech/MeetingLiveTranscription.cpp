/*
 * Pairs a fresh sample feed with a session that reads it, or gives nothing without a model.
 */
#include "speech/MeetingLiveTranscription.h"

#include "speech/ParakeetTranscriber.h"

namespace tavo {

std::optional<MeetingLiveTranscription> MeetingLiveTranscription::start(const ParakeetTranscriber* loaded,
                                                                        ParakeetLiveSession::UpdateHandler onUpdate) {
    if (!loaded) return std::nullopt;
    MeetingLiveTranscription live{std::make_shared<AudioSampleFeed>(),
                                  std::make_shared<ParakeetLiveSession>(*loaded, draftWindow)};
    // The session takes its stream before the caller gets the feed, so no caller can append ahead
    // of it.
    live.session->start(live.feed->stream(), std::move(onUpdate));
    return live;
}

} // namespace tavo
