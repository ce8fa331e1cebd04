#pragma once

namespace tavo {

// Keystrokes Tavo sends to the focused window as if the user typed them. Each call may wait
// for the X server: call it from a worker queue, never from the GUI thread.
class KeystrokeSynthesizer {
public:
    virtual ~KeystrokeSynthesizer() = default;

    // The desktop accepts synthesised keystrokes at all.
    virtual bool isAvailable() = 0;
    // Ctrl+V to the focused window. Modifier keys the user still holds are let go first, so the
    // chord stays Ctrl+V. False when the keystrokes cannot be made; then nothing was sent.
    virtual bool paste() = 0;
    // One Backspace, for deleting a selection.
    virtual bool deleteBackward() = 0;
};

} // namespace tavo
