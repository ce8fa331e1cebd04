#pragma once

#include "core/SerialQueue.h"
#include "speech/AudioSampleFeed.h"
#include "speech/ParakeetRecognizer.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace tavo {

class ParakeetTranscriber;

// Re-transcribes a growing recording to show the words so far. The session owns a
// recogniser of its own, so it never competes with final transcriptions. Its loop runs on
// a background thread; updates carry the transcript of everything heard so far.
//
// With a window, a pass never re-reads more than about that many samples: once the recording
// outgrows it, its oldest part (up to a quiet moment near the window's end) is transcribed one
// last time, its text settled, and the samples let go. A long meeting then costs each pass the
// same, instead of every pass re-reading the whole meeting.
class ParakeetLiveSession {
public:
    using UpdateHandler = std::function<void(const QString& text)>;

    explicit ParakeetLiveSession(const ParakeetTranscriber& transcriber, std::optional<std::size_t> window = {});
    explicit ParakeetLiveSession(const ParakeetModels& models, std::optional<std::size_t> window = {});
    ~ParakeetLiveSession();
    ParakeetLiveSession(const ParakeetLiveSession&) = delete;
    ParakeetLiveSession& operator=(const ParakeetLiveSession&) = delete;

    // Starts the loop on `audio`; `onUpdate` runs on the main thread and the loop waits for
    // it. A session starts once; later calls do nothing.
    void start(std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate);
    // Cancels the loop, waits until it has ended, then releases the recogniser. Callable
    // from the main thread: the loop never waits for the main thread once cancelled.
    void stop();
    // Runs `handler` on the main thread once the loop has ended by itself or been stopped
    // (at once, posted, when it already has or never started).
    void whenLoopEnds(std::function<void()> handler);

    // Samples the buffer must hold before the next pass, given its size at this pass.
    static std::size_t nextThreshold(std::size_t bufferCount);
    static constexpr std::size_t firstThreshold = 8000;
    // Where a buffer that outgrew `window` is cut: the middle of its quietest tenth of a second
    // among the last ten seconds before the window's end.
    static std::size_t settleCut(std::span<const float> buffer, std::size_t window);

private:
    void run(std::stop_token stop, std::shared_ptr<AudioSampleStream> audio, UpdateHandler onUpdate);
    void deliver(const QString& text, const UpdateHandler& onUpdate, std::stop_token stop);
    // The cleaned text of one pass; nothing when cancelled (`cancelled` set) or failed.
    std::optional<QString> pass(std::span<const float> samples, std::stop_token stop, bool& cancelled);
    void markEnded();

    std::unique_ptr<ParakeetRecognizer> manager_;
    std::optional<std::size_t> window_;
    std::mutex endMutex_;
    bool started_ = false;
    bool ended_ = false;
    std::vector<std::function<void()>> endHandlers_;
    std::stop_source stop_;
    // Runs the loop; made by start(), and let go of (waiting for the loop's end) by stop().
    std::unique_ptr<SerialQueue> loop_;
};

} // namespace tavo
