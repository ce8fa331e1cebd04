/*
 * Names the user's dictation key for display and stores it as JSON. A shortcut is a key code plus
 * a word of modifier flags, and both the text and the lookups follow from fixed tables of those
 * codes. A modifier key used alone is shown by its own name, while any other key is shown after
 * the modifiers held with it. Reading accepts exact whole numbers in range and otherwise gives
 * nothing, so a damaged setting does not become some other key.
 */
#include "core/DictationShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <limits>
#include <utility>

namespace tavo {
namespace {

// Names are UTF-8, since the arrow keys have names outside ASCII.
struct KeyNameEntry {
    std::uint16_t code;
    const char* name;
};

// Laid out as a table of key codes. Every key the desktop's key map stores has its name here,
// written as the desktop's own shortcut settings write its key symbol ("Page Down", "KP 1", "`").
// clang-format off
constexpr KeyNameEntry keyNames[] = {
    {0, "A"},   {1, "S"},   {2, "D"},   {3, "F"},      {4, "H"},     {5, "G"},      {6, "Z"},
    {7, "X"},   {8, "C"},   {9, "V"},   {10, "<"},     {11, "B"},    {12, "Q"},     {13, "W"},
    {14, "E"},  {15, "R"},  {16, "Y"},  {17, "T"},     {18, "1"},    {19, "2"},     {20, "3"},
    {21, "4"},  {22, "6"},  {23, "5"},  {24, "="},     {25, "9"},    {26, "7"},     {27, "-"},
    {28, "8"},  {29, "0"},  {30, "]"},  {31, "O"},     {32, "U"},    {33, "["},     {34, "I"},
    {35, "P"},  {36, "Return"}, {37, "L"}, {38, "J"},  {39, "'"},    {40, "K"},     {41, ";"},
    {42, "Backslash"}, {43, ","}, {44, "/"}, {45, "N"}, {46, "M"},   {47, "."},     {48, "Tab"},
    {49, "Space"}, {50, "`"}, {51, "Backspace"}, {53, "Esc"},
    {54, "Right Super"}, {55, "Left Super"}, {56, "Left Shift"}, {57, "Caps Lock"}, {58, "Left Alt"},
    {59, "Left Ctrl"}, {60, "Right Shift"}, {61, "Right Alt"}, {62, "Right Ctrl"}, {63, "Fn"},
    {64, "F17"}, {65, "KP ."}, {67, "KP *"}, {69, "KP +"}, {71, "Num Lock"}, {75, "KP /"},
    {76, "KP Enter"}, {78, "KP -"}, {79, "F18"}, {80, "F19"}, {81, "KP ="}, {82, "KP 0"},
    {83, "KP 1"}, {84, "KP 2"}, {85, "KP 3"}, {86, "KP 4"}, {87, "KP 5"}, {88, "KP 6"},
    {89, "KP 7"}, {90, "F20"}, {91, "KP 8"}, {92, "KP 9"},
    {96, "F5"}, {97, "F6"}, {98, "F7"}, {99, "F3"}, {100, "F8"}, {101, "F9"}, {103, "F11"},
    {105, "F13"}, {106, "F16"}, {107, "F14"}, {109, "F10"}, {110, "Menu"}, {111, "F12"}, {113, "F15"},
    {114, "Insert"}, {115, "Home"}, {116, "Page Up"}, {117, "Delete"}, {118, "F4"}, {119, "End"},
    {120, "F2"}, {121, "Page Down"}, {122, "F1"},
    {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
    {256, "Print"}, {257, "Scroll Lock"}, {258, "Pause"},
};
// clang-format on

std::optional<std::uint64_t> exactUnsigned(const QJsonValue& value, std::uint64_t max) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // A fraction, a negative or an oversized number is refused instead of rounded or wrapped:
    // 65536 as a key code would otherwise become 0, the key "A".
    if (!std::isfinite(d) || d < 0 || std::floor(d) != d || d > static_cast<double>(max)) return std::nullopt;
    return static_cast<std::uint64_t>(d);
}

} // namespace

// These are the same nine codes for which `modifierFlag` gives a flag; a code added to one switch
// belongs in the other too. Caps Lock (57) is in neither and counts as an ordinary key.
bool DictationShortcut::isModifierOnly() const {
    switch (keyCode) {
    case 54:
    case 55:
    case 56:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63: return true;
    default: return false;
    }
}

QString DictationShortcut::keyName(std::uint16_t keyCode) {
    for (const auto& entry : keyNames) {
        if (entry.code == keyCode) return QString::fromUtf8(entry.name);
    }
    // Codes without an entry still get a readable name: 52 gives "Key 52".
    return QStringLiteral("Key %1").arg(keyCode);
}

// The left and right keys of a pair share one flag, so the flag alone cannot tell which side was
// pressed; the key code can.
std::optional<ModifierFlag> DictationShortcut::modifierFlag(std::uint16_t keyCode) {
    switch (keyCode) {
    case 54:
    case 55: return ModifierFlag::command;
    case 56:
    case 60: return ModifierFlag::shift;
    case 58:
    case 61: return ModifierFlag::option;
    case 59:
    case 62: return ModifierFlag::control;
    case 63: return ModifierFlag::function;
    default: return std::nullopt;
    }
}

QString DictationShortcut::displayString() const {
    // The flags are ignored here. The default shortcut, key 61 with the option flag, reads "Right
    // Alt" and not "Alt+Right Alt".
    if (isModifierOnly()) return keyName(keyCode);
    QStringList parts;
    // The array fixes the order of the names. Key 2 with flags 0xC0000 holds control (0x40000) and
    // option (0x80000), which gives "Ctrl+Alt+D". The function flag has no entry and adds no text.
    static constexpr std::pair<ModifierFlag, const char*> order[] = {{ModifierFlag::control, "Ctrl"},
                                                                     {ModifierFlag::option, "Alt"},
                                                                     {ModifierFlag::shift, "Shift"},
                                                                     {ModifierFlag::command, "Super"}};
    for (const auto& [flag, name] : order) {
        if (has(flag)) parts << QString::fromLatin1(name);
    }
    parts << keyName(keyCode);
    return parts.join(QLatin1Char('+'));
}

QByteArray DictationShortcut::toJson() const {
    QJsonObject object;
    // The casts choose the double constructor, as QJsonValue has none for unsigned integers. A
    // double is exact for whole numbers up to 2^53, far above the defined flags.
    object.insert(QStringLiteral("keyCode"), static_cast<double>(keyCode));
    object.insert(QStringLiteral("modifiersRawValue"), static_cast<double>(modifiersRawValue));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DictationShortcut> DictationShortcut::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto code = exactUnsigned(object.value(QStringLiteral("keyCode")), std::numeric_limits<std::uint16_t>::max());
    // Up to 2^53 a double holds each whole number exactly, hence this limit instead of the full 64
    // bits. Bits outside the known flags are kept, and they count when two shortcuts are compared.
    const auto flags = exactUnsigned(object.value(QStringLiteral("modifiersRawValue")), 1ULL << 53);
    if (!code || !flags) return std::nullopt;
    return DictationShortcut{static_cast<std::uint16_t>(*code), *flags};
}

} // namespace tavo
