#pragma once

#include <atomic>
#include <functional>

namespace tavo {

// What a recogniser is for: the final pass a user waits for, or the live preview's passes.
enum class RecognizerUse { finalPass, livePreview };

// Thread counts of the engine passes over one loaded model. The engine's threads spin at a
// barrier after every step, so a pass runs fastest with one thread per core it can have to
// itself and crawls with more: one thread waiting for a core makes all the others spin (on a
// machine compiling beside it, six threads took 26 s for 5 s of speech, four 1 s). So a pass
// takes all but two of the cores other programs leave free (two stay for the desktop and the
// audio capture): six of eight on an idle machine, fewer on a busy one. A live preview that runs
// while a final pass is under way (the next dictation recording while the last one is
// transcribed) makes do with the one core the final pass leaves.
class EngineThreads {
public:
    // Cores' worth of work other programs did lately.
    using OtherLoad = std::function<double()>;

    // Passes take at most `passThreads` threads (forPass of the active cores in the product);
    // with `otherLoad`, fewer when other programs keep some of the `activeCores` busy.
    explicit EngineThreads(int passThreads, int activeCores = 0, OtherLoad otherLoad = {});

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
    // All but two of the cores other programs leave free, at least one, at most `passThreads`.
    static int forFreeCores(int passThreads, int activeCores, double otherBusyCores);
    // A live-preview pass beside a running final pass.
    static constexpr int previewBesideFinalPass = 1;

private:
    int freeThreads();

    int passThreads_;
    int activeCores_;
    OtherLoad otherLoad_;
    std::atomic<int> finalPasses_{0};
};

} // namespace tavo
