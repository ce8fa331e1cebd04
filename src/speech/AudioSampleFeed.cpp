#include "speech/AudioSampleFeed.h"

namespace tavo {

std::optional<std::vector<float>> AudioSampleStream::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    available_.wait(lock, stop, [this] { return !chunks_.empty() || finished_; });
    if (stop.stop_requested() || chunks_.empty()) return std::nullopt;
    std::vector<float> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return chunk;
}

void AudioSampleStream::push(std::vector<float> chunk) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        chunks_.push_back(std::move(chunk));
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

AudioSampleFeed::AudioSampleFeed() : stream_(std::make_shared<AudioSampleStream>()) {}

void AudioSampleFeed::append(std::span<const float> samples) {
    stream_->push(std::vector<float>(samples.begin(), samples.end()));
}

void AudioSampleFeed::finish() { stream_->finish(); }

} // namespace tavo
