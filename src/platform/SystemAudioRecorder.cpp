#include "platform/SystemAudioRecorder.h"

#include "core/MainThread.h"

#include <utility>

namespace tavo {

SystemAudioRecorder::SystemAudioRecorder(std::unique_ptr<SystemAudioCapture> capture)
    : capture_(std::move(capture)), mainThread_(std::make_unique<QObject>()),
      queue_(std::make_unique<SerialQueue>(QString::fromLatin1(queueLabel))) {}

SystemAudioRecorder::~SystemAudioRecorder() {
    // Let a start or stop under way finish, drop the answers, then end the stream: no thread
    // may reach this object once it is gone.
    queue_.reset();
    mainThread_.reset();
    capture_->stop();
}

void SystemAudioRecorder::start(StartHandler done) {
    const std::uint64_t take = ++take_;
    recording_ = false;
    earlyInterruption_.reset();
    queue_->async([this, take, done = std::move(done)] {
        capture_->stop();
        {
            std::lock_guard guard(lock_);
            samples_.clear(); // keeps the capacity for the next take
        }
        SystemAudioCapture::Handlers handlers;
        handlers.block = [this](std::span<const float> block) { consume(block); };
        handlers.interrupted = [this, take](const TavoError& error) {
            postToMain(mainThread_.get(), [this, take, error] { interrupted(take, error); });
        };
        std::optional<TavoError> failure;
        try {
            capture_->start(std::move(handlers));
        } catch (const TavoError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = TavoError(QString::fromUtf8(error.what()));
        }
        if (failure) capture_->stop();
        postToMain(mainThread_.get(), [this, take, failure, done] {
            // A stop or another start since then decides; this answer is still the caller's.
            if (take == take_ && !failure) recording_ = true;
            done(failure);
            // A stream that ended before its start was reported is reported right after it.
            if (auto early = std::exchange(earlyInterruption_, std::nullopt); early && take == take_)
                interrupted(take, *early);
        });
    });
}

void SystemAudioRecorder::stop(StopHandler done) {
    ++take_; // late reports of the ended take go nowhere
    recording_ = false;
    earlyInterruption_.reset();
    queue_->async([this, done = std::move(done)] {
        capture_->stop();
        std::vector<float> samples;
        {
            std::lock_guard guard(lock_);
            samples = samples_;
        }
        postToMain(mainThread_.get(), [done, samples = std::move(samples)]() mutable { done(std::move(samples)); });
    });
}

void SystemAudioRecorder::consume(std::span<const float> block) {
    if (block.empty()) return;
    std::lock_guard guard(lock_);
    samples_.insert(samples_.end(), block.begin(), block.end());
    // Under the same lock, so the handler sees exactly the take's blocks, in order.
    if (samplesHandler_) samplesHandler_(block);
}

void SystemAudioRecorder::setSamplesHandler(SamplesHandler handler) {
    std::lock_guard guard(lock_);
    samplesHandler_ = std::move(handler);
}

void SystemAudioRecorder::interrupted(std::uint64_t take, const TavoError& error) {
    if (take != take_) return;
    if (!recording_) {
        earlyInterruption_ = error;
        return;
    }
    recording_ = false;
    if (auto handler = interruptionHandler_) handler(error);
}

} // namespace tavo
