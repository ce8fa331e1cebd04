/*
 * Fixed-choice settings are enums in the program and text in the settings file: rawValue gives the
 * text to store, and fromRawValue turns stored text back into a case, or nothing when no case
 * matches. The settings accessors then fall back to a default, so renaming a case makes choices
 * already saved under the old name unreadable.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavo {

struct DictationShortcut;

enum class ActivationMode { hold, toggle };
// With no valid stored mode, an earlier showLiveTranscription switch stored as off gives waveform;
// otherwise the default is fullTranscript.
enum class ListeningDisplayMode { fullTranscript, waveform, signalMeter, hidden };
// Likewise, showHUDNearCaret stored as off gives bottom, otherwise nearTargetWindow.
enum class ListeningDisplayPosition { bottom, top, topLeft, topRight, bottomLeft, bottomRight, nearTargetWindow };
enum class DictationSoundStyle { off, subtle, classic };
enum class AppAppearanceMode { dark };

// Raw values are the case names; parsing is exact and case-sensitive.
QString rawValue(ActivationMode);
QString rawValue(ListeningDisplayMode);
QString rawValue(ListeningDisplayPosition);
QString rawValue(DictationSoundStyle);
QString rawValue(AppAppearanceMode);

// Empty means unknown text. Settings dereferences the result for a table default unchecked, so
// each default must parse.
template <typename E> std::optional<E> fromRawValue(const QString& raw);
template <> std::optional<ActivationMode> fromRawValue<ActivationMode>(const QString&);
template <> std::optional<ListeningDisplayMode> fromRawValue<ListeningDisplayMode>(const QString&);
template <> std::optional<ListeningDisplayPosition> fromRawValue<ListeningDisplayPosition>(const QString&);
template <> std::optional<DictationSoundStyle> fromRawValue<DictationSoundStyle>(const QString&);
template <> std::optional<AppAppearanceMode> fromRawValue<AppAppearanceMode>(const QString&);

// The array's size is deduced from this list; a new enum case must be added here by hand.
inline constexpr std::array allActivationModes{ActivationMode::hold, ActivationMode::toggle};
inline constexpr std::array allListeningDisplayModes{ListeningDisplayMode::fullTranscript,
                                                     ListeningDisplayMode::waveform, ListeningDisplayMode::signalMeter,
                                                     ListeningDisplayMode::hidden};
inline constexpr std::array allListeningDisplayPositions{
    ListeningDisplayPosition::bottom,          ListeningDisplayPosition::top,
    ListeningDisplayPosition::topLeft,         ListeningDisplayPosition::topRight,
    ListeningDisplayPosition::bottomLeft,      ListeningDisplayPosition::bottomRight,
    ListeningDisplayPosition::nearTargetWindow};
inline constexpr std::array allDictationSoundStyles{DictationSoundStyle::off, DictationSoundStyle::subtle,
                                                    DictationSoundStyle::classic};

// The sentences that tell the user how to use the shortcut in each mode.
QString configuredInstruction(ActivationMode mode, const DictationShortcut& shortcut);
QString shortcutTestInstruction(ActivationMode mode, const DictationShortcut& shortcut);

} // namespace tavo
