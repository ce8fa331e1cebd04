/*
 * Pins down how a shortcut, made of a key code and a mask of modifier bits, is shown, classified
 * and stored as JSON, and how speech profiles are named and parsed. Most checks run over tables of
 * codes or strings. The stored forms are compared exactly, because a shortcut or a profile is read
 * back from them.
 */
#include "core/DictationShortcut.h"
#include "core/SpeechProfile.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// Each constant is a single bit, so they combine with |. The value 0x80000 is the 524288 that
// appears in the JSON of the default shortcut.
constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, fn = 0x800000;

TEST(DictationShortcutTest, DisplayStringsUseLinuxNames) {
    struct Case {
        std::uint16_t key;
        std::uint64_t flags;
        const char* shown;
    };
    // A modifier key shows its own name and no prefix, with or without its flag: 61 is "Right Alt"
    // and not "Alt+Right Alt". For other keys the prefixes come in the fixed order Ctrl, Alt,
    // Shift, Super, and the fn bit is not shown. A code without a name falls back to its number,
    // as in "Key 1000".
    const Case cases[] = {
        {61, option, "Right Alt"},
        {61, 0, "Right Alt"},
        {2, control | option, "Ctrl+Alt+D"},
        {2, command | shift | option | control, "Ctrl+Alt+Shift+Super+D"},
        {2, fn, "D"},
        {57, command, "Super+Caps Lock"},
        {122, command, "Super+F1"},
        {96, 0, "F5"},
        {115, control, "Ctrl+Home"},
        {114, control, "Ctrl+Insert"},
        {117, control, "Ctrl+Delete"},
        {121, control, "Ctrl+Page Down"},
        {50, control, "Ctrl+`"},
        {83, control, "Ctrl+KP 1"},
        {76, option, "Alt+KP Enter"},
        {256, control, "Ctrl+Print"},
        {1000, control, "Ctrl+Key 1000"},
        {49, control, "Ctrl+Space"},
        {53, 0, "Esc"},
        {54, command, "Right Super"},
        {59, control, "Left Ctrl"},
        {63, fn, "Fn"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictationShortcut({c.key, c.flags}).displayString(), QString::fromUtf8(c.shown)) << c.key;
    }
}

TEST(DictationShortcutTest, ModifierTables) {
    for (std::uint16_t code = 0; code < 130; ++code) {
        // Nine codes count as modifiers: 54 to 63 without 57, which is Caps Lock and acts as an
        // ordinary key. Both functions must agree on this for each code.
        const bool modifierOnly = code >= 54 && code <= 63 && code != 57;
        EXPECT_EQ(DictationShortcut({code, 0}).isModifierOnly(), modifierOnly) << code;
        EXPECT_EQ(DictationShortcut::modifierFlag(code).has_value(), modifierOnly) << code;
    }
    EXPECT_EQ(DictationShortcut::modifierFlag(63), ModifierFlag::function);
    EXPECT_EQ(DictationShortcut::modifierFlag(61), ModifierFlag::option);
    EXPECT_EQ(DictationShortcut::modifierFlag(62), ModifierFlag::control);
    EXPECT_EQ(DictationShortcut::modifierFlag(60), ModifierFlag::shift);
    EXPECT_EQ(DictationShortcut::modifierFlag(55), ModifierFlag::command);
    EXPECT_EQ(DictationShortcut::keyName(10), QStringLiteral("<"));
    EXPECT_EQ(DictationShortcut::keyName(22), QStringLiteral("6"));
}

TEST(DictationShortcutTest, JsonRoundTripAndRejects) {
    const DictationShortcut def;
    EXPECT_EQ(def.toJson(), QByteArray(R"({"keyCode":61,"modifiersRawValue":524288})"));
    const DictationShortcut custom{2, control | option};
    EXPECT_EQ(DictationShortcut::fromJson(custom.toJson()), custom);
    // 65535 is the largest key code that fits the 16-bit field, and the order of the keys in the
    // text does not matter.
    EXPECT_EQ(DictationShortcut::fromJson(R"({"modifiersRawValue":0,"keyCode":65535})"), (DictationShortcut{65535, 0}));
    // Converted carelessly to 16 bits, 65536 would become 0, -1 would become 65535 and 2.5 would
    // become 2, each a valid but wrong key. They are refused, as are missing keys, a number in
    // quotes and text that is not an object.
    for (const char* bad :
         {R"({"keyCode":2})", R"({"modifiersRawValue":0})", R"({"keyCode":65536,"modifiersRawValue":0})",
          R"({"keyCode":-1,"modifiersRawValue":0})", R"({"keyCode":2.5,"modifiersRawValue":0})",
          R"({"keyCode":"2","modifiersRawValue":0})", R"([2,0])", "", "{"}) {
        EXPECT_FALSE(DictationShortcut::fromJson(bad).has_value()) << bad;
    }
}

TEST(SpeechProfileTest, CasesTitlesAndParsing) {
    // The arrays below have four entries and are indexed by the size of allSpeechProfiles, so a
    // fifth profile must stop the test here.
    ASSERT_EQ(allSpeechProfiles.size(), 4u);
    const char* titles[] = {"Standard", "Polished Speech", "Every Word", "Quiet Voice"};
    const char* raws[] = {"standard", "disfluencyAssist", "verbatim", "softSpeech"};
    for (std::size_t i = 0; i < allSpeechProfiles.size(); ++i) {
        EXPECT_EQ(title(allSpeechProfiles[i]), QString::fromUtf8(titles[i]));
        EXPECT_EQ(rawValue(allSpeechProfiles[i]), QString::fromUtf8(raws[i]));
        EXPECT_EQ(speechProfileFromRaw(QString::fromUtf8(raws[i])), allSpeechProfiles[i]);
        EXPECT_FALSE(detail(allSpeechProfiles[i]).isEmpty());
    }
    // "Standard" is the title of a profile; its raw value starts with a small letter, and titles
    // are not accepted in its place.
    EXPECT_FALSE(speechProfileFromRaw(QStringLiteral("Standard")).has_value());
    EXPECT_EQ(detail(SpeechProfile::disfluencyAssist),
              QStringLiteral(
                  "Removes filler sounds like “um,” repeated words, and anything you replace with “scratch that.”"));
}

} // namespace
