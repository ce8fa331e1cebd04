#pragma once

namespace tavo {

// The keystroke an application takes as "paste". Terminals keep Ctrl+V for the program they
// run; xterm-style ones paste only the PRIMARY selection, with Shift+Insert.
enum class PasteKeystroke { controlV, controlShiftV, shiftInsert };

// How a paste keystroke went.
enum class PasteOutcome {
    sent,
    keysStayedDown, // the user held other modifier keys throughout the wait: nothing was sent
    notPossible,    // the keystrokes cannot be made here: nothing was sent
};

// Keystrokes Tavo sends to the focused window as if the user typed them. Each call may wait
// for the X server: call it from a worker queue, never from the GUI thread.
class KeystrokeSynthesizer {
public:
    virtual ~KeystrokeSynthesizer() = default;

    // The desktop accepts synthesised keystrokes at all.
    virtual bool isAvailable() = 0;
    // The paste keystroke to the focused window, once the user has let go of every other
    // modifier key (a synthesised release cannot lift a key held on the real keyboard, and
    // Alt+Ctrl+V means something else). Nothing is sent when the keystrokes cannot be made or
    // the keys stay down too long.
    virtual PasteOutcome paste(PasteKeystroke keystroke) = 0;
    // One Backspace, for deleting a selection.
    virtual bool deleteBackward() = 0;
};

} // namespace tavo
