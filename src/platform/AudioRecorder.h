#pragma once

#include "core/SerialQueue.h"
#include "core/TavoError.h"
#include "platform/AudioCapture.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tavo {

// Records the chosen microphone (the user default `microphoneDeviceUID`, else the default input)
// as 16 kHz mono float, keeps the whole take in memory (unless told not to) and hands every block
// to an optional handler. Each owner has its own recorder; start, stop and the setters run on the
// main thread.
//
// Reaching the sound server may take as long as its deadline (a stopped server accepts the
// connection and never replies), so start() only asks for the take: the connection and the
// stream are made on the queue "tavo.audio-recorder", and the outcome comes back on the main
// thread. The capture stream is touched on that queue while a start is under way, and on the
// main thread once the take runs (the queue is idle then): stopping a running take is quick.
class AudioRecorder {
public:
    // Called on the audio thread, outside the lock, with each block; a handler that needs the
    // main thread dispatches there itself.
    using SamplesHandler = std::function<void(const std::vector<float>&)>;
    // Called on the main thread when the recording ended on its own; the take stays readable.
    using InterruptionHandler = std::function<void(const TavoError&)>;
    // Called on the main thread when a start has settled: nothing when blocks are arriving,
    // else why the take could not begin.
    using StartHandler = std::function<void(std::optional<TavoError>)>;

    static constexpr const char* queueLabel = "tavo.audio-recorder";

    // Records through `capture` (SoundServer::makeCapture() for the desktop's sound server).
    explicit AudioRecorder(std::unique_ptr<AudioCapture> capture);
    // Calls off a start under way without sitting out the server's deadline.
    ~AudioRecorder();

    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Asks for a new take and returns at once; the recorder is starting until `done` answers.
    // A failure while checking the microphone leaves the previous take readable; a later one
    // leaves it empty. A take that is running or starting is stopped first. `done` is never
    // called once the take was stopped, replaced by another start, or the recorder destroyed.
    void start(StartHandler done);
    // Stops capture and returns the take, which stays readable until the next start(). A start
    // still under way is called off; its take is empty. No samples handler runs once it returns.
    std::vector<float> stop();
    // As stop(), but the take is handed over rather than copied, and the recorder keeps nothing
    // of it: for takes of an hour, hundreds of megabytes.
    std::vector<float> stopAndHandOver();

    // Replaces the per-block handler (nullptr removes it); it stays installed across takes.
    void setSamplesHandler(SamplesHandler handler);
    void setInterruptionHandler(InterruptionHandler handler);
    // A recorder that only feeds its handler (a level meter) keeps no take: its memory stays flat
    // however long it listens, and stop() returns nothing. Set before start().
    void setKeepsTake(bool keeps) { keepsTake_ = keeps; }

    // Between start() and its answer.
    bool isStarting() const { return phase_ == Phase::starting; }
    // Blocks are arriving: the start answered with success and nothing ended the take since.
    bool isRecording() const { return phase_ == Phase::recording; }

private:
    std::vector<float> finish(bool handOver);
    enum class Phase { idle, starting, recording };

    void open(std::uint64_t take, const std::optional<QString>& source, const std::stop_token& cancel, bool keeps);
    void started(std::uint64_t take, const std::optional<TavoError>& failure);
    void consume(std::uint64_t take, std::span<const float> block, bool keep);
    void interrupted(std::uint64_t take, const TavoError& error);

    std::unique_ptr<AudioCapture> capture_; // see the class comment

    // Main thread.
    Phase phase_ = Phase::idle;
    std::uint64_t take_ = 0;
    StartHandler startHandler_;
    std::stop_source startCancel_;
    std::optional<TavoError> earlyInterruption_; // arrived before the start was answered
    bool keepsTake_ = true;
    InterruptionHandler interruptionHandler_;

    std::mutex lock_; // guards the four below
    std::vector<float> samples_;
    std::shared_ptr<const SamplesHandler> samplesHandler_;
    std::uint64_t liveTake_ = 0;  // the take whose blocks are kept; 0 once it was stopped
    std::uint64_t begunTake_ = 0; // the take that emptied samples_ for itself
    // Held while a handler runs, so stop() can wait out the last one.
    std::mutex delivering_;

    // Answers are handed to the main thread through this object; destroying it drops any
    // still queued.
    std::unique_ptr<QObject> mainThread_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace tavo
