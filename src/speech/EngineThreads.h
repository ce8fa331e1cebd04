#pragma once

#include <atomic>

namespace tavo {

// What a recogniser is for: the final pass a user waits for, or the live preview's passes.
enum class RecognizerUse { finalPass, livePreview };

// Thread counts of the engine passes over one loaded model. A pass runs fastest on all but two of
// the active cores (at least two threads); more leave the engine's threads, which spin at a
// barrier after every step, waiting for cores the desktop and the audio capture need. Two
// passes at once with that many threads each would crawl, so a live preview that runs while a
// final pass is under way (the next dictation recording while the last one is transcribed)
// makes do with the one core the final pass leaves.
class EngineThreads {
public:
    // Full passes take `passThreads` threads (forPass of the active cores in the product).
    explicit EngineThreads(int passThreads);

    // Held for the length of one pass.
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        ~Pass();
        int threads() const { return threads_; }

    private:
        friend class EngineThreads;
        Pass(std::atomic<int>* finalPasses, int threads) : finalPasses_(finalPasses), threads_(threads) {}
        std::atomic<int>* finalPasses_; // set for a final pass: counted while it runs
        int threads_;
    };

    // Decides a pass's threads when it starts.
    Pass begin(RecognizerUse use);
    int passThreads() const { return passThreads_; }

    // All but two of the active cores, at least two.
    static int forPass(int activeCores);
    // A live-preview pass beside a running final pass.
    static constexpr int previewBesideFinalPass = 1;

private:
    int passThreads_;
    std::atomic<int> finalPasses_{0};
};

} // namespace tavo
