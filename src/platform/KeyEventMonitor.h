#pragma once

#include <cstdint>
#include <functional>

namespace tavo {

// One key event of the desktop, in the stored shortcut's terms: key codes and modifier flags
// as `DictationShortcut` keeps them. A modifier key's press or release is a `flagsChanged`
// event carrying that key's code and the modifier flags held after the change.
struct KeyEvent {
    enum class Type { keyDown, keyUp, flagsChanged };
    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
};

// Watches every key of the desktop without consuming any: each still reaches the window it
// was meant for. Keystrokes Tavo synthesises itself are not reported. Nothing is kept.
class KeyEventMonitor {
public:
    virtual ~KeyEventMonitor() = default;

    // `handler` runs on the main thread, in the order the keys were pressed. False when the
    // desktop offers no way to watch keys.
    virtual bool start(std::function<void(const KeyEvent&)> handler) = 0;
};

} // namespace tavo
