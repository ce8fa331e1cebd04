/*
 * Runs two recorders as one meeting capture, moving through idle, starting, running and stopping.
 * Starting brings up the system audio first and opens the microphone from its answer; stopping
 * ends the microphone first and delivers the result from the system audio's answer. A stop that
 * arrives during a start only leaves a flag, which both start answers check. Interruption reasons
 * are kept while running and handed over with the tracks.
 */
#include "meetings/capture/MeetingCaptureSession.h"

#include "core/MainThread.h"

namespace tavo {

MeetingCaptureSession::MeetingCaptureSession(std::unique_ptr<AudioRecorder> microphone,
                                             std::unique_ptr<SystemAudioRecorder> systemAudio)
    : microphone_(std::move(microphone)), systemAudio_(std::move(systemAudio)) {
    // Both recorders answer on the main thread and die with the session, so `this` is safe.
    microphone_->setInterruptionHandler(
        [this](const TavoError& error) { sourceInterrupted(MeetingCaptureSource::microphone, error.message()); });
    systemAudio_->setInterruptionHandler(
        [this](const TavoError& error) { sourceInterrupted(MeetingCaptureSource::systemAudio, error.message()); });
}

// The recorders are members and outlive this body, so their handlers are cleared first; none can
// then call into a session that is being taken apart.
MeetingCaptureSession::~MeetingCaptureSession() {
    microphone_->setSamplesHandler(nullptr);
    systemAudio_->setSamplesHandler(nullptr);
    microphone_->setInterruptionHandler(nullptr);
    systemAudio_->setInterruptionHandler(nullptr);
}

void MeetingCaptureSession::start(StartHandler done) {
    if (phase_ != Phase::idle) {
        // Answered like every other start: later, on the main thread.
        postToMain([done = std::move(done)] {
            done(MeetingCaptureStartFailure(TavoError(QStringLiteral("A meeting capture is already running."))));
        });
        return;
    }
    // Set before the recorder is asked, so that a second start is refused and a stop knows there
    // is something to call off. The flag and reasons below are cleared of what the previous
    // capture left.
    phase_ = Phase::starting;
    startCancelled_ = false;
    systemAudioInterruption_.reset();
    microphoneInterruption_.reset();
    systemAudio_->start(
        [this, done = std::move(done)](std::optional<TavoError> failure) { systemAudioStarted(failure, done); });
}

void MeetingCaptureSession::systemAudioStarted(const std::optional<TavoError>& failure, const StartHandler& done) {
    if (failure) {
        // Idle comes before the answer, so the handler may start again at once.
        phase_ = Phase::idle;
        done(MeetingCaptureStartError::systemAudioUnavailable(failure->message()));
        return;
    }
    // Checked before the microphone is opened, so a start already called off never turns it on.
    if (startCancelled_) {
        stopSystemAudioThenAnswer(TavoError(QStringLiteral("The meeting capture was stopped before it started.")),
                                  done);
        return;
    }
    microphone_->start([this, done](std::optional<TavoError> failure) { microphoneStarted(failure, done); });
}

void MeetingCaptureSession::microphoneStarted(const std::optional<TavoError>& failure, const StartHandler& done) {
    // The stop may also have come while the microphone was starting, hence the second check. If it
    // failed as well, the failure is the reason reported.
    if (failure || startCancelled_) {
        // Neither source may be left recording: what either has is dropped.
        if (!failure) (void)microphone_->stop();
        stopSystemAudioThenAnswer(
            failure ? MeetingCaptureStartFailure(MeetingCaptureStartError::microphoneUnavailable(failure->message()))
                    : MeetingCaptureStartFailure(
                          TavoError(QStringLiteral("The meeting capture was stopped before it started."))),
            done);
        return;
    }
    // The clocks are read only now that both sources run, so start-up time does not count. The
    // duration uses the steady clock, which a change of the system time cannot move.
    phase_ = Phase::running;
    startedAt_ = QDateTime::currentDateTime();
    startedClock_ = std::chrono::steady_clock::now();
    done(std::nullopt);
}

// The phase stays at starting until the system audio has answered, so a new start is refused in
// the meantime. The samples it hands back are dropped.
void MeetingCaptureSession::stopSystemAudioThenAnswer(MeetingCaptureStartFailure failure, const StartHandler& done) {
    // The system audio stops on its own queue: "did not start" is said once nothing records, so
    // whoever hears it (the page, the next start) never meets a source still running.
    systemAudio_->stop([this, failure = std::move(failure), done](std::vector<float>) {
        phase_ = Phase::idle;
        done(failure);
    });
}

// Outside a running capture the answer is an empty capture, posted so that the handler never runs
// inside this call. A start called off this way still gets its own answer, a failure.
void MeetingCaptureSession::stop(StopHandler done) {
    if (phase_ != Phase::running) {
        // A start still under way is called off when it answers.
        if (phase_ == Phase::starting) startCancelled_ = true;
        postToMain([done = std::move(done)] { done(MeetingAudioCapture{}); });
        return;
    }
    // From here a further stop gets an empty capture, a start is refused and interruptions are
    // ignored.
    phase_ = Phase::stopping;
    microphone_->setSamplesHandler(nullptr);
    MeetingAudioCapture capture;
    capture.microphoneSamples = MeetingAudioCapture::track(microphone_->stopAndHandOver(), trackReleases_);
    // Taken right after the microphone stops, so the wait for the system audio does not lengthen
    // the meeting.
    capture.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedClock_).count();
    capture.microphoneInterruption = microphoneInterruption_;
    systemAudio_->stop(
        [this, capture = std::move(capture), done = std::move(done)](std::vector<float> samples) mutable {
            // Has to be read before the next line moves the samples away.
            capture.systemAudioAvailable = !samples.empty();
            capture.systemSamples = MeetingAudioCapture::track(std::move(samples), trackReleases_);
            capture.systemAudioInterruption = systemAudioInterruption_;
            systemAudio_->setSamplesHandler(nullptr);
            // The session is idle again before the result goes out, so the handler can begin the
            // next capture.
            phase_ = Phase::idle;
            startedAt_.reset();
            done(std::move(capture));
        });
}

void MeetingCaptureSession::sourceInterrupted(MeetingCaptureSource source, const QString& reason) {
    // Reports during a start or stop are dropped; a failed start is told through its own answer.
    if (phase_ != Phase::running) return;
    (source == MeetingCaptureSource::microphone ? microphoneInterruption_ : systemAudioInterruption_) = reason;
    // The reason is stored first, so it reaches the finished capture even when nobody listens
    // here. A later report from the same source replaces it.
    if (onSourceInterrupted) onSourceInterrupted(source, reason);
}

} // namespace tavo
