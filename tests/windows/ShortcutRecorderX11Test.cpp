// The shortcut recorder on the real X server: the window is armed by a click and keys arrive
// from XTest as a user's keyboard would send them.
#include "SettingsTestSupport.h"

#include "desktop/UserKeyboard.h"
#include "windows/SettingsWindowController.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QWindow>

#include <X11/keysym.h>

using namespace tavo;
using namespace tavo::test;

namespace {

class ShortcutRecorderOnX11 : public FreshSettings {
protected:
    SettingsDesktop desktop;
    std::unique_ptr<SettingsWindowController> settings;
    std::vector<DictationShortcut> saves;
    UserKeyboard keyboard;

    void SetUp() override {
        FreshSettings::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !keyboard.isAvailable())
            GTEST_SKIP() << "needs the X server and XTest";
        settings = std::make_unique<SettingsWindowController>(desktop.services());
        settings->onSettingsChange = [this](const DictationShortcut& s, ActivationMode) { saves.push_back(s); };
        settings->show(SettingsWindowController::dictation);
        ASSERT_TRUE(waitUntil([this] { return settings->window()->isActiveWindow(); }));
        settings->shortcutButton()->click();
        ASSERT_TRUE(settings->isCapturing());
        ASSERT_TRUE(waitUntil([this] { return settings->shortcutButton()->hasFocus(); }));
    }
    void TearDown() override {
        if (settings) settings->window()->close();
    }
};

TEST_F(ShortcutRecorderOnX11, RightAltAloneAndThenCtrlK) {
    keyboard.tap(XK_Alt_R);
    ASSERT_TRUE(waitUntil([this] { return !saves.empty(); }));
    EXPECT_EQ(saves, (std::vector<DictationShortcut>{DictationShortcut{61, 0x80000}}));
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Right Alt"));

    settings->shortcutButton()->click();
    keyboard.press(XK_Control_L);
    keyboard.tap(XK_k);
    keyboard.release(XK_Control_L);
    ASSERT_TRUE(waitUntil([this] { return saves.size() == 2; }));
    EXPECT_EQ(saves[1], DictationShortcut({40, 0x40000}));
    EXPECT_EQ(Settings::dictationShortcut(), saves[1]);
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Ctrl+K"));
    // Nothing more arrives from the releases.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.size(), 2u);
}

// Keys as a keyboard sends them, each shown by its name; a modifier held with a key is recorded
// with that key, never alone.
TEST_F(ShortcutRecorderOnX11, EveryKeyIsRecordedWithItsModifierAndShownByName) {
    struct Case {
        const char* name;
        unsigned long modifier; // 0: none
        unsigned long key;
        DictationShortcut recorded;
        const char* shown;
    };
    const Case cases[] = {
        {"Ctrl with keypad 1", XK_Control_L, XK_KP_1, {83, 0x40000}, "Ctrl+KP 1"},
        {"Alt with keypad Enter", XK_Alt_L, XK_KP_Enter, {76, 0x80000}, "Alt+KP Enter"},
        {"F5 alone", 0, XK_F5, {96, 0}, "F5"},
        {"Ctrl with Home", XK_Control_L, XK_Home, {115, 0x40000}, "Ctrl+Home"},
        {"Ctrl with Insert", XK_Control_L, XK_Insert, {114, 0x40000}, "Ctrl+Insert"},
        {"Ctrl with Delete", XK_Control_L, XK_Delete, {117, 0x40000}, "Ctrl+Delete"},
        {"Ctrl with Page Down", XK_Control_L, XK_Next, {121, 0x40000}, "Ctrl+Page Down"},
        {"Ctrl with the backtick", XK_Control_L, XK_grave, {50, 0x40000}, "Ctrl+`"},
        {"Ctrl with Print", XK_Control_L, XK_Print, {256, 0x40000}, "Ctrl+Print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = saves.size();
        if (!settings->isCapturing()) settings->shortcutButton()->click();
        ASSERT_TRUE(waitUntil([this] { return settings->shortcutButton()->hasFocus(); }));
        if (c.modifier) keyboard.press(c.modifier);
        keyboard.tap(c.key);
        if (c.modifier) keyboard.release(c.modifier);
        ASSERT_TRUE(waitUntil([&] { return saves.size() > before; }));
        EXPECT_EQ(saves.back(), c.recorded);
        EXPECT_EQ(settings->shortcutButton()->text(), QString::fromUtf8(c.shown));
    }
}

// A key that no stored code names cannot be recorded; the modifier held with it is not recorded
// alone either.
TEST_F(ShortcutRecorderOnX11, AModifierHeldWithAnUnrecordableKeyIsNotRecordedAlone) {
    keyboard.press(XK_Control_L);
    keyboard.tap(0x1008FF12); // XF86AudioMute
    keyboard.release(XK_Control_L);
    // Escape ends the recording after those keys have been handled.
    keyboard.tap(XK_Escape);
    ASSERT_TRUE(waitUntil([this] { return !settings->isCapturing(); }));
    EXPECT_TRUE(saves.empty());
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKey::dictationShortcut));
}

TEST_F(ShortcutRecorderOnX11, EscapeCancelsAndCapsLockIsIgnored) {
    keyboard.tap(XK_Caps_Lock);
    keyboard.tap(XK_Caps_Lock); // back off again
    keyboard.tap(XK_Escape);
    ASSERT_TRUE(waitUntil([this] { return !settings->isCapturing(); }));
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Right Alt"));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKey::dictationShortcut));
}

} // namespace
