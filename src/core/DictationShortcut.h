#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavo {

// Modifier flags as stored with a shortcut (the stored form keeps these values).
enum class ModifierFlag : std::uint64_t {
    shift = 0x20000,
    control = 0x40000,
    option = 0x80000,
    command = 0x100000,
    function = 0x800000,
};
inline constexpr std::uint64_t shortcutModifierMask = 0x9E0000;

// The user's dictation key: one key with optional modifiers, or a modifier key alone.
struct DictationShortcut {
    std::uint16_t keyCode = 61;
    std::uint64_t modifiersRawValue = 0x80000;

    static DictationShortcut defaultShortcut() { return {}; }

    bool isModifierOnly() const;
    bool has(ModifierFlag flag) const { return (modifiersRawValue & static_cast<std::uint64_t>(flag)) != 0; }
    // Linux names: "Right Alt", "Ctrl+Alt+D".
    QString displayString() const;

    static QString keyName(std::uint16_t keyCode);
    static std::optional<ModifierFlag> modifierFlag(std::uint16_t keyCode);

    // Compact JSON: {"keyCode":61,"modifiersRawValue":524288}.
    QByteArray toJson() const;
    static std::optional<DictationShortcut> fromJson(const QByteArray& json);

    friend bool operator==(const DictationShortcut&, const DictationShortcut&) = default;
};

} // namespace tavo
