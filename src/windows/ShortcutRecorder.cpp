#include "windows/ShortcutRecorder.h"

#include <algorithm>
#include <array>

namespace tavo {
namespace {

constexpr std::uint16_t escapeKeyCode = 53;

// The stored codes of F1 to F20 (the codes the stored form has always used for them).
constexpr std::array<std::uint16_t, 20> functionKeyCodes{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                         103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

} // namespace

bool ShortcutRecorder::acceptedWithoutModifier(std::uint16_t keyCode) {
    return std::find(functionKeyCodes.begin(), functionKeyCodes.end(), keyCode) != functionKeyCodes.end();
}

void ShortcutRecorder::begin() {
    recording_ = true;
    pendingKeyCode_.reset();
    pendingFlags_ = 0;
}

void ShortcutRecorder::stop() { recording_ = false; }

ShortcutRecorder::Outcome ShortcutRecorder::unnamedKeyDown() {
    if (!recording_) return {};
    // The modifier held with it was not pressed alone.
    pendingKeyCode_.reset();
    return {Outcome::Kind::hint, {}};
}

ShortcutRecorder::Outcome ShortcutRecorder::handle(const KeyEvent& event) {
    if (!recording_) return {};
    const std::uint64_t flags = event.modifierFlags & shortcutModifierMask;
    switch (event.type) {
    case KeyEvent::Type::keyDown: {
        if (event.keyCode == escapeKeyCode) {
            stop();
            return {Outcome::Kind::cancelled, {}};
        }
        // A modifier key reported as a key press is handled by its flags change.
        if (DictationShortcut::modifierFlag(event.keyCode) || event.keyCode == 57) return {};
        // Whatever comes of this key, a modifier held with it was not pressed alone.
        pendingKeyCode_.reset();
        if (flags == 0 && !acceptedWithoutModifier(event.keyCode)) return {Outcome::Kind::hint, {}};
        stop();
        return {Outcome::Kind::recorded, DictationShortcut{event.keyCode, flags}};
    }
    case KeyEvent::Type::flagsChanged: {
        const auto flag = DictationShortcut::modifierFlag(event.keyCode);
        if (!flag) return {};
        const auto bit = static_cast<std::uint64_t>(*flag);
        if ((flags & bit) != 0) {
            pendingKeyCode_ = event.keyCode;
            pendingFlags_ = flags;
            return {};
        }
        if (!pendingKeyCode_) return {};
        stop();
        return {Outcome::Kind::recorded, DictationShortcut{*pendingKeyCode_, pendingFlags_}};
    }
    case KeyEvent::Type::keyUp: return {};
    }
    return {};
}

} // namespace tavo
