#pragma once

#include "platform/AudioPlayer.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavo::pulse {

// A playback stream of float samples on its own server connection. Each play() opens a stream
// at the current position; pause() reads how far the server got and closes it. The position
// heard comes from the server's timing of the stream, so it follows what the listener hears
// rather than what was handed over.
class PulseAudioPlayer final : public AudioPlayer {
public:
    PulseAudioPlayer(std::vector<float> samples, int sampleRate);
    ~PulseAudioPlayer() override;

    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    bool isPlaying() const override;
    void play() override;
    void pause() override;

private:
    std::int64_t frameNow() const;
    void closeStream();
    void fill(std::size_t bytes);
    static void writable(pa_stream* stream, size_t bytes, void* self) noexcept;
    static void stateChanged(pa_stream* stream, void* self) noexcept;
    static void drained(pa_stream* stream, int success, void* self) noexcept;

    std::vector<float> samples_;
    int sampleRate_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    std::int64_t position_ = 0;   // where the next play() starts
    std::int64_t startFrame_ = 0; // where the open stream started
    // Touched on the event thread with the connection's lock held, or by the main thread with it.
    std::int64_t written_ = 0;
    bool draining_ = false;
    std::atomic<bool> finished_{false};
};

} // namespace tavo::pulse
