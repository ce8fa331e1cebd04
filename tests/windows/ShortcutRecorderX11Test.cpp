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
