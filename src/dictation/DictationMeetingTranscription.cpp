// Transcription of a captured meeting for the meeting page, and the live draft while it is captured.
#include "dictation/DictationController.h"

#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "dictation/MeetingTrackChunks.h"
#include "meetings/MeetingBrief.h"
#include "platform/AudioFileLoader.h"
#include "processing/TranscriptPostProcessor.h"

namespace tavo {
namespace {

const QString busyMessage = QStringLiteral("Finish current dictations before processing the meeting.");
const QString notReadyMessage = QStringLiteral("The selected transcription model is not ready.");
const QString nothingToRetryMessage = QStringLiteral("There is no meeting recording to transcribe again.");
const QString microphoneSpeaker = QStringLiteral("You");
const QString systemSpeaker = QStringLiteral("Speaker 1");

} // namespace

struct DictationController::MeetingRun {
    std::shared_ptr<const CapturedMeeting> meeting;
    bool isPrivate = false;
    MeetingTranscriptionHandler done;
    QList<MeetingTranscriptSegment> microphoneSegments;
    QList<MeetingTranscriptSegment> systemSegments;
};

// One track on its way through the engine, a chunk at a time.
struct DictationController::MeetingTrackRun {
    std::shared_ptr<const std::vector<float>> samples;
    QString speaker;
    std::vector<MeetingTrackChunks::Chunk> chunks;
    std::size_t next = 0;
    QList<MeetingTranscriptSegment> segments;
    std::function<void(const MeetingTrackRun&, std::optional<TavoError>)> done;
};

void DictationController::transcribeMeeting(std::vector<float> microphoneSamples, std::vector<float> systemSamples,
                                            double duration, const QString& title, MeetingTranscriptionHandler done) {
    // Kept before anything can fail, so a refused or failed attempt never loses the recording.
    auto meeting = std::make_shared<CapturedMeeting>();
    meeting->microphoneSamples = std::make_shared<const std::vector<float>>(std::move(microphoneSamples));
    meeting->systemSamples = std::make_shared<const std::vector<float>>(std::move(systemSamples));
    meeting->duration = duration;
    meeting->title = title;
    meeting->wasPrivate =
        (meetingPrivacy_.isActive && meetingPrivacy_.wasPrivate) || PrivateSessionController::shared().isActive();
    untranscribedMeeting_ = meeting;
    runMeetingTranscription(std::move(meeting), std::move(done));
}

void DictationController::retryMeetingTranscription(MeetingTranscriptionHandler done) {
    if (!untranscribedMeeting_) {
        done(TavoError(nothingToRetryMessage));
        return;
    }
    runMeetingTranscription(untranscribedMeeting_, std::move(done));
}

void DictationController::runMeetingTranscription(std::shared_ptr<const CapturedMeeting> meeting,
                                                  MeetingTranscriptionHandler done) {
    if (!beginExclusiveTranscription()) {
        done(TavoError(busyMessage));
        return;
    }
    const bool privateNow = PrivateSessionController::shared().isActive();
    if (meetingPrivacy_.isActive && privateNow) meetingPrivacy_.wasPrivate = true;
    auto run = std::make_shared<MeetingRun>();
    run->isPrivate = meeting->wasPrivate || privateNow;
    run->meeting = std::move(meeting);
    run->done = std::move(done);

    // Only the microphone gets the soft-speech gain; the remote side is used as recorded.
    auto microphone = std::make_shared<const std::vector<float>>(
        parts_.prepareForFinalTranscription(*run->meeting->microphoneSamples));
    auto systemTrack = std::make_shared<MeetingTrackRun>();
    systemTrack->samples = run->meeting->systemSamples;
    systemTrack->speaker = systemSpeaker;
    systemTrack->done = [this, run](const MeetingTrackRun& track, std::optional<TavoError> error) {
        if (error) return endMeetingTranscription(run, *error);
        run->systemSegments = track.segments;
        meetingTracksDone(run);
    };
    auto microphoneTrack = std::make_shared<MeetingTrackRun>();
    microphoneTrack->samples = std::move(microphone);
    microphoneTrack->speaker = microphoneSpeaker;
    microphoneTrack->done = [this, run, systemTrack](const MeetingTrackRun& track, std::optional<TavoError> error) {
        if (error) return endMeetingTranscription(run, *error);
        run->microphoneSegments = track.segments;
        transcribeMeetingTrack(systemTrack);
    };
    transcribeMeetingTrack(microphoneTrack);
}

// Each call handles chunks until one needs the engine; the engine's answer calls it again.
void DictationController::transcribeMeetingTrack(std::shared_ptr<MeetingTrackRun> track) {
    if (track->next == 0 && track->chunks.empty()) track->chunks = MeetingTrackChunks::chunks(track->samples->size());
    while (track->next < track->chunks.size()) {
        const std::size_t index = track->next;
        const MeetingTrackChunks::Chunk chunk = track->chunks[index];
        if (state_ != DictationState::recording) {
            overlay_->show(QStringLiteral("Transcribing meeting · %1 · %2/%3")
                               .arg(track->speaker)
                               .arg(index + 1)
                               .arg(track->chunks.size()));
        }
        const std::span<const float> samples =
            std::span<const float>(*track->samples).subspan(chunk.begin, chunk.end - chunk.begin);
        if (MeetingTrackChunks::isSilent(samples)) {
            ++track->next;
            continue;
        }
        const bool started =
            transcribeOffMain(track->samples, chunk.begin, chunk.end, [this, track, chunk](const QString& raw) {
                const QString text = TranscriptPostProcessor::process(raw, std::nullopt);
                if (!text.isEmpty()) {
                    const double rate = AudioFileLoader::sampleRate;
                    track->segments += MeetingTranscriptSegment::sentenceSegments(
                        double(chunk.begin) / rate, double(chunk.end) / rate, track->speaker, text);
                }
                ++track->next;
                transcribeMeetingTrack(track);
            });
        if (!started) track->done(*track, TavoError(notReadyMessage));
        return;
    }
    track->done(*track, std::nullopt);
}

void DictationController::meetingTracksDone(const std::shared_ptr<MeetingRun>& run) {
    MeetingTranscript transcript;
    transcript.title = run->meeting->title;
    transcript.createdAt = parts_.clock->now();
    transcript.duration = run->meeting->duration;
    transcript.segments =
        MeetingTranscript::deduplicatingSourceOverlap(run->microphoneSegments + run->systemSegments, microphoneSpeaker);
    transcript.actionItems = MeetingBrief::actionItems(transcript.segments);
    if (!run->isPrivate && Settings::saveTranscriptionHistory()) {
        const QString text = transcript.plainText();
        if (!text.isEmpty()) {
            parts_.records->addTranscriptionToHistory(TranscriptionSource::meeting, text, transcript.duration,
                                                      displayName(Settings::transcriptionModel()), transcript.title);
        }
    }
    if (untranscribedMeeting_ == run->meeting) untranscribedMeeting_.reset();
    endMeetingTranscription(run, std::move(transcript));
}

// The meeting's privacy flag is left to the end of its capture: it stays sticky while the
// capture is still counted as running.
void DictationController::endMeetingTranscription(const std::shared_ptr<MeetingRun>& run,
                                                  MeetingTranscriptionResult result) {
    endExclusiveTranscription();
    overlay_->hide();
    run->done(std::move(result));
}

std::optional<MeetingLiveTranscription>
DictationController::makeMeetingLiveTranscription(std::function<void(const QString&)> onUpdate) {
    if (!engine_) return std::nullopt;
    return engine_->makeMeetingLiveTranscription(std::move(onUpdate));
}

} // namespace tavo
