#include "platform/AudioRecorder.h"

#include "core/MainThread.h"
#include "core/Settings.h"

#include <utility>

namespace tavo {

AudioRecorder::AudioRecorder(std::unique_ptr<AudioCapture> capture)
    : capture_(std::move(capture)), mainThread_(std::make_unique<QObject>()),
      queue_(std::make_unique<SerialQueue>(QString::fromLatin1(queueLabel))) {}

AudioRecorder::~AudioRecorder() {
    // A start under way gives up at once instead of waiting for a silent server; then the
    // stream ends, and no thread may reach this object once it is gone.
    startCancel_.request_stop();
    queue_.reset();
    capture_->stop();
    mainThread_.reset();
}

void AudioRecorder::start(StartHandler done) {
    if (phase_ != Phase::idle) (void)stop();
    const std::uint64_t take = ++take_;
    phase_ = Phase::starting;
    startHandler_ = std::move(done);
    earlyInterruption_.reset();
    startCancel_ = std::stop_source();
    {
        std::lock_guard guard(lock_);
        liveTake_ = take;
    }
    queue_->async([this, take, source = Settings::microphoneDeviceUID(), cancel = startCancel_.get_token(),
                   keeps = keepsTake_] { open(take, source, cancel, keeps); });
}

void AudioRecorder::open(std::uint64_t take, const std::optional<QString>& source, const std::stop_token& cancel,
                         bool keeps) {
    if (cancel.stop_requested()) return; // stopped before its turn came
    std::optional<TavoError> failure;
    try {
        capture_->open(source, cancel);
        {
            std::lock_guard guard(lock_);
            if (liveTake_ == take) {
                samples_.clear(); // keeps the capacity for the next take
                begunTake_ = take;
            }
        }
        AudioCapture::Handlers handlers;
        handlers.block = [this, take, keeps](std::span<const float> block) { consume(take, block, keeps); };
        handlers.interrupted = [this, take](const TavoError& error) {
            postToMain(mainThread_.get(), [this, take, error] { interrupted(take, error); });
        };
        capture_->begin(std::move(handlers));
    } catch (const TavoError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = TavoError(QString::fromUtf8(error.what()));
    }
    if (failure) capture_->stop();
    postToMain(mainThread_.get(), [this, take, failure] { started(take, failure); });
}

void AudioRecorder::started(std::uint64_t take, const std::optional<TavoError>& failure) {
    // A stop or another start since then has taken over; the caller hears nothing more of it.
    if (take != take_ || phase_ != Phase::starting) return;
    StartHandler done = std::exchange(startHandler_, nullptr);
    if (failure) {
        phase_ = Phase::idle;
        std::lock_guard guard(lock_);
        liveTake_ = 0;
    } else {
        phase_ = Phase::recording;
    }
    if (done) done(failure);
    // A stream that ended before its start was answered is reported right after the answer.
    if (auto early = std::exchange(earlyInterruption_, std::nullopt); early && take == take_) interrupted(take, *early);
}

std::vector<float> AudioRecorder::stop() { return finish(false); }

std::vector<float> AudioRecorder::stopAndHandOver() { return finish(true); }

std::vector<float> AudioRecorder::finish(bool handOver) {
    const Phase was = std::exchange(phase_, Phase::idle);
    startHandler_ = nullptr;
    earlyInterruption_.reset();
    if (was == Phase::starting) startCancel_.request_stop();
    std::vector<float> take;
    {
        std::lock_guard guard(lock_);
        liveTake_ = 0;
        // Called off before it emptied the last take: this take is empty, not the last one.
        if (was == Phase::starting && begunTake_ != take_) samples_.clear();
        if (handOver) {
            take = std::move(samples_);
            samples_ = {};
        } else {
            take = samples_;
        }
    }
    // A handler still running on the audio thread finishes before this returns.
    { std::lock_guard wait(delivering_); }
    // A running stream ends here and now: no start is under way on the queue then. A start
    // that is still reaching the server ends there once it has given up.
    if (was == Phase::recording) capture_->stop();
    if (was == Phase::starting) queue_->async([this] { capture_->stop(); });
    return take;
}

void AudioRecorder::setSamplesHandler(SamplesHandler handler) {
    auto shared = handler ? std::make_shared<const SamplesHandler>(std::move(handler)) : nullptr;
    std::lock_guard guard(lock_);
    samplesHandler_ = std::move(shared);
}

void AudioRecorder::setInterruptionHandler(InterruptionHandler handler) { interruptionHandler_ = std::move(handler); }

void AudioRecorder::consume(std::uint64_t take, std::span<const float> block, bool keep) {
    if (block.empty()) return;
    std::lock_guard delivering(delivering_);
    std::vector<float> copy(block.begin(), block.end());
    std::shared_ptr<const SamplesHandler> handler;
    {
        std::lock_guard guard(lock_);
        if (take != liveTake_) return; // a stopped take's last blocks
        if (keep) samples_.insert(samples_.end(), copy.begin(), copy.end());
        handler = samplesHandler_;
    }
    if (handler) (*handler)(copy);
}

void AudioRecorder::interrupted(std::uint64_t take, const TavoError& error) {
    // A take that was stopped or replaced in the meantime has nothing left to end.
    if (take != take_) return;
    if (phase_ == Phase::starting) {
        earlyInterruption_ = error;
        return;
    }
    if (phase_ != Phase::recording) return;
    phase_ = Phase::idle;
    {
        std::lock_guard guard(lock_);
        liveTake_ = 0;
    }
    capture_->stop();
    if (auto handler = interruptionHandler_) handler(error);
}

} // namespace tavo
