#pragma once

#include "core/TavoError.h"
#include "platform/AudioCapture.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tavo {

// Records the chosen microphone (the user default `microphoneDeviceUID`, else the default input)
// as 16 kHz mono float, keeps the whole take in memory (unless told not to) and hands every block
// to an optional handler. Each owner has its own recorder; start, stop and the setters run on the
// main thread.
class AudioRecorder {
public:
    // Called on the audio thread, outside the lock, with each block; a handler that needs the
    // main thread dispatches there itself.
    using SamplesHandler = std::function<void(const std::vector<float>&)>;
    // Called on the main thread when the recording ended on its own; the take stays readable.
    using InterruptionHandler = std::function<void(const TavoError&)>;

    // Records through the desktop's sound server.
    AudioRecorder();
    explicit AudioRecorder(std::unique_ptr<AudioCapture> capture);
    ~AudioRecorder();

    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Begins a new take; on return blocks are arriving. Throws TavoError. A failure while
    // checking the microphone leaves the previous take readable; a later one leaves it empty.
    void start();
    // Stops capture and returns the take, which stays readable until the next start().
    std::vector<float> stop();

    // Replaces the per-block handler (nullptr removes it); it stays installed across takes.
    void setSamplesHandler(SamplesHandler handler);
    void setInterruptionHandler(InterruptionHandler handler);
    // A recorder that only feeds its handler (a level meter) keeps no take: its memory stays flat
    // however long it listens, and stop() returns nothing. Set before start().
    void setKeepsTake(bool keeps) { keepsTake_ = keeps; }

    bool isRecording() const { return recording_; }

private:
    void consume(std::span<const float> block, bool keep);
    void interrupted(std::uint64_t take, const TavoError& error);

    std::unique_ptr<AudioCapture> capture_;
    bool recording_ = false;
    std::uint64_t take_ = 0;
    bool keepsTake_ = true;
    InterruptionHandler interruptionHandler_;

    std::mutex lock_; // guards samples_ and samplesHandler_
    std::vector<float> samples_;
    std::shared_ptr<const SamplesHandler> samplesHandler_;

    // Interruptions are handed to the main thread through this object; destroying it drops
    // any still queued.
    std::unique_ptr<QObject> mainThread_;
};

} // namespace tavo
