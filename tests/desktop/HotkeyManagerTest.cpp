/*
 * Feeds hand-built key events to a HotkeyManager and compares the commands it gives, in order,
 * with an expected comma-separated string. Recorder joins the manager's four callbacks to a log,
 * and each parameterised case builds a new one, feeds its sequence and reads the log. The separate
 * tests reach into the manager between events, to change the shortcut or mode in mid-hold, to look
 * at its state before the event loop has run, or to press a hot key through a fake registrar. The
 * log is not cleared between feeds, so an expected string covers everything since the recorder was
 * built.
 */
#include "desktop/HotkeyManager.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tavo;

namespace {

constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, capsLock = 0x10000;

// A modifier's press and release share this event type, so only the held bits tell them apart:
// flags(61, option) is the press of key 61 and flags(61, 0) its release.
KeyEvent flags(std::uint16_t key, std::uint64_t held) { return {KeyEvent::Type::flagsChanged, key, held}; }
KeyEvent down(std::uint16_t key, std::uint64_t held) { return {KeyEvent::Type::keyDown, key, held}; }
KeyEvent up(std::uint16_t key, std::uint64_t held) { return {KeyEvent::Type::keyUp, key, held}; }

// A manager whose four commands write to a log.
struct Recorder {
    HotkeyManager manager;
    QStringList log;

    Recorder(DictationShortcut shortcut, ActivationMode mode) {
        manager.setDictationShortcut(shortcut);
        manager.setActivationMode(mode);
        // The callbacks capture this, so a recorder has to stay where it was built: a copy's
        // callbacks would still write to the first one's log.
        manager.onHoldStart = [this] { log << QStringLiteral("holdStart"); };
        manager.onHoldEnd = [this] { log << QStringLiteral("holdEnd"); };
        manager.onToggle = [this] { log << QStringLiteral("toggle"); };
        manager.onCancel = [this] { log << QStringLiteral("cancel"); };
    }
    QString feed(const std::vector<KeyEvent>& events) {
        for (const KeyEvent& event : events)
            manager.handleTriggerEvent(event);
        // The manager leaves its commands to a later turn of the event loop. Without this call the
        // log would still lack those of the events just fed.
        QCoreApplication::processEvents();
        return log.join(QLatin1Char(','));
    }
};

const DictationShortcut rightAlt{61, option};
const DictationShortcut ctrlD{2, control};
// The bits are 0x40000 | 0x80000 = 0xC0000. In the cases below, adding shift makes 0xE0000, which
// is refused, while adding capsLock makes 0xD0000, which still matches.
const DictationShortcut ctrlAltD{2, control | option};

struct SequenceCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    DictationShortcut shortcut;
    ActivationMode mode;
    std::vector<KeyEvent> events;
    // The whole log after the events; an empty string means that no command ran.
    const char* expected;
};

class HotkeySequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(HotkeySequenceTest, RecognisesTheShortcut) {
    const SequenceCase& c = GetParam();
    Recorder recorder(c.shortcut, c.mode);
    EXPECT_EQ(recorder.feed(c.events), QString::fromLatin1(c.expected));
}

// Hold mode gives one command on the press and one on the release. Toggle mode gives one for each
// press and none for the release, so press, release, press ends as "toggle,toggle".
INSTANTIATE_TEST_SUITE_P(
    Cases, HotkeySequenceTest,
    ::testing::Values(
        SequenceCase{
            "modifierHold", rightAlt, ActivationMode::hold, {flags(61, option), flags(61, 0)}, "holdStart,holdEnd"},
        SequenceCase{"modifierToggle",
                     rightAlt,
                     ActivationMode::toggle,
                     {flags(61, option), flags(61, 0), flags(61, option)},
                     "toggle,toggle"},
        SequenceCase{
            "otherModifierAlreadyHeld", rightAlt, ActivationMode::hold, {flags(61, option | command)}, "holdStart"},
        SequenceCase{"lettersWhileHeldIgnored",
                     rightAlt,
                     ActivationMode::hold,
                     {flags(61, option), down(0, option), up(0, option)},
                     "holdStart"},
        // Left Alt still held: the release of Right Alt still carries the Alt flag.
        SequenceCase{"leftAltKeepsItHeld",
                     rightAlt,
                     ActivationMode::hold,
                     {flags(58, option), flags(61, option), flags(61, option)},
                     "holdStart"},
        SequenceCase{
            "keyReleasedAfterModifier", ctrlD, ActivationMode::hold, {down(2, control), up(2, 0)}, "holdStart,holdEnd"},
        SequenceCase{
            "extraModifierIsAnotherChord", ctrlAltD, ActivationMode::hold, {down(2, control | option | shift)}, ""},
        SequenceCase{"capsLockDoesNotMatter",
                     ctrlAltD,
                     ActivationMode::hold,
                     {down(2, control | option | capsLock)},
                     "holdStart"},
        SequenceCase{"autoRepeat",
                     ctrlD,
                     ActivationMode::hold,
                     {down(2, control), down(2, control), down(2, control)},
                     "holdStart"},
        SequenceCase{"keyShortcutIgnoresFlags", ctrlD, ActivationMode::hold, {flags(2, control)}, ""},
        SequenceCase{"escapeCancelsAndKeepsHold",
                     rightAlt,
                     ActivationMode::hold,
                     {flags(61, option), down(53, option), flags(61, 0)},
                     "holdStart,cancel,holdEnd"},
        SequenceCase{"escapeRepeats", rightAlt, ActivationMode::toggle, {down(53, 0), down(53, 0)}, "cancel,cancel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HotkeyManagerTest, CommandsRunOnALaterTurn) {
    Recorder recorder(rightAlt, ActivationMode::hold);
    // Goes round feed(), which would run the event loop: the held state must change at once while
    // its command still waits.
    recorder.manager.handleTriggerEvent(flags(61, option));
    EXPECT_TRUE(recorder.log.isEmpty());
    EXPECT_TRUE(recorder.manager.triggerDown());
    EXPECT_EQ(recorder.feed({}), QStringLiteral("holdStart"));
}

TEST(HotkeyManagerTest, NewShortcutForgetsTheHeldOne) {
    Recorder recorder(rightAlt, ActivationMode::hold);
    recorder.feed({flags(61, option)});
    recorder.manager.setDictationShortcut(ctrlD);
    EXPECT_FALSE(recorder.manager.triggerDown());
    // Neither the old key's release nor the new key's may end the forgotten hold, so no "holdEnd"
    // follows.
    EXPECT_EQ(recorder.feed({flags(61, 0), up(2, 0)}), QStringLiteral("holdStart"));
}

TEST(HotkeyManagerTest, ModeSwitchedDuringHoldEndsWithoutCommand) {
    Recorder recorder(rightAlt, ActivationMode::hold);
    recorder.feed({flags(61, option)});
    recorder.manager.setActivationMode(ActivationMode::toggle);
    // The release finds another mode than the press did. It gives neither "holdEnd" nor "toggle",
    // but still clears the held state.
    EXPECT_EQ(recorder.feed({flags(61, 0)}), QStringLiteral("holdStart"));
    EXPECT_FALSE(recorder.manager.triggerDown());
}

class FakeRegistrar : public HotKeyRegistrar {
public:
    HotKeyRegistration registerHandsFreeHotKey(std::function<void()> pressed) override {
        // Kept so that a test can play the key press by calling it. It is empty until the manager
        // registers, and calling an empty std::function throws.
        handler = std::move(pressed);
        return {true, {}};
    }
    std::function<void()> handler;
};

TEST(HotkeyManagerTest, HotKeyTogglesWhateverTheState) {
    Recorder recorder(rightAlt, ActivationMode::hold);
    FakeRegistrar registrar;
    EXPECT_TRUE(recorder.manager.registerToggleHotkey(registrar).registered);
    recorder.feed({flags(61, option)});
    registrar.handler();
    EXPECT_EQ(recorder.feed({}), QStringLiteral("holdStart,toggle"));
    // The toggle came in the middle of a hold and must leave that hold running.
    EXPECT_TRUE(recorder.manager.triggerDown());
}

} // namespace
