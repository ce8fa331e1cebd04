#include "speech/EngineThreads.h"

#include <algorithm>

namespace tavo {

EngineThreads::EngineThreads(int passThreads) : passThreads_(std::max(passThreads, 1)) {}

int EngineThreads::forPass(int activeCores) { return std::max(activeCores - 2, 2); }

EngineThreads::Pass EngineThreads::begin(RecognizerUse use) {
    if (use == RecognizerUse::finalPass) {
        finalPasses_.fetch_add(1);
        return Pass(&finalPasses_, passThreads_);
    }
    return Pass(nullptr, finalPasses_.load() > 0 ? std::min(previewBesideFinalPass, passThreads_) : passThreads_);
}

EngineThreads::Pass::Pass(Pass&& other) noexcept : finalPasses_(other.finalPasses_), threads_(other.threads_) {
    other.finalPasses_ = nullptr;
}

EngineThreads::Pass::~Pass() {
    if (finalPasses_) finalPasses_->fetch_sub(1);
}

} // namespace tavo
