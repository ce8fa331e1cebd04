#include "dictation/DictationController.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "platform/AudioInputDevice.h"

#include <algorithm>

namespace tavo {
namespace {

const QString busyWithTranscriptionMessage = QStringLiteral("Tavo is busy with another transcription.");

} // namespace

DictationController::DictationController(DictationControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), overlay_(parts_.overlay.get()),
      modelPreparationStatus_(ModelPreparationStatus::loading(Settings::transcriptionModel())),
      parakeetQueue_(std::make_unique<SerialQueue>(QStringLiteral("tavo.parakeet"))),
      livePreviewStops_(
          std::make_unique<SerialQueue>(QStringLiteral("tavo.live-preview"), SerialQueue::Priority::utility)),
      transcribeQueue_(std::make_unique<SerialQueue>(QStringLiteral("tavo.transcribe"))) {
    // A microphone that goes away mid-dictation ends the recording; what was heard is kept.
    overlay_->setCaretLocator([this] { return targetCaret(); });
    parts_.recorder->setInterruptionHandler([this](const TavoError& error) {
        Log::error(QStringLiteral("Dictation"), QStringLiteral("Recording ended: ") + error.message());
        recordingInterrupted();
        // Said once, on the overlay: what was heard is still transcribed.
        showNotice(QStringLiteral("Recording stopped: ") + error.message());
    });
}

DictationController::~DictationController() {
    // A meeting still being written to its recovery folder is finished first: quitting must
    // not lose it.
    if (meetingRecovery_) meetingRecovery_->sync();
    engineAnswers_->close();
    if (terminating_.stop_requested()) {
        // An engine gives up only between its steps, and one step of a large model takes seconds
        // (the spectrogram of a whole window, an encoder pass): quitting would wait for it. The
        // tasks own the engine and the samples, so the process's end can cut them short instead.
        // A live session's stop waits for its pass the same way; the session owns its
        // recogniser, which holds the models.
        parakeetQueue_->letRunningTaskFinishAlone();
        transcribeQueue_->letRunningTaskFinishAlone();
        livePreviewStops_->letRunningTaskFinishAlone();
    }
}

void DictationController::setState(DictationState state) {
    state_ = state;
    parts_.desktop->setDictationRecording(state == DictationState::recording);
    // Going to idle, or to no model (whose reason was just said), keeps a message on screen until
    // its own fall-back hides it.
    if (state != DictationState::idle && state != DictationState::noModel) transientMessageID_ = QUuid::createUuid();
    if (onStateChange) onStateChange(state);
}

bool DictationController::isBusy() const {
    return state_ == DictationState::recording || state_ == DictationState::transcribing || processingJob_ ||
           !pendingJobs_.empty();
}

void DictationController::startRecording(const std::optional<AppContextSnapshot>& context) {
    // Each capture says what holds the microphone; a meeting is named first, as it runs longer.
    if (activeCaptures_[static_cast<int>(CaptureSource::meeting)] > 0) {
        showTransientMessage(QStringLiteral("Meeting Mode is recording"));
        return;
    }
    if (activeCaptures_[static_cast<int>(CaptureSource::voiceRecording)] > 0) {
        showTransientMessage(QStringLiteral("Voice Studio is recording your voice"));
        return;
    }
    // A file or meeting transcription holds the state without a job; a recording started now
    // would be cut off when it ends.
    if (exclusiveTranscription_) {
        showTransientMessage(busyWithTranscriptionMessage);
        return;
    }
    switch (state_) {
    case DictationState::noModel: showTransientMessage(modelProblemMessage()); return;
    case DictationState::loadingModel:
        // From now on the preparation is what the dictation waits for: the overlay follows it.
        preparationShown_ = true;
        overlay_->showModelPreparation(modelPreparationStatus_);
        return;
    case DictationState::recording: return;
    case DictationState::transcribing:
        if (!Settings::enableZeroWaitChaining()) return;
        break;
    case DictationState::idle: break;
    }
    if (!parts_.microphoneAuthorized()) {
        showTransientMessage(QStringLiteral("Microphone access is unavailable"));
        return;
    }
    startAuthorizedRecording(context);
}

void DictationController::startAuthorizedRecording(const std::optional<AppContextSnapshot>& context) {
    const bool mayStart = state_ == DictationState::idle ||
                          (state_ == DictationState::transcribing && Settings::enableZeroWaitChaining());
    if (!mayStart) return;
    recordingTarget_ = context ? DictationTarget::settled(*context) : captureTarget();
    parts_.sounds->playStart();
    if (Settings::silenceSystemAudioWhileRecording()) parts_.silencer->silence();
    beginLivePreviewIfAvailable();
    // The overlay answers the key at once; reaching the sound server may take a while and
    // happens on the recorder's own queue. The recorder never answers a take that was stopped,
    // and dies with this controller.
    setState(DictationState::recording);
    showListeningPresentation();
    recordingAskedAt_ = parts_.clock->now();
    parts_.recorder->start([this](std::optional<TavoError> failure) { recorderStarted(failure); });
}

void DictationController::recorderStarted(const std::optional<TavoError>& failure) {
    if (!failure) {
        Log::info(QStringLiteral("Dictation"), QStringLiteral("Recording started"));
        return;
    }
    recordingDidNotStart(*failure);
}

void DictationController::recordingDidNotStart(const TavoError& failure) {
    Log::error(QStringLiteral("Dictation"), QStringLiteral("Recording did not start: ") + failure.message());
    dropRecording();
    showTransientMessage(QStringLiteral("Mic error: ") + failure.message());
}

std::shared_ptr<DictationTarget> DictationController::captureTarget() {
    auto target = std::make_shared<DictationTarget>(parts_.desktop->captureWindow());
    parts_.desktop->captureContext([self = QPointer<DictationController>(this), target](AppContextSnapshot full) {
        if (!self) return;
        target->settle(full);
        if (self->state_ == DictationState::recording && self->recordingTarget_ == target && full.caretRect)
            self->overlay_->refreshPlacement();
    });
    return target;
}

std::optional<QRect> DictationController::targetCaret() const {
    if (recordingTarget_) return recordingTarget_->snapshot().caretRect;
    if (currentJob_) return currentJob_->target->snapshot().caretRect;
    return std::nullopt;
}

void DictationController::finishRecording() {
    if (state_ != DictationState::recording) return;
    if (parts_.recorder->isStarting()) {
        // Let go before the sound server answered (a server that is stopped answers only at its
        // deadline): nothing was heard. A key held long enough to be meant says why instead of
        // the overlay simply vanishing; a tap stays quiet, as a short take does.
        const bool meant = recordingAskedAt_.msecsTo(parts_.clock->now()) >= minimumHold.count();
        (void)parts_.recorder->stop();
        if (meant) {
            recordingDidNotStart(TavoError(AudioInputDevice::serverNotAnsweringMessage()));
            return;
        }
        dropRecording();
        showPendingNotices();
        return;
    }
    std::vector<float> samples = parts_.recorder->stop();
    parts_.recorder->setSamplesHandler(nullptr);
    std::shared_future<void> cleanup = stopLivePreview();
    parts_.silencer->restore();
    const double duration = static_cast<double>(samples.size()) / AudioCapture::sampleRate;
    std::shared_ptr<DictationTarget> target = recordingTarget_ ? recordingTarget_ : captureTarget();
    recordingTarget_.reset();

    if (samples.size() < minimumSamples) {
        settleAfterRecordingEnds(); // too short to be meant: no job, no message
        showPendingNotices();
        return;
    }
    DictationJob job;
    job.sequence = ++nextSequence_;
    job.samples = std::make_shared<const std::vector<float>>(parts_.prepareForFinalTranscription(std::move(samples)));
    job.duration = duration;
    job.target = std::move(target);
    job.liveTranscript = lastLiveTranscript_;
    job.finishedAt = parts_.clock->now();
    job.livePreviewCleanup = std::move(cleanup);
    pendingJobs_.push_back(std::move(job));
    std::stable_sort(pendingJobs_.begin(), pendingJobs_.end(),
                     [](const DictationJob& a, const DictationJob& b) { return a.sequence < b.sequence; });
    setState(DictationState::transcribing);
    showTranscribingPresentation(lastLiveTranscript_);
    processNextJobIfNeeded();
    showPendingNotices();
}

void DictationController::cancelRecording() {
    if (state_ != DictationState::recording) return;
    (void)parts_.recorder->stop();
    dropRecording();
    showPendingNotices();
}

void DictationController::dropRecording() {
    parts_.recorder->setSamplesHandler(nullptr);
    (void)stopLivePreview();
    parts_.silencer->restore();
    recordingTarget_.reset();
    lastLiveTranscript_.reset();
    settleAfterRecordingEnds();
}

void DictationController::recordingInterrupted() {
    if (state_ == DictationState::recording) finishRecording();
}

void DictationController::settleAfterRecordingEnds() {
    if (processingJob_ || !pendingJobs_.empty()) {
        setState(DictationState::transcribing);
        showTranscribingPresentation(std::nullopt);
    } else {
        setState(DictationState::idle);
        overlay_->hide();
    }
}

void DictationController::processNextJobIfNeeded() {
    if (processingJob_) {
        if (state_ != DictationState::recording) setState(DictationState::transcribing);
        return;
    }
    if (pendingJobs_.empty()) {
        if (state_ != DictationState::recording) {
            setState(DictationState::idle);
            overlay_->hide();
        }
        return;
    }
    processingJob_ = true;
    currentJob_ = std::move(pendingJobs_.front());
    pendingJobs_.erase(pendingJobs_.begin());
    if (state_ != DictationState::recording) {
        setState(DictationState::transcribing);
        showTranscribingPresentation(currentJob_->liveTranscript);
    }
    dispatch(*currentJob_);
}

void DictationController::dispatch(const DictationJob& job) {
    const int sequence = job.sequence;
    auto samples = job.samples;
    auto engine = engine_;
    auto back = [this, answers = engineAnswers_, sequence](QString text) {
        answers->post([this, sequence, text = std::move(text)] { complete(sequence, text); });
    };
    const std::stop_token stop = terminating_.get_token();
    if (engine && engine->isParakeet()) {
        // The live preview's recogniser is let go of first, so the two never compete.
        parakeetQueue_->async([engine, samples, cleanup = job.livePreviewCleanup, back, stop] {
            if (cleanup.valid()) cleanup.wait();
            back(engine->recognise(*samples, stop).text);
        });
    } else {
        transcribeQueue_->async(
            [engine, samples, back, stop] { back(engine ? engine->recognise(*samples, stop).text : QString()); });
    }
}

void DictationController::showListeningPresentation() {
    switch (Settings::listeningDisplayMode()) {
    case ListeningDisplayMode::fullTranscript: overlay_->showListening(std::nullopt); break;
    case ListeningDisplayMode::waveform: overlay_->showWaveform({}, true); break;
    case ListeningDisplayMode::signalMeter: overlay_->showSignalMeter({}, true); break;
    case ListeningDisplayMode::hidden: overlay_->hide(); break;
    }
}

void DictationController::showTranscribingPresentation(const std::optional<QString>& transcript) {
    switch (Settings::listeningDisplayMode()) {
    case ListeningDisplayMode::fullTranscript: overlay_->showTranscribing(transcript); break;
    case ListeningDisplayMode::waveform: overlay_->showWaveform({}, true); break;
    case ListeningDisplayMode::signalMeter: overlay_->showSignalMeter({}, true); break;
    case ListeningDisplayMode::hidden: overlay_->hide(); break;
    }
}

void DictationController::showTransientMessage(const QString& text) {
    const QUuid id = QUuid::createUuid();
    transientMessageID_ = id;
    overlay_->show(text);
    parts_.clock->after(transientMessageDuration, this, [this, id] {
        if (transientMessageID_ == id && state_ != DictationState::recording) resolveTransientPresentationAfterDelay();
    });
}

void DictationController::showNotice(const QString& text) {
    if (state_ == DictationState::recording) {
        pendingNotices_.push_back(text);
        return;
    }
    showTransientMessage(text);
}

void DictationController::showPendingNotices() {
    if (pendingNotices_.empty() || state_ == DictationState::recording) return;
    QStringList texts;
    for (const QString& text : pendingNotices_)
        texts << text;
    pendingNotices_.clear();
    showTransientMessage(texts.join(QLatin1Char(' ')));
}

void DictationController::reportUnlessRecording(const QString& text) {
    if (state_ != DictationState::recording) showTransientMessage(text);
}

void DictationController::resolveTransientPresentationAfterDelay() {
    switch (state_) {
    // Without a model the reason was said; the status menu keeps it, with "Try Again".
    case DictationState::noModel: overlay_->hide(); break;
    case DictationState::loadingModel: overlay_->showModelPreparation(modelPreparationStatus_); break;
    case DictationState::idle: overlay_->hide(); break;
    case DictationState::recording: showListeningPresentation(); break;
    case DictationState::transcribing: showTranscribingPresentation(std::nullopt); break;
    }
}

void DictationController::setCaptureActive(CaptureSource source, bool active) {
    int& count = activeCaptures_[static_cast<int>(source)];
    if (source == CaptureSource::meeting) {
        if (active) {
            const bool privateNow = PrivateSessionController::shared().isActive();
            meetingPrivacy_.wasPrivate =
                meetingPrivacy_.isActive ? (meetingPrivacy_.wasPrivate || privateNow) : privateNow;
            meetingPrivacy_.isActive = true;
        } else if (count <= 1) {
            meetingPrivacy_ = {};
        }
    }
    count = active ? count + 1 : std::max(0, count - 1);
}

bool DictationController::beginExclusiveTranscription() {
    if (state_ != DictationState::idle || processingJob_ || !pendingJobs_.empty()) return false;
    exclusiveTranscription_ = true;
    setState(DictationState::transcribing);
    return true;
}

void DictationController::endExclusiveTranscription() {
    if (!exclusiveTranscription_) return;
    exclusiveTranscription_ = false;
    setState(DictationState::idle);
}

void DictationController::markCurrentRecordingPrivate() {
    if (meetingPrivacy_.isActive) meetingPrivacy_.wasPrivate = true;
    for (const auto& copy : recordingCopies_)
        copy->markPrivate();
    if (state_ == DictationState::recording && recordingTarget_) recordingTarget_->markPrivate();
}

void DictationController::prepareForTermination() {
    // Every engine call gives up at its next step, and the controller, when it goes, does not
    // wait for the step under way (see the destructor).
    terminating_.request_stop();
    parts_.records->stopBackgroundWork();
    if (preparationTask_) preparationTask_->cancel();
    preparationID_ = QUuid::createUuid(); // nothing it still reports is published
    if (state_ == DictationState::recording) (void)parts_.recorder->stop();
    parts_.recorder->setSamplesHandler(nullptr);
    (void)stopLivePreview();
    parts_.silencer->restore();
}

} // namespace tavo
