/*
 * Queues work until the field's details arrive, then runs it once, in the order it was queued.
 */
#include "dictation/DictationJob.h"

namespace tavo {

std::shared_ptr<DictationTarget> DictationTarget::settled(AppContextSnapshot snapshot) {
    auto target = std::make_shared<DictationTarget>(std::move(snapshot));
    target->settled_ = true;
    return target;
}

void DictationTarget::settle(const AppContextSnapshot& details) {
    if (settled_) return;
    // Only these two fields are copied, so an earlier markPrivate is kept.
    snapshot_.isSecureField = details.isSecureField;
    snapshot_.caretRect = details.caretRect;
    settled_ = true;
    // With settled_ already true, work that calls whenSettled again runs at once.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& work : waiting)
        work();
}

void DictationTarget::whenSettled(std::function<void()> work) {
    if (settled_)
        work();
    else
        waiting_.push_back(std::move(work));
}

} // namespace tavo
