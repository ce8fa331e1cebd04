#pragma once

#include "desktop/ContextCapture.h"
#include "desktop/TextInserter.h"
#include "dictation/DictationDesktop.h"

namespace tavo {

class CorrectionLearningObserver;

// A dictation's desktop on the real one: the target from the focused X window and the
// accessibility service, insertion by clipboard and Ctrl+V with exact undo.
class DesktopDictationTarget final : public DictationDesktop {
public:
    // `observer` (may be null) learns from the user's edits of pasted text.
    DesktopDictationTarget(DesktopServices& services, CorrectionLearningObserver* observer);

    AppContextSnapshot captureWindow() override;
    void captureContext(std::function<void(AppContextSnapshot)> done) override;
    void insert(const QString& text, const AppContextSnapshot& context,
                std::function<void(InsertionResult)> done) override;
    void setDictationRecording(bool recording) override { inserter_.setDictationRecording(recording); }
    void leaveOnClipboard(const QString& text, bool secure) override;
    void undoExact(const QString& text, std::int32_t processIdentifier, std::uint64_t windowID,
                   std::function<void(bool)> done) override;

private:
    ContextCapture capture_;
    TextInserter inserter_;
};

} // namespace tavo
