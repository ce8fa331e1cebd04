#include "speech/ParakeetLiveSession.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/TavoError.h"
#include "speech/ParakeetTranscriber.h"
#include "speech/WhisperTranscriber.h"

#include <condition_variable>

namespace tavo {
namespace {

constexpr double sampleRate = 16000.0;

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TavoError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

ParakeetLiveSession::ParakeetLiveSession(const ParakeetTranscriber& transcriber)
    : ParakeetLiveSession(*transcriber.models()) {}

ParakeetLiveSession::ParakeetLiveSession(const ParakeetModels& models) : manager_(models.makeRecognizer()) {}

ParakeetLiveSession::~ParakeetLiveSession() {
    previewTask_.request_stop();
    if (previewTask_.joinable()) previewTask_.join();
}

std::size_t ParakeetLiveSession::nextThreshold(std::size_t bufferCount) {
    // Each pass re-transcribes everything, so passes thin out as the recording grows.
    const double seconds = double(bufferCount) / sampleRate;
    const std::size_t step = seconds < 8 ? 10400 : seconds < 20 ? 16000 : seconds < 40 ? 32000 : 48000;
    return bufferCount + step;
}

void ParakeetLiveSession::start(std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate) {
    {
        std::lock_guard lock(endMutex_);
        if (started_) return;
        started_ = true;
    }
    previewTask_ = std::jthread([this, audio = std::move(audio), onUpdate = std::move(onUpdate)](std::stop_token stop) {
        run(stop, audio, onUpdate);
        markEnded();
    });
}

void ParakeetLiveSession::run(std::stop_token stop, std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate) {
    std::size_t threshold = firstThreshold;
    std::vector<float> buffer;
    while (std::optional<std::vector<float>> chunk = audio->next(stop)) {
        if (stop.stop_requested()) return;
        buffer.insert(buffer.end(), chunk->begin(), chunk->end());
        if (buffer.size() < threshold) continue;
        threshold = nextThreshold(buffer.size());

        QString raw;
        try {
            raw = manager_->transcribe(buffer, DecoderState{manager_->decoderLayerCount()}, stop);
        } catch (const RecognitionCancelled&) {
            return;
        } catch (...) {
            Log::error(QStringLiteral("LiveTranscription"),
                       QStringLiteral("Live preview failed: ") + describe(std::current_exception()));
            continue;
        }
        if (stop.stop_requested()) return;
        const QString text = WhisperTranscriber::cleaned(raw);
        if (!text.isEmpty()) deliver(text, onUpdate, stop);
    }
}

void ParakeetLiveSession::deliver(const QString& text, const UpdateHandler& onUpdate, std::stop_token stop) {
    struct Handshake {
        std::mutex mutex;
        std::condition_variable_any done;
        bool delivered = false;
    };
    auto handshake = std::make_shared<Handshake>();
    // The update is skipped once the session is stopped: stop() runs on the main thread too,
    // so nothing reaches the caller after stop() has returned.
    postToMain([handshake, onUpdate, text, stop] {
        if (!stop.stop_requested() && onUpdate) onUpdate(text);
        std::lock_guard lock(handshake->mutex);
        handshake->delivered = true;
        handshake->done.notify_all();
    });
    std::unique_lock lock(handshake->mutex);
    handshake->done.wait(lock, stop, [&] { return handshake->delivered; });
}

void ParakeetLiveSession::markEnded() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(endMutex_);
        ended_ = true;
        handlers.swap(endHandlers_);
    }
    for (auto& handler : handlers)
        postToMain(std::move(handler));
}

void ParakeetLiveSession::whenLoopEnds(std::function<void()> handler) {
    {
        std::lock_guard lock(endMutex_);
        if (started_ && !ended_) {
            endHandlers_.push_back(std::move(handler));
            return;
        }
    }
    postToMain(std::move(handler));
}

void ParakeetLiveSession::stop() {
    previewTask_.request_stop();
    if (previewTask_.joinable()) previewTask_.join();
    manager_->release();
}

} // namespace tavo
