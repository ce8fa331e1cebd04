#pragma once

#include "meetings/MeetingAudioCapture.h"
#include "meetings/MeetingCaptureStartError.h"
#include "platform/AudioRecorder.h"
#include "platform/SystemAudioRecorder.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavo {

enum class MeetingCaptureSource { microphone, systemAudio };

// Records a meeting from two sources at once: the microphone (the user) and the system audio
// (what the computer plays: the other participants of a call). Both start or neither does; stop
// hands back both tracks. A source that ends on its own while the meeting runs (the sound server
// restarted, the output went away) is reported at once, so the page can say that the other side
// is no longer recorded, and the other source goes on. Main thread; one session serves any
// number of meetings, one at a time.
class MeetingCaptureSession {
public:
    // Empty when both sources record, else why the capture did not start.
    using StartHandler = std::function<void(std::optional<MeetingCaptureStartFailure>)>;
    using StopHandler = std::function<void(MeetingAudioCapture)>;

    MeetingCaptureSession(std::unique_ptr<AudioRecorder> microphone, std::unique_ptr<SystemAudioRecorder> systemAudio);
    ~MeetingCaptureSession();

    MeetingCaptureSession(const MeetingCaptureSession&) = delete;
    MeetingCaptureSession& operator=(const MeetingCaptureSession&) = delete;

    // The page installs its live-draft handler here before start(); stop() removes it.
    AudioRecorder& microphone() { return *microphone_; }
    // Each block of system audio as it arrives, on the stream's thread; installed before start(),
    // removed by stop() once the last block is in.
    void setSystemAudioSamplesHandler(SystemAudioRecorder::SamplesHandler handler) {
        systemAudio_->setSamplesHandler(std::move(handler));
    }

    // Starts the system audio, then the microphone; when the microphone fails the system audio
    // is stopped again before the failure is answered. Refused with "A meeting capture is already running." while one
    // is starting, running or stopping. `done` runs on the main thread, also for a refusal.
    void start(StartHandler done);
    // Stops both sources and hands back their tracks; the duration counts from the start to
    // this call. Without a running capture the tracks are empty and the duration 0.
    void stop(StopHandler done);

    // From a successful start to the stop call.
    bool isRunning() const { return phase_ == Phase::running; }
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }

    // A source of the running capture ended on its own; the reason is the platform's sentence.
    std::function<void(MeetingCaptureSource, const QString& reason)> onSourceInterrupted;
    const std::optional<QString>& systemAudioInterruption() const { return systemAudioInterruption_; }
    const std::optional<QString>& microphoneInterruption() const { return microphoneInterruption_; }

private:
    enum class Phase { idle, starting, running, stopping };

    void systemAudioStarted(const std::optional<TavoError>& failure, const StartHandler& done);
    void microphoneStarted(const std::optional<TavoError>& failure, const StartHandler& done);
    void stopSystemAudioThenAnswer(MeetingCaptureStartFailure failure, const StartHandler& done);
    void sourceInterrupted(MeetingCaptureSource source, const QString& reason);

    std::unique_ptr<AudioRecorder> microphone_;
    std::unique_ptr<SystemAudioRecorder> systemAudio_;
    Phase phase_ = Phase::idle;
    bool startCancelled_ = false;
    std::optional<QDateTime> startedAt_;
    std::chrono::steady_clock::time_point startedClock_;
    std::optional<QString> systemAudioInterruption_;
    std::optional<QString> microphoneInterruption_;
    // Where the long tracks this session hands over return their memory.
    std::shared_ptr<SerialQueue> trackReleases_ = MeetingAudioCapture::makeReleaseQueue();
};

} // namespace tavo
