#pragma once

#include "core/AppContextSnapshot.h"
#include "core/DictationState.h"
#include "core/MainThreadReceiver.h"
#include "core/ModelPreparationStatus.h"
#include "core/SerialQueue.h"
#include "dictation/DictationControllerParts.h"
#include "dictation/DictationJob.h"
#include "dictation/FileTranscriptionWindows.h"
#include "dictation/MeetingRecoveryStore.h"
#include "dictation/TranscriptionResults.h"
#include "platform/AudioCapture.h"
#include "speech/MeetingLiveTranscription.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavo {

// What keeps the microphone busy apart from dictation. Each is counted on its own, so the end
// of one never lets dictation start while another still runs.
enum class CaptureSource { meeting, voiceRecording };

struct MeetingCapturePrivacy {
    bool isActive = false;   // a meeting capture is running
    bool wasPrivate = false; // it was or became private
};

// The dictation engine: records the microphone while the shortcut is held, turns each finished
// recording into a numbered job, transcribes the jobs one at a time in order (the next recording
// may already run), cleans the text and delivers it to the application that had the focus.
// It also prepares the selected model, and undoes or retries the last dictation.
// Every call and every callback is on the main thread.
class DictationController : public QObject {
public:
    explicit DictationController(DictationControllerParts parts, QObject* parent = nullptr);
    // Releases what it holds; stopping the microphone and restoring the output is
    // prepareForTermination()'s work. After it, the engine step under way is not waited for: it
    // ends with the process.
    ~DictationController() override;

    // After every assignment of the state, also when it does not change.
    std::function<void(DictationState)> onStateChange;
    // After every published model status.
    std::function<void(const ModelPreparationStatus&)> onModelPreparationChange;
    // The text as pasted and the target it went to.
    std::function<void(const QString&, const AppContextSnapshot&)> onSuccessfulInsertion;
    std::function<void(bool canUndo, bool canRetry)> onLastDictationActionsChange;

    // Starts a dictation for `context`, or for the application in front now when none is given.
    void startRecording(const std::optional<AppContextSnapshot>& context = std::nullopt);
    void finishRecording();
    void cancelRecording();
    // Prepares the selected model, superseding any preparation under way. The overlay shows how
    // it goes, unless `quietly` (the launch's own preparation): then the overlay stays hidden
    // until a dictation waits for the model, and the status menu and the Models page tell it.
    void prepare(bool quietly = false);
    // Stores `model` as the selected one and prepares it, unless dictations are under way
    // (then the user is told, and false).
    bool changeModel(TranscriptionModelID model);
    // Stops the selected model's download at the user's word; the model is then not ready.
    void cancelModelDownload();
    void undoLastDictation();
    void retryLastDictation();
    // The user turned a private session on.
    void markCurrentRecordingPrivate();
    // Also stops the engine's work under way, so that quitting does not wait for a long file or
    // meeting to be transcribed to its end.
    void prepareForTermination();

    // A meeting capture or a voice recording started or ended; dictation is refused while any runs.
    void setCaptureActive(CaptureSource source, bool active);
    const MeetingCapturePrivacy& meetingCapturePrivacy() const { return meetingPrivacy_; }

    // File and meeting transcriptions take the controller for themselves: only when it is idle
    // with no job; dictation is refused until they end.
    bool beginExclusiveTranscription();
    void endExclusiveTranscription();

    // Decodes the audio file at `path`, transcribes it with the loaded engine, cleans the text
    // without an application context and keeps it in the history; nothing is inserted. `done`
    // gets the text (possibly empty) or the error, on the main thread; a refusal because the
    // controller is busy comes before this returns and changes nothing. `damagedFramesSkipped`,
    // when given, hears before `done` how many damaged frames the decoder had to leave out.
    // The file is read once to its end (so a damaged or cut file fails before any of it is
    // transcribed), then read and transcribed a few minutes at a time, so no file of any length
    // sits in memory whole; `progressed`, when given, hears after each part but the last which
    // share of the file (0 to 1) is done.
    void transcribeFile(const QString& path, FileTranscriptionHandler done,
                        std::function<void(int)> damagedFramesSkipped = {},
                        std::function<void(double)> progressed = {});
    // Stops the running file transcription: the engine gives up within moments and `done` gets
    // the error "The transcription was cancelled."; nothing is kept in the history.
    void cancelFileTranscription();
    // Transcribes a captured meeting: the microphone as "You", the system audio as "Speaker 1",
    // with the microphone's echo of the remote side removed, then derives its action items and
    // keeps it in the history unless it was private. A refusal comes before this returns.
    // `systemAudioStoppedAt` (where the system audio ended early) is kept with the recording, so
    // a transcript made later from the waiting list still says so. The tracks are shared, never
    // copied: a meeting's hour of audio is 230 MB a track.
    void transcribeMeeting(std::shared_ptr<const std::vector<float>> microphoneSamples,
                           std::shared_ptr<const std::vector<float>> systemSamples, double duration,
                           const QString& title, std::optional<double> systemAudioStoppedAt,
                           MeetingTranscriptionHandler done, std::shared_ptr<MeetingRecordingCopy> copy = nullptr);
    // A copy of the meeting about to be recorded, written to the recovery folder while it
    // records (a crash or a logout then costs its last seconds only); it is the meeting's copy
    // once handed to transcribeMeeting. Nothing without a recovery folder. `failed` runs on the
    // main thread, with the reason, when the copy cannot be kept; the meeting lives in memory then.
    std::shared_ptr<MeetingRecordingCopy> beginMeetingRecordingCopy(const QString& title,
                                                                    std::function<void(const QString&)> failed);
    // The capture did not start: its copy goes.
    void dropMeetingRecordingCopy(const std::shared_ptr<MeetingRecordingCopy>& copy);
    // Every meeting handed over that has no transcript yet (refused, failed, under way, or kept
    // on disk by an earlier run of Tavo), oldest first. Each stays, on disk too, until a
    // transcription of it succeeds or the user discards it. Meetings of an earlier run carry no
    // tracks here: they are read back when transcribed again.
    const std::vector<std::shared_ptr<const CapturedMeeting>>& pendingMeetings() const { return pendingMeetings_; }
    // The kept meeting the engine is transcribing now: it is not waiting for a transcript.
    std::optional<QUuid> meetingBeingTranscribed() const { return meetingBeingTranscribed_; }
    // Transcribes the pending meeting `id` again, as transcribeMeeting does.
    void retryMeetingTranscription(const QUuid& id, MeetingTranscriptionHandler done);
    // Forgets the pending meeting `id` and deletes what was kept of it.
    void discardPendingMeeting(const QUuid& id);
    // After every change of pendingMeetings().
    std::function<void()> onPendingMeetingsChange;
    // Reads the meetings an earlier run kept on disk and, when there are any, tells the user
    // they wait to be transcribed. `done` runs on the main thread once they are listed.
    void restoreRecoveredMeetings(std::function<void()> done = {});
    // A live draft of the microphone while a meeting is captured, over the loaded Parakeet
    // model; nothing with a Whisper model or none loaded. `onUpdate` runs on the main thread.
    std::optional<MeetingLiveTranscription> makeMeetingLiveTranscription(std::function<void(const QString&)> onUpdate);

    // A message the user must see once (a damaged file set aside, a folder that would not open):
    // on the overlay for the usual 3 s, or, during a recording, right after it.
    void showNotice(const QString& text);

    DictationState state() const { return state_; }
    // Sets the state as a transition would (the self-tests drive the overlay this way).
    void setState(DictationState state);
    const ModelPreparationStatus& modelPreparationStatus() const { return modelPreparationStatus_; }
    bool processingJob() const { return processingJob_; }
    int pendingJobCount() const { return static_cast<int>(pendingJobs_.size()); }
    bool hasLastInsertion() const { return lastInsertion_.has_value(); }
    bool lastInsertionIsPresent() const { return lastInsertionIsPresent_; }
    // Recording or transcribing, or a job running or waiting.
    bool isBusy() const;
    bool isTransientHUDVisibleForDiagnostics() const { return overlay_->isVisibleOnScreen(); }
    // A message on the overlay that falls back to the current state after 3 s, unless the state
    // changes meanwhile (the self-tests drive the overlay this way).
    void showTransientMessage(const QString& text);
    // What the message's fall-back runs: the overlay shows the current state again.
    void resolveTransientPresentationAfterDelay();
    // The caret of the running recording's target (else of the job being delivered), where the
    // overlay goes when it follows the target; nothing while unknown.
    std::optional<QRect> targetCaret() const;

    // The recording must be at least this long (0.3 s) to become a job.
    static constexpr std::size_t minimumSamples = 4800;
    // A key held this long (the same 0.3 s) was meant as a dictation, heard or not.
    static constexpr std::chrono::milliseconds minimumHold{minimumSamples * 1000 / AudioCapture::sampleRate};
    static constexpr std::chrono::milliseconds transientMessageDuration{3000};

private:
    // Recording and the job queue.
    void startAuthorizedRecording(const std::optional<AppContextSnapshot>& context);
    // The recorder's answer to the start asked for by startAuthorizedRecording.
    void recorderStarted(const std::optional<TavoError>& failure);
    // Says on the overlay and in the log why nothing could be recorded, and lets the take go.
    void recordingDidNotStart(const TavoError& failure);
    std::shared_ptr<DictationTarget> captureTarget();
    void processNextJobIfNeeded();
    void dispatch(const DictationJob& job);
    // Lets go of a take that brings no text: the live preview, the silenced output, the target.
    void dropRecording();
    void settleAfterRecordingEnds();
    void recordingInterrupted();

    // Presentation.
    void showListeningPresentation();
    void showTranscribingPresentation(const std::optional<QString>& transcript);
    // For answers that arrive later: a recording started meanwhile keeps its overlay.
    void reportUnlessRecording(const QString& text);
    void showPendingNotices();
    std::vector<QString> pendingNotices_; // user notices that came during a recording

    // Completion and delivery.
    void complete(int sequence, const QString& rawText);
    void completeSettled(const DictationJob& job, const QString& rawText);
    void deliver(const DictationJob& job, const QString& text, const QString& finalText);
    void recordInHistory(const DictationJob& job, const QString& text);
    // Why there is no model, for the overlay: the status's title and its reason.
    QString modelProblemMessage() const;
    void endWithSuccess(const DictationJob& job, const QString& finalText);
    void endOnClipboard(const QString& message);
    bool targetIsInFront(const AppContextSnapshot& context);

    // Model preparation.
    void publishModelPreparation(const ModelPreparationStatus& status);

    // Live preview.
    void beginLivePreviewIfAvailable();
    std::shared_future<void> stopLivePreview();

    // Undo and retry.
    void queueRetry();

    // File and meeting transcription.
    struct MeetingRun;
    struct MeetingTrackRun;
    struct FileRun;
    struct FileWindow;
    // Reads the run's next window off the main thread, then hands it to fileWindowRead.
    void readNextFileWindow(const std::shared_ptr<FileRun>& run);
    // Hands a window that was read to the engine; the next is read once its text is back, and the
    // run ends after the last one.
    void fileWindowRead(const std::shared_ptr<FileRun>& run, FileWindow window);
    void endFileTranscription(const std::shared_ptr<FileRun>& run, FileTranscriptionResult result);
    std::shared_ptr<const CapturedMeeting>* pendingMeeting(const QUuid& id);
    void pendingMeetingsChanged();
    void announceRecoveredMeetingsOnceSettled();
    // The queue that writes, reads and deletes kept meetings, in the order they were asked for.
    SerialQueue& recoveryQueue();
    // Where the long tracks the controller makes return their memory (made on first use).
    const std::shared_ptr<SerialQueue>& trackReleases();
    void keepOnDisk(const std::shared_ptr<const CapturedMeeting>& meeting, std::function<void()> then,
                    std::shared_ptr<MeetingRecoveryRecording> recording = nullptr);
    // Takes the copy out of the ones being recorded; nothing when it is not one of them.
    std::shared_ptr<MeetingRecoveryRecording> takeRecordingCopy(const std::shared_ptr<MeetingRecordingCopy>& copy);
    void forgetPendingMeeting(const QUuid& id);
    void startMeetingRun(std::shared_ptr<const CapturedMeeting> meeting, bool privateNow,
                         MeetingTranscriptionHandler done);
    void transcribeMeetingTracks(const std::shared_ptr<MeetingRun>& run,
                                 std::shared_ptr<const std::vector<float>> microphone);
    void transcribeMeetingTrack(std::shared_ptr<MeetingTrackRun> track);
    void meetingTracksDone(const std::shared_ptr<MeetingRun>& run);
    void endMeetingTranscription(const std::shared_ptr<MeetingRun>& run, MeetingTranscriptionResult result);
    // Runs the loaded engine over samples [begin, end) on its queue and hands the text to
    // `onMain` on the main thread; false, and nothing runs, when no engine is loaded. The engine
    // gives up when `stop` or the termination is requested.
    bool transcribeOffMain(std::shared_ptr<const std::vector<float>> samples, std::size_t begin, std::size_t end,
                           std::function<void(const Recognition&)> onMain, std::stop_token stop = {});

    DictationControllerParts parts_;
    ListeningOverlay* overlay_;

    QUuid transientMessageID_ = QUuid::createUuid();
    DictationState state_ = DictationState::loadingModel;
    ModelPreparationStatus modelPreparationStatus_;
    std::shared_ptr<RecognitionEngine> engine_;
    QUuid preparationID_ = QUuid::createUuid();
    // The preparation's progress and outcome show on the overlay.
    bool preparationShown_ = true;
    std::unique_ptr<PreparationTask> preparationTask_;
    QUuid livePreviewID_ = QUuid::createUuid();
    std::shared_ptr<LivePreview> livePreview_;
    std::optional<QString> lastLiveTranscript_;
    std::shared_ptr<DictationTarget> recordingTarget_;
    QDateTime recordingAskedAt_; // when the recorder was asked for the running take
    std::vector<DictationJob> pendingJobs_;
    std::optional<DictationJob> currentJob_;
    bool processingJob_ = false;
    int nextSequence_ = 0;
    std::optional<LastInsertion> lastInsertion_;
    bool lastInsertionIsPresent_ = false;
    MeetingCapturePrivacy meetingPrivacy_;
    std::array<int, 2> activeCaptures_{}; // by CaptureSource
    bool exclusiveTranscription_ = false;
    std::vector<std::shared_ptr<const CapturedMeeting>> pendingMeetings_;
    std::optional<QUuid> meetingBeingTranscribed_;
    std::vector<std::shared_ptr<MeetingRecoveryRecording>> recordingCopies_; // of meetings being recorded
    std::optional<QString> recoveredMeetingsMessage_;                        // told once the model preparation settles
    std::optional<std::stop_source> fileStop_;                               // the running file transcription's
    std::stop_source terminating_; // every engine call gives up once it is requested
    // How the engines' answers come back: an engine step cannot be broken off, so at the end of
    // the process the engine queues are not waited for, and their answers must not outlive this.
    std::shared_ptr<MainThreadReceiver> engineAnswers_ = std::make_shared<MainThreadReceiver>(this);

    // Last, so they stop (and their tasks end) before anything those tasks use goes away.
    std::unique_ptr<SerialQueue> parakeetQueue_;
    std::unique_ptr<SerialQueue> livePreviewStops_;
    std::unique_ptr<SerialQueue> transcribeQueue_;
    std::unique_ptr<SerialQueue> fileDecoding_;       // made on first use
    std::unique_ptr<SerialQueue> meetingRecovery_;    // made on first use
    std::unique_ptr<SerialQueue> meetingPreparation_; // made on first use
    std::shared_ptr<SerialQueue> trackReleases_;      // made on first use
};

} // namespace tavo
