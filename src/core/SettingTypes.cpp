/*
 * Converts setting values to text and back, and words the shortcut instructions shown to the user.
 * The rawValue() overloads hold the texts; fromRawValue() looks through a list of values for one
 * whose rawValue() equals the input, so no second table has to be kept in step. A value absent
 * from its list can be turned into text but not read back.
 */
#include "core/SettingTypes.h"

#include "core/DictationShortcut.h"

namespace tavo {
namespace {

// Compares exactly, case included: "toggle" finds ActivationMode::toggle, while "Toggle", empty or
// unknown text gives nothing, and the caller must choose what to use instead.
template <typename E, std::size_t N> std::optional<E> parse(const QString& raw, const std::array<E, N>& cases) {
    for (E value : cases) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

} // namespace

// These texts are what fromRawValue() accepts, so changing one makes text saved under the old
// spelling unreadable.
QString rawValue(ActivationMode mode) {
    return mode == ActivationMode::toggle ? QStringLiteral("toggle") : QStringLiteral("hold");
}

QString rawValue(ListeningDisplayMode mode) {
    // Without a default case the compiler can warn when a new enumerator has no text. The empty
    // string after the switch is reached only by a value outside the enumerators.
    switch (mode) {
    case ListeningDisplayMode::fullTranscript: return QStringLiteral("fullTranscript");
    case ListeningDisplayMode::waveform: return QStringLiteral("waveform");
    case ListeningDisplayMode::signalMeter: return QStringLiteral("signalMeter");
    case ListeningDisplayMode::hidden: return QStringLiteral("hidden");
    }
    return {};
}

QString rawValue(ListeningDisplayPosition position) {
    switch (position) {
    case ListeningDisplayPosition::bottom: return QStringLiteral("bottom");
    case ListeningDisplayPosition::top: return QStringLiteral("top");
    case ListeningDisplayPosition::topLeft: return QStringLiteral("topLeft");
    case ListeningDisplayPosition::topRight: return QStringLiteral("topRight");
    case ListeningDisplayPosition::bottomLeft: return QStringLiteral("bottomLeft");
    case ListeningDisplayPosition::bottomRight: return QStringLiteral("bottomRight");
    case ListeningDisplayPosition::nearTargetWindow: return QStringLiteral("nearTargetWindow");
    }
    return {};
}

QString rawValue(DictationSoundStyle style) {
    switch (style) {
    case DictationSoundStyle::off: return QStringLiteral("off");
    case DictationSoundStyle::subtle: return QStringLiteral("subtle");
    case DictationSoundStyle::classic: return QStringLiteral("classic");
    }
    return {};
}

// The argument is ignored, so any value gives "dark".
QString rawValue(AppAppearanceMode) { return QStringLiteral("dark"); }

template <> std::optional<ActivationMode> fromRawValue<ActivationMode>(const QString& raw) {
    return parse(raw, allActivationModes);
}
template <> std::optional<ListeningDisplayMode> fromRawValue<ListeningDisplayMode>(const QString& raw) {
    return parse(raw, allListeningDisplayModes);
}
template <> std::optional<ListeningDisplayPosition> fromRawValue<ListeningDisplayPosition>(const QString& raw) {
    return parse(raw, allListeningDisplayPositions);
}
template <> std::optional<DictationSoundStyle> fromRawValue<DictationSoundStyle>(const QString& raw) {
    return parse(raw, allDictationSoundStyles);
}
// The list holds a single value, so "dark" is the only text accepted; "light", for example, gives
// nothing.
template <> std::optional<AppAppearanceMode> fromRawValue<AppAppearanceMode>(const QString& raw) {
    return parse(raw, std::array{AppAppearanceMode::dark});
}

// Follows how each mode ends a dictation: toggle needs a second press, hold ends on release. If
// displayString() gives "F9", hold mode reads "Hold F9 to dictate; release to stop and insert."
QString configuredInstruction(ActivationMode mode, const DictationShortcut& shortcut) {
    const QString s = shortcut.displayString();
    if (mode == ActivationMode::toggle)
        return QStringLiteral("Press ") + s + QStringLiteral(" to start; press it again to stop and insert.");
    return QStringLiteral("Hold ") + s + QStringLiteral(" to dictate; release to stop and insert.");
}

// The wording for trying the shortcut out mentions no insertion, and toggle mode asks for one
// press instead of two: "Press F9 once."
QString shortcutTestInstruction(ActivationMode mode, const DictationShortcut& shortcut) {
    const QString s = shortcut.displayString();
    if (mode == ActivationMode::toggle) return QStringLiteral("Press ") + s + QStringLiteral(" once.");
    return QStringLiteral("Hold ") + s + QStringLiteral(" briefly, then release.");
}

} // namespace tavo
