/*
 * Chooses how many threads an engine pass gets, from the cores other programs leave free and from
 * whether a final pass is running. An atomic count of final passes links the two kinds: a final
 * pass raises it at the start and its Pass object lowers it on destruction.
 */
#include "speech/EngineThreads.h"

#include <algorithm>
#include <cmath>

namespace tavo {

EngineThreads::EngineThreads(int passThreads, int activeCores, OtherLoad otherLoad)
    : passThreads_(std::max(passThreads, 1)), activeCores_(activeCores), otherLoad_(std::move(otherLoad)) {}

int EngineThreads::forPass(int activeCores) { return std::max(activeCores - 2, 2); }

int EngineThreads::forFreeCores(int passThreads, int activeCores, double otherBusyCores) {
    // With 8 cores, 2.6 of them busy and a limit of 6, 5.4 rounds to 5 free cores, which gives 3
    // threads.
    const auto free = static_cast<int>(std::lround(activeCores - std::max(otherBusyCores, 0.0)));
    return std::clamp(free - 2, 1, std::max(passThreads, 1));
}

int EngineThreads::freeThreads() {
    if (!otherLoad_ || activeCores_ < 1) return passThreads_;
    return forFreeCores(passThreads_, activeCores_, otherLoad_());
}

EngineThreads::Pass EngineThreads::begin(RecognizerUse use) {
    if (use == RecognizerUse::finalPass) {
        finalPasses_.fetch_add(1);
        return Pass(&finalPasses_, freeThreads());
    }
    if (finalPasses_.load() > 0) return Pass(nullptr, std::min(previewBesideFinalPass, passThreads_));
    return Pass(nullptr, freeThreads());
}

EngineThreads::Pass::Pass(Pass&& other) noexcept : finalPasses_(other.finalPasses_), threads_(other.threads_) {
    // The moved-from pass gives up the counter, so the final pass is counted down only once.
    other.finalPasses_ = nullptr;
}

EngineThreads::Pass::~Pass() {
    if (finalPasses_) finalPasses_->fetch_sub(1);
}

} // namespace tavo
