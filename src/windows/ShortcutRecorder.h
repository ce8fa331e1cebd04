#pragma once

#include "core/DictationShortcut.h"
#include "platform/KeyEventMonitor.h"

#include <cstdint>
#include <optional>

namespace tavo {

// Records the next usable dictation shortcut from key events: a modifier key pressed and
// released alone, or a key pressed with at least one modifier. Escape cancels. Knows nothing of
// widgets; the settings page feeds it and shows what it answers.
class ShortcutRecorder {
public:
    struct Outcome {
        enum class Kind {
            nothing,   // keep recording, nothing to show
            hint,      // a key without modifier: tell the user what is needed
            cancelled, // Escape: recording ended, nothing stored
            recorded,  // recording ended with `shortcut`
        };
        Kind kind = Kind::nothing;
        DictationShortcut shortcut;
    };

    void begin();
    void stop();
    bool isRecording() const { return recording_; }
    std::optional<std::uint16_t> pendingModifierKeyCode() const { return pendingKeyCode_; }

    // One key event while recording (ignored otherwise). Flags outside the shortcut mask
    // (Caps Lock and the rest) never count.
    Outcome handle(const KeyEvent& event);
    // A key the desktop reports that no stored key code names: it cannot be recorded, and a
    // modifier held with it no longer counts as pressed alone.
    Outcome unnamedKeyDown();

    // Keys that may be a shortcut on their own: the function keys. X reports them without any
    // flag of their own, and a bare letter or arrow would fire in every application.
    static bool acceptedWithoutModifier(std::uint16_t keyCode);

private:
    bool recording_ = false;
    std::optional<std::uint16_t> pendingKeyCode_;
    std::uint64_t pendingFlags_ = 0;
};

} // namespace tavo
