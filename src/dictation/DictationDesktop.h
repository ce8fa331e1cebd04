#pragma once

#include "core/AppContextSnapshot.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tavo {

// What a dictation needs of the desktop: who it is for, and putting the text there.
// Main thread only; the answers that have to ask other applications come back later, on the
// main thread.
class DictationDesktop {
public:
    enum class InsertionResult {
        inserted,                 // on the clipboard and the paste keystroke sent
        copiedNeedsAccessibility, // keystrokes are not possible here: left on the clipboard
        copiedPasteFailed,        // the keystroke could not be made: left on the clipboard
    };

    virtual ~DictationDesktop() = default;

    // The focused window and its application now (process and window 0 when there is none),
    // with the private session's state. No details of the text field yet.
    virtual AppContextSnapshot captureWindow() = 0;
    // The whole target now: the window as above plus whether the focused field is a password
    // field and where its caret is.
    virtual void captureContext(std::function<void(AppContextSnapshot)> done) = 0;

    // Pastes `text` into the focused field. Insertions happen in the order asked for.
    virtual void insert(const QString& text, const AppContextSnapshot& context,
                        std::function<void(InsertionResult)> done) = 0;
    // Whether a dictation is being recorded now: a paste that waits for the user to let go of
    // a modifier key keeps waiting while the key may be the one held for that dictation.
    virtual void setDictationRecording(bool) {}
    // Leaves `text` on the clipboard for the user to paste by hand (a password only briefly).
    virtual void leaveOnClipboard(const QString& text, bool secure) = 0;
    // Removes `text` if it is exactly what stands before the caret of the same window's focused
    // field, with nothing selected; true when it was removed.
    virtual void undoExact(const QString& text, std::int32_t processIdentifier, std::uint64_t windowID,
                           std::function<void(bool)> done) = 0;
};

} // namespace tavo
