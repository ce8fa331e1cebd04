/*
 * Passes a dictation's desktop calls to two helpers built on the same services: one captures the
 * window and its context, the other inserts, copies and undoes text. Only insert() adds a step,
 * translating the inserter's result into the interface's own.
 */
#include "dictation/DesktopDictationTarget.h"

namespace tavo {

DesktopDictationTarget::DesktopDictationTarget(DesktopServices& services, CorrectionLearningObserver* observer)
    : capture_(services), inserter_(services, observer) {}

AppContextSnapshot DesktopDictationTarget::captureWindow() { return capture_.captureWindow(); }

void DesktopDictationTarget::captureContext(std::function<void(AppContextSnapshot)> done) {
    capture_.capture(std::move(done));
}

void DesktopDictationTarget::insert(const QString& text, const AppContextSnapshot& context,
                                    std::function<void(InsertionResult)> done) {
    // The callback owns `done`, which therefore outlives this call if the answer comes later.
    inserter_.insert(text, context, [done = std::move(done)](TextInserter::Result result) {
        // A new result needs a case here: without one `done` is never called, and the controller's
        // job stays marked as processing, holding up those queued behind it.
        switch (result) {
        case TextInserter::Result::inserted: done(InsertionResult::inserted); return;
        case TextInserter::Result::copiedNeedsAccessibility: done(InsertionResult::copiedNeedsAccessibility); return;
        case TextInserter::Result::copiedPasteFailed: done(InsertionResult::copiedPasteFailed); return;
        }
    });
}

void DesktopDictationTarget::leaveOnClipboard(const QString& text, bool secure) {
    inserter_.leaveOnClipboard(text, secure);
}

void DesktopDictationTarget::undoExact(const QString& text, std::int32_t processIdentifier, std::uint64_t windowID,
                                       std::function<void(bool)> done) {
    inserter_.undoExact(text, processIdentifier, windowID, std::move(done));
}

} // namespace tavo
