#pragma once

#include "core/SerialQueue.h"
#include "core/TavoError.h"
#include "platform/SystemAudioCapture.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tavo {

// Records the system audio of one meeting at a time into memory. Starting and stopping talk to
// the sound server, so they run on the serial queue "tavo.meeting-system-audio" and answer on
// the main thread; the samples arrive on the stream's own thread. Calls come from the main
// thread; once stop() is called nothing of the take is reported any more.
class SystemAudioRecorder {
public:
    using StartHandler = std::function<void(std::optional<TavoError>)>;
    using StopHandler = std::function<void(std::vector<float>)>;
    // The stream ended on its own (server restart, output removed); the take so far is kept.
    using InterruptionHandler = std::function<void(const TavoError&)>;
    // Called on the stream's thread with each block, right after it was added to the take.
    using SamplesHandler = std::function<void(std::span<const float>)>;

    static constexpr const char* queueLabel = "tavo.meeting-system-audio";

    // Records through `capture` (SoundServer::makeSystemAudioCapture() for the desktop's sound
    // server).
    explicit SystemAudioRecorder(std::unique_ptr<SystemAudioCapture> capture);
    ~SystemAudioRecorder();

    SystemAudioRecorder(const SystemAudioRecorder&) = delete;
    SystemAudioRecorder& operator=(const SystemAudioRecorder&) = delete;

    // Begins a new, empty take; `done` gets nothing when blocks are arriving, else the reason.
    void start(StartHandler done);
    // Ends the take; `done` gets its samples. Also safe when nothing runs (an empty take).
    void stop(StopHandler done);
    void setInterruptionHandler(InterruptionHandler handler) { interruptionHandler_ = std::move(handler); }
    // Replaces the per-block handler (nullptr removes it); once this returns, the one replaced no
    // longer runs.
    void setSamplesHandler(SamplesHandler handler);

    bool isRecording() const { return recording_; }

private:
    void consume(std::span<const float> block);
    void interrupted(std::uint64_t take, const TavoError& error);

    std::unique_ptr<SystemAudioCapture> capture_; // used on the queue only
    std::uint64_t take_ = 0;                      // main thread
    bool recording_ = false;                      // main thread
    InterruptionHandler interruptionHandler_;
    std::optional<TavoError> earlyInterruption_; // arrived before the start was reported

    std::mutex lock_; // guards samples_ and samplesHandler_
    std::vector<float> samples_;
    SamplesHandler samplesHandler_;

    // Answers are handed to the main thread through this object; destroying it drops any
    // still queued.
    std::unique_ptr<QObject> mainThread_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace tavo
