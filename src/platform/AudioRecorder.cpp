#include "platform/AudioRecorder.h"

#include "core/MainThread.h"
#include "core/Settings.h"
#include "platform/SoundServer.h"

namespace tavo {

AudioRecorder::AudioRecorder() : AudioRecorder(SoundServer::makeCapture()) {}

AudioRecorder::AudioRecorder(std::unique_ptr<AudioCapture> capture)
    : capture_(std::move(capture)), mainThread_(std::make_unique<QObject>()) {}

AudioRecorder::~AudioRecorder() {
    // No audio-thread call may reach this object once it is gone.
    capture_->stop();
}

void AudioRecorder::start() {
    capture_->stop();
    recording_ = false;
    const std::uint64_t take = ++take_;

    capture_->open(Settings::microphoneDeviceUID());

    {
        std::lock_guard guard(lock_);
        samples_.clear(); // keeps the capacity for the next take
    }

    AudioCapture::Handlers handlers;
    handlers.block = [this, keeps = keepsTake_](std::span<const float> block) { consume(block, keeps); };
    handlers.interrupted = [this, take](const TavoError& error) {
        postToMain(mainThread_.get(), [this, take, error] { interrupted(take, error); });
    };
    try {
        capture_->begin(std::move(handlers));
    } catch (...) {
        capture_->stop();
        throw;
    }
    recording_ = true;
}

std::vector<float> AudioRecorder::stop() {
    capture_->stop();
    recording_ = false;
    std::lock_guard guard(lock_);
    return samples_;
}

void AudioRecorder::setSamplesHandler(SamplesHandler handler) {
    auto shared = handler ? std::make_shared<const SamplesHandler>(std::move(handler)) : nullptr;
    std::lock_guard guard(lock_);
    samplesHandler_ = std::move(shared);
}

void AudioRecorder::setInterruptionHandler(InterruptionHandler handler) { interruptionHandler_ = std::move(handler); }

void AudioRecorder::consume(std::span<const float> block, bool keep) {
    if (block.empty()) return;
    std::vector<float> copy(block.begin(), block.end());
    std::shared_ptr<const SamplesHandler> handler;
    {
        std::lock_guard guard(lock_);
        if (keep) samples_.insert(samples_.end(), copy.begin(), copy.end());
        handler = samplesHandler_;
    }
    if (handler) (*handler)(copy);
}

void AudioRecorder::interrupted(std::uint64_t take, const TavoError& error) {
    // A take that was stopped or replaced in the meantime has nothing left to end.
    if (take != take_ || !recording_) return;
    capture_->stop();
    recording_ = false;
    if (auto handler = interruptionHandler_) handler(error);
}

} // namespace tavo
