/*
 * Passes audio chunks from a producer to a waiting reader through a queue guarded by one mutex.
 * Pushing trims the oldest chunks beyond the capacity and counts their samples, and the next read
 * takes that count and logs it. Finishing refuses new chunks but leaves the queued ones to be
 * read.
 */
#include "speech/AudioSampleFeed.h"

#include "core/Log.h"

#include <utility>

namespace tavo {

std::optional<std::vector<float>> AudioSampleStream::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    available_.wait(lock, stop, [this] { return !chunks_.empty() || finished_; });
    // A requested stop wins even over waiting chunks, whereas a finished stream ends only when its
    // queue is empty.
    if (stop.stop_requested() || chunks_.empty()) return std::nullopt;
    std::vector<float> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    waiting_ -= chunk.size();
    // Taking the count resets it under the lock, so each loss is logged once; 24000 dropped
    // samples read as 1.5 s.
    if (const std::size_t dropped = std::exchange(dropped_, 0); dropped > 0) {
        lock.unlock();
        // Said here, on the reader's thread: the producer is the audio thread, which never waits
        // for a disk.
        Log::info(QStringLiteral("LiveTranscription"),
                  QStringLiteral("The live preview fell behind the recording and skipped %1 s of it.")
                      .arg(double(dropped) / 16000.0, 0, 'f', 1));
    }
    return chunk;
}

void AudioSampleStream::push(std::vector<float> chunk) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        waiting_ += chunk.size();
        chunks_.push_back(std::move(chunk));
        // With a capacity of 10, a second chunk of 6 makes 12 and pushes out the first, while a
        // single chunk of 20 stays.
        while (waiting_ > capacity_ && chunks_.size() > 1) {
            waiting_ -= chunks_.front().size();
            dropped_ += chunks_.front().size();
            chunks_.pop_front();
        }
    }
    available_.notify_one();
}

void AudioSampleStream::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    available_.notify_all();
}

AudioSampleFeed::AudioSampleFeed(std::size_t capacity) : stream_(std::make_shared<AudioSampleStream>(capacity)) {}

void AudioSampleFeed::append(std::span<const float> samples) {
    stream_->push(std::vector<float>(samples.begin(), samples.end()));
}

void AudioSampleFeed::finish() { stream_->finish(); }

} // namespace tavo
