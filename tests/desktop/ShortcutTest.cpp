/*
 * Sends key events through the X server and checks which dictation callbacks the hotkey manager
 * fires, in which order, and that the focused field still gets its keys. The callbacks each append
 * a word to one shared log, which the tests compare as a comma-separated line. SetUp connects the
 * callbacks and sets the mode before it installs the monitors, then focuses the text field and
 * empties its key record, so a test starts with nothing logged by its own keys.
 */
#include "desktop/DesktopFixture.h"
#include "desktop/HotkeyManager.h"
#include "desktop/TextInserter.h"
#include "desktop/UserKeyboard.h"
#include "platform/x11/X11HotKeyRegistrar.h"

#include <QStringList>

#include <X11/keysym.h>

using namespace tavo;

namespace {

class ShortcutTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it must
        // be looked at here before `services` and `app` are used.
        if (IsSkipped() || HasFatalFailure()) return;
        manager.onHoldStart = [this] { log << QStringLiteral("holdStart"); };
        manager.onHoldEnd = [this] { log << QStringLiteral("holdEnd"); };
        manager.onToggle = [this] { log << QStringLiteral("toggle"); };
        manager.onCancel = [this] { log << QStringLiteral("cancel"); };
        manager.setActivationMode(ActivationMode::hold);
        ASSERT_TRUE(manager.installHoldMonitors(*services->keyEvents));
        ASSERT_TRUE(app.focus(QStringLiteral("text")));
        app.takeKeys();
    }

    // The log is never cleared within a test, so `expected` is the whole history so far:
    // "holdStart" first, then "holdStart,holdEnd". The comparison after the wait shows the actual
    // log when the time runs out.
    void waitForLog(const QString& expected) {
        waitFor([&] { return log.join(QLatin1Char(',')) == expected; }, expected.toUtf8().constData());
        EXPECT_EQ(log.join(QLatin1Char(',')), expected);
    }

    HotkeyManager manager;
    QStringList log;
    UserKeyboard user;
};

TEST_F(ShortcutTest, RightAltHoldsAndTheKeysStillArrive) {
    manager.setDictationShortcut(DictationShortcut{61, 0x80000});
    user.press(XK_Alt_R);
    waitForLog(QStringLiteral("holdStart"));
    user.release(XK_Alt_R);
    waitForLog(QStringLiteral("holdStart,holdEnd"));
    user.tap(XK_a);
    waitFor([&] { return app.value() == QLatin1String("a"); }, "the typed letter");
    const QString keys = app.takeKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("text:41"))) << keys.toStdString(); // the A key
    // The letter typed after the release must not have started another hold.
    EXPECT_EQ(log.join(QLatin1Char(',')), QStringLiteral("holdStart,holdEnd"));
}

TEST_F(ShortcutTest, EscapeCancelsAndStillReachesTheField) {
    user.tap(XK_Escape);
    waitForLog(QStringLiteral("cancel"));
    // Each poll empties the field's key record, so every reply is searched as it comes; reading it
    // a second time would no longer show Escape.
    waitFor([&] { return app.takeKeys().contains(QStringLiteral("text:1000000")); }, "the field to get Escape");
}

TEST_F(ShortcutTest, CtrlAltDToggles) {
    const HotKeyRegistration registration = manager.registerToggleHotkey(*services->hotKeys);
    ASSERT_TRUE(registration.registered) << registration.message.toStdString();
    // Both modifiers go down before D and come up after it, so D arrives while they are held.
    const auto chord = [&] {
        user.press(XK_Control_L);
        user.press(XK_Alt_L);
        user.tap(XK_d);
        user.release(XK_Alt_L);
        user.release(XK_Control_L);
    };
    chord();
    waitForLog(QStringLiteral("toggle"));
    // With Num Lock on, the X server sees another modifier state: it must still work.
    user.tap(XK_Num_Lock);
    chord();
    // Puts Num Lock back: its state belongs to the X server and would outlast this test.
    user.tap(XK_Num_Lock);
    waitForLog(QStringLiteral("toggle,toggle"));

    // Another program holding the same keys cannot have them, and is told why.
    X11HotKeyRegistrar other;
    const HotKeyRegistration refused = other.registerHandsFreeHotKey([] {});
    EXPECT_FALSE(refused.registered);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("already in use"))) << refused.message.toStdString();
}

TEST_F(ShortcutTest, APasteIsNotTheUsersControlKey) {
    manager.setDictationShortcut(DictationShortcut{59, 0x40000}); // Left Ctrl alone
    TextInserter inserter(*services, nullptr);
    std::optional<TextInserter::Result> result;
    // The result comes through the callback, so `result` stays empty until then and is only read
    // after the wait.
    inserter.insert(QStringLiteral("pasted"), std::nullopt, [&](TextInserter::Result r) { result = r; });
    waitFor([&] { return result.has_value(); }, "the insertion");
    ASSERT_EQ(*result, TextInserter::Result::inserted);
    waitFor([&] { return app.value() == QLatin1String("pasted"); }, "the pasted text");
    // The user's own Ctrl press comes after the paste's: it must be the only one the manager
    // sees (the paste's key events arrived before the text did).
    user.tap(XK_Control_L);
    waitForLog(QStringLiteral("holdStart,holdEnd"));
    // The log already matches here; the extra time lets a late event from the paste show up as a
    // further entry.
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(log.join(QLatin1Char(',')), QStringLiteral("holdStart,holdEnd"));
}

} // namespace
