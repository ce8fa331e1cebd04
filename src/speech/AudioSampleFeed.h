#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tavo {

// The consuming end of a feed: chunks of 16 kHz mono samples in the order they were
// appended. The producer never waits: when the reader falls behind (a recogniser slower than
// real time) and more than `capacity` samples wait, the oldest chunks are dropped, and the
// reader notes in the log how much it missed. The newest chunk always stays.
class AudioSampleStream {
public:
    // A minute of audio, 3.8 MB.
    static constexpr std::size_t defaultCapacity = 16000 * 60;

    explicit AudioSampleStream(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    // Waits for the next chunk. Nothing once the feed is finished and drained, or once
    // `stop` is requested.
    std::optional<std::vector<float>> next(std::stop_token stop = {});

private:
    friend class AudioSampleFeed;
    void push(std::vector<float> chunk);
    void finish();

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable_any available_;
    std::deque<std::vector<float>> chunks_;
    std::size_t waiting_ = 0; // samples in chunks_
    std::size_t dropped_ = 0; // samples dropped since the reader last said so
    bool finished_ = false;
};

// A growing recording handed to a live session chunk by chunk. append() is safe from any
// thread, the audio thread included; chunks appended after finish() are dropped.
class AudioSampleFeed {
public:
    explicit AudioSampleFeed(std::size_t capacity = AudioSampleStream::defaultCapacity);

    void append(std::span<const float> samples);
    void finish();
    std::shared_ptr<AudioSampleStream> stream() const { return stream_; }

private:
    std::shared_ptr<AudioSampleStream> stream_;
};

} // namespace tavo
