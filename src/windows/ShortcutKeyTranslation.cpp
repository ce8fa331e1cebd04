/*
 * Turns a Qt key event into the KeyEvent form that ShortcutRecorder::handle takes. The native key
 * is mapped to a stored code first, and that code then decides between a modifier change, an
 * ordinary key press and no result. Modifier bits come from the event itself, so nothing is
 * remembered between calls.
 */
#include "windows/ShortcutKeyTranslation.h"

#include "core/DictationShortcut.h"
#include "platform/NativeKeyMap.h"

#include <QKeyEvent>

namespace tavo {
namespace {

constexpr std::uint16_t capsLockKeyCode = 57;

std::uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= static_cast<std::uint64_t>(ModifierFlag::shift);
    if (modifiers & Qt::ControlModifier) flags |= static_cast<std::uint64_t>(ModifierFlag::control);
    if (modifiers & Qt::AltModifier) flags |= static_cast<std::uint64_t>(ModifierFlag::option);
    if (modifiers & Qt::MetaModifier) flags |= static_cast<std::uint64_t>(ModifierFlag::command);
    return flags;
}

} // namespace

std::optional<RecordedKey> recordedKey(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress;
    if ((!press && event.type() != QEvent::KeyRelease) || event.isAutoRepeat()) return std::nullopt;

    const std::optional<std::uint16_t> code = NativeKeyMap::keyCode(event.nativeVirtualKey());
    std::uint64_t flags = flagsOf(event.modifiers());
    const auto modifier = code ? DictationShortcut::modifierFlag(*code) : std::nullopt;
    // Both tests fail when there is no code, so `*code` below always has a value.
    if (modifier || code == capsLockKeyCode) {
        // X reports the state from before the change; the recorder wants the state after it.
        if (modifier) {
            // With Shift held, a Control press arrives with Shift alone and the OR adds Control;
            // its release arrives with both and the AND leaves Shift.
            const auto bit = static_cast<std::uint64_t>(*modifier);
            flags = press ? flags | bit : flags & ~bit;
        }
        return RecordedKey{{KeyEvent::Type::flagsChanged, *code, flags}, true};
    }
    if (!press) return std::nullopt;
    // The 0 names no key here; callers must check `named` before using the code.
    if (!code) return RecordedKey{{KeyEvent::Type::keyDown, 0, flags}, false};
    return RecordedKey{{KeyEvent::Type::keyDown, *code, flags}, true};
}

} // namespace tavo
