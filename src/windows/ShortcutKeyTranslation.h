#pragma once

#include "platform/KeyEventMonitor.h"

#include <optional>

class QKeyEvent;

namespace tavo {

// A key event of one of Tavo's windows in the stored shortcut's terms. `named` is false for a
// key that no stored key code names (it can still be pressed, but not recorded).
struct RecordedKey {
    KeyEvent event;
    bool named = true;
};

// Translates a key press or release that Qt delivered (the X keysym it carries decides the key
// code). A modifier key's press or release becomes a flags change with the flags held after
// it; other releases and auto-repeats give nothing.
std::optional<RecordedKey> recordedKey(const QKeyEvent& event);

} // namespace tavo
