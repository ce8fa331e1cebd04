/*
 * Gathers audio chunks in a buffer on a background queue and, each time the buffer reaches a
 * threshold, transcribes all of it and hands the text to the main thread. The buffer, threshold
 * and settled text are locals of run(), so they need no lock; endMutex_ guards the started and
 * ended flags and the end handlers, which several threads touch. One stop source reaches the audio
 * read, the recogniser and the wait for the main thread, so a request ends the loop wherever it
 * stands.
 */
#include "speech/ParakeetLiveSession.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/TavoError.h"
#include "speech/ParakeetTranscriber.h"
#include "speech/WhisperTranscriber.h"

#include <algorithm>
#include <condition_variable>

namespace tavo {
namespace {

constexpr double sampleRate = 16000.0;

// Rethrows the stored exception to recover its type. The TavoError clause comes first so that its
// own message is used.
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

ParakeetLiveSession::ParakeetLiveSession(const ParakeetTranscriber& transcriber, std::optional<std::size_t> window)
    : ParakeetLiveSession(*transcriber.models(), window) {}

ParakeetLiveSession::ParakeetLiveSession(const ParakeetModels& models, std::optional<std::size_t> window)
    : manager_(models.makeRecognizer(RecognizerUse::livePreview)), window_(window) {}

ParakeetLiveSession::~ParakeetLiveSession() {
    // The request must come first, because letting go of the queue waits for the loop. The loop
    // uses this object's members, so it has to be over before they are destroyed.
    stop_.request_stop();
    loop_.reset();
}

std::size_t ParakeetLiveSession::nextThreshold(std::size_t bufferCount) {
    // Each pass re-transcribes everything, so passes thin out as the recording grows.
    const double seconds = double(bufferCount) / sampleRate;
    // The steps are 0.65, 1, 2 and 3 seconds of audio. After a first pass at 8000 samples (0.5 s)
    // the next one is due at 18400.
    const std::size_t step = seconds < 8 ? 10400 : seconds < 20 ? 16000 : seconds < 40 ? 32000 : 48000;
    return bufferCount + step;
}

void ParakeetLiveSession::start(std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate) {
    {
        std::lock_guard lock(endMutex_);
        if (started_) return;
        started_ = true;
    }
    loop_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.live-session"));
    // The job holds a bare pointer to the session, which stays valid because both stop() and the
    // destructor wait for the queue.
    loop_->async([this, audio = std::move(audio), onUpdate = std::move(onUpdate), stop = stop_.get_token()] {
        run(stop, audio, onUpdate);
        markEnded();
    });
}

std::size_t ParakeetLiveSession::settleCut(std::span<const float> buffer, std::size_t window) {
    constexpr std::size_t frame = 1600;      // 0.1 s
    constexpr std::size_t searched = 160000; // 10 s
    const std::size_t end = std::min(window, buffer.size());
    // Less than one frame offers nothing to compare, so all of it is settled.
    if (end < frame) return end;
    const std::size_t first = end > searched ? end - searched : 0;
    std::size_t best = end - frame;
    // Energies are sums of squares and so not negative, which leaves -1 free to mean that no frame
    // has been measured yet.
    double quietest = -1;
    for (std::size_t start = first; start + frame <= end; start += frame) {
        double energy = 0;
        for (const float sample : buffer.subspan(start, frame))
            energy += double(sample) * double(sample);
        // Later frames win ties, so an all-silent stretch settles as much as it can.
        if (quietest < 0 || energy <= quietest) {
            quietest = energy;
            best = start;
        }
    }
    // Cutting in the middle of the frame keeps quiet on both sides of the cut. For a silent buffer
    // and a window of 480000, the search starts at 320000, the last frame starts at 478400, and
    // the cut falls at 479200.
    return best + frame / 2;
}

std::optional<QString> ParakeetLiveSession::pass(std::span<const float> samples, std::stop_token stop,
                                                 bool& cancelled) {
    try {
        const QString raw = manager_->transcribe(samples, DecoderState{manager_->decoderLayerCount()}, stop);
        // A result that arrives after the stop request is dropped, even if the recogniser finished
        // normally.
        if (stop.stop_requested()) {
            cancelled = true;
            return std::nullopt;
        }
        return WhisperTranscriber::cleaned(raw);
    } catch (const RecognitionCancelled&) {
        cancelled = true;
    } catch (...) {
        // A failure is only logged and cancelled stays false, so the loop carries on and tries
        // again at the next threshold.
        Log::error(QStringLiteral("LiveTranscription"),
                   QStringLiteral("Live preview failed: ") + describe(std::current_exception()));
    }
    return std::nullopt;
}

void ParakeetLiveSession::run(std::stop_token stop, std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate) {
    std::size_t threshold = firstThreshold;
    std::vector<float> buffer;
    QString settled; // the text of the samples already let go
    bool cancelled = false;
    // The loop ends when the stream yields nothing more. Samples still short of the threshold then
    // get no pass of their own.
    while (std::optional<std::vector<float>> chunk = audio->next(stop)) {
        if (stop.stop_requested()) return;
        buffer.insert(buffer.end(), chunk->begin(), chunk->end());
        if (buffer.size() < threshold) continue;

        if (window_ && buffer.size() > *window_) {
            const std::size_t cut = settleCut(buffer, *window_);
            const std::optional<QString> head = pass(std::span<const float>(buffer).first(cut), stop, cancelled);
            if (cancelled) return;
            // A failed pass loses only the draft's words for this stretch; the final transcript
            // is made from the whole recording anyway.
            if (head && !head->isEmpty()) settled = settled.isEmpty() ? *head : settled + u' ' + *head;
            // The samples go even when their pass failed or gave no words; keeping them would let
            // the buffer outgrow the window for good.
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(cut));
        }
        // Taken after the cut, so a shortened buffer returns to short steps: 490000 samples cut at
        // 479200 leave 10800, and the next pass is due at 21200.
        threshold = nextThreshold(buffer.size());

        const std::optional<QString> tail = pass(buffer, stop, cancelled);
        if (cancelled) return;
        if (!tail) continue;
        const QString text = settled.isEmpty() ? *tail : tail->isEmpty() ? settled : settled + u' ' + *tail;
        if (!text.isEmpty()) deliver(text, onUpdate, stop);
    }
}

void ParakeetLiveSession::deliver(const QString& text, const UpdateHandler& onUpdate, std::stop_token stop) {
    struct Handshake {
        std::mutex mutex;
        std::condition_variable_any done;
        bool delivered = false;
    };
    // Shared with the posted call, which may run after a cancelled wait has already left this
    // function.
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
    // Also returns when a stop is requested. Without the token, stop() on the main thread would
    // wait for the loop while the loop waited for the main thread.
    handshake->done.wait(lock, stop, [&] { return handshake->delivered; });
}

void ParakeetLiveSession::markEnded() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(endMutex_);
        ended_ = true;
        // Taking the handlers out under the lock means each is posted once, and the posting itself
        // happens without holding it.
        handlers.swap(endHandlers_);
    }
    for (auto& handler : handlers)
        postToMain(std::move(handler));
}

void ParakeetLiveSession::whenLoopEnds(std::function<void()> handler) {
    {
        std::lock_guard lock(endMutex_);
        // Checked under the same lock in which markEnded() sets the flag and empties the list, so
        // a handler cannot slip in between and be forgotten.
        if (started_ && !ended_) {
            endHandlers_.push_back(std::move(handler));
            return;
        }
    }
    postToMain(std::move(handler));
}

void ParakeetLiveSession::stop() {
    stop_.request_stop();
    loop_.reset();
    // A loop stopped before it began never said it ended.
    {
        std::lock_guard lock(endMutex_);
        // Either the loop has already announced its end, or there was none to announce.
        if (ended_ || !started_) {
            manager_->release();
            return;
        }
    }
    markEnded();
    // Released only after the queue is gone, since a running pass still uses the recogniser.
    manager_->release();
}

} // namespace tavo
