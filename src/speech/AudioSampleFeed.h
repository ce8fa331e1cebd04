#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tavo {

// The consuming end of a feed: chunks of 16 kHz mono samples in the order they were
// appended, buffered without limit so the producer never waits.
class AudioSampleStream {
public:
    // Waits for the next chunk. Nothing once the feed is finished and drained, or once
    // `stop` is requested.
    std::optional<std::vector<float>> next(std::stop_token stop = {});

private:
    friend class AudioSampleFeed;
    void push(std::vector<float> chunk);
    void finish();

    std::mutex mutex_;
    std::condition_variable_any available_;
    std::deque<std::vector<float>> chunks_;
    bool finished_ = false;
};

// A growing recording handed to a live session chunk by chunk. append() is safe from any
// thread, the audio thread included; chunks appended after finish() are dropped.
class AudioSampleFeed {
public:
    AudioSampleFeed();

    void append(std::span<const float> samples);
    void finish();
    std::shared_ptr<AudioSampleStream> stream() const { return stream_; }

private:
    std::shared_ptr<AudioSampleStream> stream_;
};

} // namespace tavo
