// Transcription of a captured meeting for the meeting page, and the live draft while it is captured.
#include "dictation/DictationController.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "dictation/MeetingTrackChunks.h"
#include "meetings/MeetingAudioCapture.h"
#include "meetings/MeetingBrief.h"
#include "platform/AudioFileLoader.h"
#include "processing/TranscriptPostProcessor.h"

#include <algorithm>

namespace tavo {
namespace {

const QString busyMessage = QStringLiteral("Finish current dictations before processing the meeting.");
const QString notReadyMessage = QStringLiteral("The selected transcription model is not ready.");
const QString nothingToRetryMessage = QStringLiteral("There is no meeting recording to transcribe again.");
const QString stoppedMessage = QStringLiteral("The transcription was stopped because Tavo is quitting.");
const QString microphoneSpeaker = QStringLiteral("You");
const QString systemSpeaker = QStringLiteral("Speaker 1");

} // namespace

struct DictationController::MeetingRun {
    std::shared_ptr<const CapturedMeeting> meeting;
    bool isPrivate = false;
    MeetingTranscriptionHandler done;
    QList<MeetingTranscriptSegment> microphoneSegments;
    QList<MeetingTranscriptSegment> systemSegments;
    // Chunks the engine was asked about, those it failed on, and its last error.
    int heard = 0;
    int failed = 0;
    QString lastFailure;
};

// One track on its way through the engine, a chunk at a time.
struct DictationController::MeetingTrackRun {
    std::shared_ptr<const std::vector<float>> samples;
    QString speaker;
    std::vector<MeetingTrackChunks::Chunk> chunks;
    std::size_t next = 0;
    QList<MeetingTranscriptSegment> segments;
    std::shared_ptr<MeetingRun> run;
    std::function<void(const MeetingTrackRun&, std::optional<TavoError>)> done;
};

void DictationController::transcribeMeeting(std::shared_ptr<const std::vector<float>> microphoneSamples,
                                            std::shared_ptr<const std::vector<float>> systemSamples, double duration,
                                            const QString& title, std::optional<double> systemAudioStoppedAt,
                                            MeetingTranscriptionHandler done,
                                            std::shared_ptr<MeetingRecordingCopy> copy) {
    // Kept before anything can fail, so a refused or failed attempt never loses the recording.
    auto meeting = std::make_shared<CapturedMeeting>();
    // Written while it was recorded: the meeting is that copy's, under its id.
    std::shared_ptr<MeetingRecoveryRecording> recording = takeRecordingCopy(copy);
    if (recording) meeting->id = recording->id();
    meeting->handedOverAt = parts_.clock->now();
    const auto orEmpty = [](std::shared_ptr<const std::vector<float>> track) {
        return track ? std::move(track) : std::make_shared<const std::vector<float>>();
    };
    meeting->microphoneSamples = orEmpty(std::move(microphoneSamples));
    meeting->systemSamples = orEmpty(std::move(systemSamples));
    meeting->duration = duration;
    meeting->title = title;
    meeting->systemAudioStoppedAt = systemAudioStoppedAt;
    const bool privateNow = PrivateSessionController::shared().isActive();
    meeting->wasPrivate = (meetingPrivacy_.isActive && meetingPrivacy_.wasPrivate) || privateNow;
    pendingMeetings_.push_back(meeting);
    if (!beginExclusiveTranscription()) {
        pendingMeetingsChanged();
        keepOnDisk(meeting, {}, std::move(recording));
        done(TavoError(busyMessage));
        return;
    }
    meetingBeingTranscribed_ = meeting->id;
    pendingMeetingsChanged();
    // On disk before the engine sees it: a crash, "Quit Tavo" or a logout during a long
    // transcription must not cost the recording.
    keepOnDisk(
        meeting,
        [this, meeting, privateNow, done = std::move(done)]() mutable {
            startMeetingRun(std::move(meeting), privateNow, std::move(done));
        },
        std::move(recording));
}

std::shared_ptr<MeetingRecordingCopy>
DictationController::beginMeetingRecordingCopy(const QString& title, std::function<void(const QString&)> failed) {
    if (!parts_.meetingRecovery) return nullptr;
    CapturedMeeting meeting;
    meeting.title = title;
    meeting.handedOverAt = parts_.clock->now();
    meeting.wasPrivate =
        (meetingPrivacy_.isActive && meetingPrivacy_.wasPrivate) || PrivateSessionController::shared().isActive();
    const QPointer<DictationController> self(this);
    auto recording = parts_.meetingRecovery->beginRecording(meeting, [self, failed](const QString& reason) {
        if (self && failed) postToMain(self.data(), [failed, reason] { failed(reason); });
    });
    recordingCopies_.push_back(recording);
    return recording;
}

std::shared_ptr<MeetingRecoveryRecording>
DictationController::takeRecordingCopy(const std::shared_ptr<MeetingRecordingCopy>& copy) {
    if (!copy) return nullptr;
    const auto found = std::find_if(recordingCopies_.begin(), recordingCopies_.end(), [&](const auto& recording) {
        return static_cast<MeetingRecordingCopy*>(recording.get()) == copy.get();
    });
    if (found == recordingCopies_.end()) return nullptr;
    std::shared_ptr<MeetingRecoveryRecording> recording = std::move(*found);
    recordingCopies_.erase(found);
    return recording;
}

void DictationController::dropMeetingRecordingCopy(const std::shared_ptr<MeetingRecordingCopy>& copy) {
    std::shared_ptr<MeetingRecoveryRecording> recording = takeRecordingCopy(copy);
    if (!recording) return;
    // Removing the folder waits for its writing thread: never on the main thread.
    recoveryQueue().async([recording = std::move(recording)] { recording->discard(); });
}

std::shared_ptr<const CapturedMeeting>* DictationController::pendingMeeting(const QUuid& id) {
    const auto found = std::find_if(pendingMeetings_.begin(), pendingMeetings_.end(),
                                    [&](const auto& meeting) { return meeting->id == id; });
    return found != pendingMeetings_.end() ? &*found : nullptr;
}

SerialQueue& DictationController::recoveryQueue() {
    if (!meetingRecovery_) meetingRecovery_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.meeting-recovery"));
    return *meetingRecovery_;
}

const std::shared_ptr<SerialQueue>& DictationController::trackReleases() {
    if (!trackReleases_) trackReleases_ = MeetingAudioCapture::makeReleaseQueue();
    return trackReleases_;
}

void DictationController::pendingMeetingsChanged() {
    if (onPendingMeetingsChange) onPendingMeetingsChange();
}

// Writes the meeting to the recovery folder off the main thread (completing the copy written
// while it was recorded, when there is one), then runs `then` on the main thread whether or not
// that worked: a full disk must not also cost the transcription. A meeting that could not be
// kept says why, and lives in memory.
void DictationController::keepOnDisk(const std::shared_ptr<const CapturedMeeting>& meeting, std::function<void()> then,
                                     std::shared_ptr<MeetingRecoveryRecording> recording) {
    if (!parts_.meetingRecovery) {
        if (then) then();
        return;
    }
    recoveryQueue().async([this, store = parts_.meetingRecovery.get(), meeting, then = std::move(then),
                           recording = std::move(recording)] {
        std::optional<QString> error = recording ? recording->finish(*meeting) : std::nullopt;
        // A copy that failed while recording may still be written whole (the disk was freed).
        if (!recording || error) error = store->save(*meeting);
        if (error) {
            Log::error(QStringLiteral("Meetings"), QStringLiteral("Could not keep the meeting on disk: ") + *error);
            store->remove(meeting->id);
        }
        postToMain(this, [this, id = meeting->id, error, then] {
            if (error) {
                if (auto* pending = pendingMeeting(id)) {
                    auto marked = std::make_shared<CapturedMeeting>(**pending);
                    marked->notKept = *error;
                    *pending = std::move(marked);
                    pendingMeetingsChanged();
                }
            }
            if (then) then();
        });
    });
}

void DictationController::forgetPendingMeeting(const QUuid& id) {
    const auto before = pendingMeetings_.size();
    std::erase_if(pendingMeetings_, [&](const auto& meeting) { return meeting->id == id; });
    // Queued behind the meeting's own write, so the folder never outlives its removal.
    if (parts_.meetingRecovery) {
        recoveryQueue().async([store = parts_.meetingRecovery.get(), id] {
            if (!store->remove(id))
                Log::error(QStringLiteral("Meetings"), QStringLiteral("Could not delete a kept meeting recording."));
        });
    }
    if (pendingMeetings_.size() != before) pendingMeetingsChanged();
}

void DictationController::discardPendingMeeting(const QUuid& id) { forgetPendingMeeting(id); }

void DictationController::retryMeetingTranscription(const QUuid& id, MeetingTranscriptionHandler done) {
    const std::shared_ptr<const CapturedMeeting>* pending = pendingMeeting(id);
    if (!pending) {
        done(TavoError(nothingToRetryMessage));
        return;
    }
    if (!beginExclusiveTranscription()) {
        done(TavoError(busyMessage));
        return;
    }
    meetingBeingTranscribed_ = id;
    pendingMeetingsChanged();
    const bool privateNow = PrivateSessionController::shared().isActive();
    std::shared_ptr<const CapturedMeeting> meeting = *pending;
    if (meeting->microphoneSamples && meeting->systemSamples) {
        startMeetingRun(std::move(meeting), privateNow, std::move(done));
        return;
    }
    // Kept by an earlier run: read back from disk first, off the main thread.
    recoveryQueue().async([this, store = parts_.meetingRecovery.get(), id, privateNow, done = std::move(done),
                           releases = std::weak_ptr<SerialQueue>(trackReleases())] {
        auto loaded = store->load(id, releases);
        postToMain(this, [this, id, privateNow, done, loaded = std::move(loaded)]() mutable {
            if (auto* error = std::get_if<TavoError>(&loaded)) {
                endExclusiveTranscription();
                meetingBeingTranscribed_.reset();
                pendingMeetingsChanged();
                done(*error);
                return;
            }
            auto meeting = std::get<std::shared_ptr<const CapturedMeeting>>(std::move(loaded));
            if (auto* pending = pendingMeeting(id)) *pending = meeting;
            startMeetingRun(std::move(meeting), privateNow, std::move(done));
        });
    });
}

void DictationController::restoreRecoveredMeetings(std::function<void()> done) {
    if (!parts_.meetingRecovery) {
        if (done) done();
        return;
    }
    recoveryQueue().async([this, store = parts_.meetingRecovery.get(), done = std::move(done)] {
        postToMain(this, [this, done, found = store->list()] {
            int added = 0;
            for (const CapturedMeeting& meeting : found) {
                if (pendingMeeting(meeting.id)) continue;
                pendingMeetings_.push_back(std::make_shared<const CapturedMeeting>(meeting));
                ++added;
            }
            std::stable_sort(pendingMeetings_.begin(), pendingMeetings_.end(),
                             [](const auto& a, const auto& b) { return a->handedOverAt < b->handedOverAt; });
            if (added > 0) {
                pendingMeetingsChanged();
                const QString message = added == 1
                                            ? QStringLiteral("1 meeting recording waits to be transcribed")
                                            : QStringLiteral("%1 meeting recordings wait to be transcribed").arg(added);
                Log::info(QStringLiteral("Meetings"), message + QStringLiteral(" (kept from an earlier run)."));
                recoveredMeetingsMessage_ = message;
                announceRecoveredMeetingsOnceSettled();
            }
            if (done) done();
        });
    });
}

// At launch the model is still being prepared, and its statuses take the overlay: the news
// waits until the preparation has settled, so that it is not replaced before it is read.
void DictationController::announceRecoveredMeetingsOnceSettled() {
    if (!recoveredMeetingsMessage_) return;
    const auto kind = modelPreparationStatus_.kind();
    if (kind == ModelPreparationStatus::Kind::downloading || kind == ModelPreparationStatus::Kind::loading) return;
    reportUnlessRecording(*recoveredMeetingsMessage_);
    recoveredMeetingsMessage_.reset();
}

void DictationController::startMeetingRun(std::shared_ptr<const CapturedMeeting> meeting, bool privateNow,
                                          MeetingTranscriptionHandler done) {
    if (meetingPrivacy_.isActive && privateNow) meetingPrivacy_.wasPrivate = true;
    auto run = std::make_shared<MeetingRun>();
    run->isPrivate = meeting->wasPrivate || privateNow;
    run->meeting = std::move(meeting);
    run->done = std::move(done);
    // Only the microphone gets the soft-speech gain; the remote side is used as recorded. The
    // gain works on a copy of the track, off the main thread: an hour is 230 MB.
    if (!meetingPreparation_)
        meetingPreparation_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.meeting-preparation"));
    meetingPreparation_->async([this, run, prepare = parts_.prepareForFinalTranscription,
                                releases = std::weak_ptr<SerialQueue>(trackReleases())] {
        auto microphone = MeetingAudioCapture::track(prepare(*run->meeting->microphoneSamples), releases);
        postToMain(this, [this, run, microphone = std::move(microphone)]() mutable {
            transcribeMeetingTracks(run, std::move(microphone));
        });
    });
}

void DictationController::transcribeMeetingTracks(const std::shared_ptr<MeetingRun>& run,
                                                  std::shared_ptr<const std::vector<float>> microphone) {
    auto systemTrack = std::make_shared<MeetingTrackRun>();
    systemTrack->samples = run->meeting->systemSamples;
    systemTrack->speaker = systemSpeaker;
    systemTrack->run = run;
    systemTrack->done = [this, run](const MeetingTrackRun& track, std::optional<TavoError> error) {
        if (error) return endMeetingTranscription(run, *error);
        run->systemSegments = track.segments;
        meetingTracksDone(run);
    };
    auto microphoneTrack = std::make_shared<MeetingTrackRun>();
    microphoneTrack->samples = std::move(microphone);
    microphoneTrack->speaker = microphoneSpeaker;
    microphoneTrack->run = run;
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
            transcribeOffMain(track->samples, chunk.begin, chunk.end, [this, track, chunk](const Recognition& raw) {
                // Only quitting stops a meeting's chunk; the recording waits for the next start.
                if (raw.cancelled) return track->done(*track, TavoError(stoppedMessage));
                ++track->run->heard;
                if (raw.failure) {
                    ++track->run->failed;
                    track->run->lastFailure = *raw.failure;
                }
                const QString text = TranscriptPostProcessor::process(raw.text, std::nullopt);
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
    // An engine that failed on everything it was given heard nothing: that is no empty meeting,
    // and the recording stays for another try.
    if (run->heard > 0 && run->failed == run->heard) return endMeetingTranscription(run, TavoError(run->lastFailure));
    MeetingTranscript transcript;
    transcript.title = run->meeting->title;
    transcript.createdAt = parts_.clock->now();
    transcript.duration = run->meeting->duration;
    transcript.segments =
        MeetingTranscript::deduplicatingSourceOverlap(run->microphoneSegments + run->systemSegments, microphoneSpeaker);
    transcript.actionItems = MeetingBrief::actionItems(transcript.segments);
    transcript.systemAudioStoppedAt = run->meeting->systemAudioStoppedAt;
    transcript.lostTrack = run->meeting->lostTrack;
    if (!run->isPrivate && Settings::saveTranscriptionHistory()) {
        const QString text = transcript.plainText();
        if (!text.isEmpty()) {
            parts_.records->addTranscriptionToHistory(TranscriptionSource::meeting, text, transcript.duration,
                                                      displayName(Settings::transcriptionModel()), transcript.title);
        }
    }
    forgetPendingMeeting(run->meeting->id);
    endMeetingTranscription(run, std::move(transcript));
}

// The meeting's privacy flag is left to the end of its capture: it stays sticky while the
// capture is still counted as running.
void DictationController::endMeetingTranscription(const std::shared_ptr<MeetingRun>& run,
                                                  MeetingTranscriptionResult result) {
    endExclusiveTranscription();
    // A meeting that failed waits for another try from now on.
    if (meetingBeingTranscribed_ == run->meeting->id) {
        meetingBeingTranscribed_.reset();
        pendingMeetingsChanged();
    }
    overlay_->hide();
    run->done(std::move(result));
}

std::optional<MeetingLiveTranscription>
DictationController::makeMeetingLiveTranscription(std::function<void(const QString&)> onUpdate) {
    if (!engine_) return std::nullopt;
    return engine_->makeMeetingLiveTranscription(std::move(onUpdate));
}

} // namespace tavo
