// The shortcut recorder as a state machine, fed with key events as the window delivers them,
// and the translation of Qt's key events into those events.
#include "windows/ShortcutRecorder.h"
#include "platform/NativeKeyMap.h"
#include "windows/ShortcutKeyTranslation.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/keysymdef.h>

using namespace tavo;
using Kind = ShortcutRecorder::Outcome::Kind;
using Type = KeyEvent::Type;

namespace {

// Checks the shortcut recorder in two halves that meet at KeyEvent. The recorder tests feed
// hand-written KeyEvents to handle() and judge the Outcome it returns, while the translation tests
// build QKeyEvents and compare what recordedKey() makes of them. begin() has to come before
// handle(), or nothing is recorded. The recorder carries a pressed modifier from one event to the
// next, so the order of events in a row matters. Both tables run as parameterized tests, one test
// for each row. The modifier flags are separate bits, so held keys are combined with |.
constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, capsLock = 0x10000,
                        function = 0x800000;

// An aggregate, so rows can leave out the trailing count. `recorded` is compared just when `last`
// is Kind::recorded; other rows pass {} to fill the place.
struct RecorderCase {
    const char* name;
    std::vector<KeyEvent> events;
    Kind last;                  // the outcome of the last event
    DictationShortcut recorded; // when `last` is recorded
    int recordings = 1;         // how many events recorded something
};

class RecorderCases : public testing::TestWithParam<RecorderCase> {};

TEST_P(RecorderCases, RecordsWhatTheUserMeant) {
    const RecorderCase& c = GetParam();
    ShortcutRecorder recorder;
    recorder.begin();
    // Declared outside the loop so that the outcome of the final event survives it.
    ShortcutRecorder::Outcome outcome;
    int recordings = 0;
    for (const KeyEvent& event : c.events) {
        outcome = recorder.handle(event);
        // Counting over the whole sequence catches a recording that came too early, which the last
        // outcome alone would not show.
        if (outcome.kind == Kind::recorded) ++recordings;
    }
    EXPECT_EQ(outcome.kind, c.last);
    if (c.last == Kind::recorded) {
        EXPECT_EQ(outcome.shortcut, c.recorded);
        // The recorder leaves recording mode by itself once it has a shortcut; nobody calls a stop
        // here.
        EXPECT_FALSE(recorder.isRecording());
    }
    // For a row that ends in a hint, a cancel or nothing, the expected count is 0 whatever its
    // `recordings` field holds.
    EXPECT_EQ(recordings, c.last == Kind::recorded ? c.recordings : 0);
}

// A flagsChanged event is a press if the flags still contain that key's bit and a release if they
// don't. A modifier-only shortcut is stored at the release, but with the flags of the press: Super
// gives 0x100000, Shift on top gives 0x120000, and Shift's release arrives with 0x100000, yet
// 0x120000 is stored with key 56. Caps Lock is masked out: 0x50000 comes in and 0x40000 is stored.
// Bare keys split into two groups: 96 is accepted without a modifier, while 40, 115 and 123 give a
// hint and leave nothing stored.
INSTANTIATE_TEST_SUITE_P(
    Keys, RecorderCases,
    testing::Values(
        RecorderCase{"RightAltAloneOnRelease",
                     {{Type::flagsChanged, 61, option}, {Type::flagsChanged, 61, 0}},
                     Kind::recorded,
                     {61, option}},
        RecorderCase{"RightAltPressAloneStoresNothingYet", {{Type::flagsChanged, 61, option}}, Kind::nothing, {}},
        RecorderCase{
            "CtrlK", {{Type::flagsChanged, 59, control}, {Type::keyDown, 40, control}}, Kind::recorded, {40, control}},
        RecorderCase{"SuperShiftReleasedFirstKeepsBothFlags",
                     {{Type::flagsChanged, 55, command},
                      {Type::flagsChanged, 56, command | shift},
                      {Type::flagsChanged, 56, command}},
                     Kind::recorded,
                     {56, command | shift}},
        RecorderCase{"BareLetterAsksForAModifier", {{Type::keyDown, 40, 0}}, Kind::hint, {}},
        RecorderCase{"EscapeCancels", {{Type::keyDown, 53, 0}}, Kind::cancelled, {}},
        RecorderCase{"EscapeCancelsWithModifiersHeld",
                     {{Type::flagsChanged, 55, command}, {Type::keyDown, 53, command}},
                     Kind::cancelled,
                     {}},
        RecorderCase{"CapsLockAloneIsIgnored",
                     {{Type::flagsChanged, 57, capsLock}, {Type::flagsChanged, 57, 0}},
                     Kind::nothing,
                     {}},
        RecorderCase{"CapsLockNeverJoinsTheFlags",
                     {{Type::flagsChanged, 59, control | capsLock}, {Type::keyDown, 40, control | capsLock}},
                     Kind::recorded,
                     {40, control}},
        RecorderCase{"BareFunctionKeyIsAccepted", {{Type::keyDown, 96, 0}}, Kind::recorded, {96, 0}},
        RecorderCase{"BareArrowIsRefused", {{Type::keyDown, 123, 0}}, Kind::hint, {}},
        RecorderCase{
            "ArrowWithFunctionFlagCountsAsModified", {{Type::keyDown, 126, function}}, Kind::recorded, {126, function}},
        RecorderCase{"BareHomeIsRefused", {{Type::keyDown, 115, 0}}, Kind::hint, {}},
        RecorderCase{"ModifierReleaseWithoutPressStoresNothing", {{Type::flagsChanged, 61, 0}}, Kind::nothing, {}},
        RecorderCase{"KeyUpIsIgnored", {{Type::keyUp, 40, control}}, Kind::nothing, {}}),
    [](const testing::TestParamInfo<RecorderCase>& info) { return std::string(info.param.name); });

TEST(ShortcutRecorder, IgnoresEverythingWhileNotArmedAndStopsAfterOneRecording) {
    ShortcutRecorder recorder;
    // The same event is recorded two lines further down, so the missing begin() is the one reason
    // for the empty outcome here.
    EXPECT_EQ(recorder.handle({Type::keyDown, 40, control}).kind, Kind::nothing);
    recorder.begin();
    EXPECT_EQ(recorder.handle({Type::keyDown, 40, control}).kind, Kind::recorded);
    // A second press after the save is no second recording.
    EXPECT_EQ(recorder.handle({Type::keyDown, 8, control}).kind, Kind::nothing);
}

TEST(ShortcutRecorder, ANewBeginForgetsThePendingModifier) {
    ShortcutRecorder recorder;
    recorder.begin();
    // Leaves key 61 pending: pressed, with its release still to come.
    recorder.handle({Type::flagsChanged, 61, option});
    recorder.begin();
    EXPECT_FALSE(recorder.pendingModifierKeyCode());
    // This release would have completed the shortcut of the first run. After the second begin() it
    // has no press to belong to and is dropped.
    EXPECT_EQ(recorder.handle({Type::flagsChanged, 61, 0}).kind, Kind::nothing);
}

// Qt's key events as the X server reports them: keysym in the native virtual key, modifier
// state from before the change.
struct TranslationCase {
    const char* name;
    QEvent::Type type;
    unsigned long keysym;
    Qt::KeyboardModifiers modifiers;
    // False means that recordedKey() must return an empty optional; the fields after it are then
    // not compared.
    bool expected;
    KeyEvent event;
    // False marks a key without a stored code. The event's type and flags still count, but its
    // keyCode carries no meaning and is not compared.
    bool named = true;
};

class TranslationCases : public testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationCases, GivesTheStoredCodes) {
    const TranslationCase& c = GetParam();
    // The Qt key is Key_unknown in each row, so the code can come from nowhere but the keysym in
    // the native virtual key.
    const QKeyEvent event(c.type, Qt::Key_unknown, c.modifiers, 0, quint32(c.keysym), 0);
    const auto key = recordedKey(event);
    // Has to be an ASSERT: the lines below dereference the optional, which must not happen when it
    // is unexpectedly empty.
    ASSERT_EQ(key.has_value(), c.expected);
    if (!c.expected) return;
    EXPECT_EQ(key->named, c.named);
    EXPECT_EQ(key->event.type, c.event.type);
    EXPECT_EQ(key->event.modifierFlags, c.event.modifierFlags);
    if (c.named) {
        EXPECT_EQ(key->event.keyCode, c.event.keyCode);
    }
}

// X reports modifiers as they were before the event, so the translation has to apply the key's own
// change. Pressing right Alt arrives with no modifier and becomes flags 0x80000; releasing it
// arrives with Alt and becomes 0. Caps Lock yields flags 0 even on its press. The keypad modifier
// is dropped, and both keysyms of the keypad's 1 key give 83, so Num Lock does not change the
// shortcut. Print's code 256 does not fit in one byte.
INSTANTIATE_TEST_SUITE_P(
    X11, TranslationCases,
    testing::Values(
        TranslationCase{
            "RightAltPress", QEvent::KeyPress, XK_Alt_R, Qt::NoModifier, true, {Type::flagsChanged, 61, option}},
        TranslationCase{
            "RightAltRelease", QEvent::KeyRelease, XK_Alt_R, Qt::AltModifier, true, {Type::flagsChanged, 61, 0}},
        TranslationCase{"AltGrIsRightAlt",
                        QEvent::KeyPress,
                        XK_ISO_Level3_Shift,
                        Qt::NoModifier,
                        true,
                        {Type::flagsChanged, 61, option}},
        TranslationCase{"CtrlK", QEvent::KeyPress, XK_k, Qt::ControlModifier, true, {Type::keyDown, 40, control}},
        TranslationCase{
            "SuperIsCommand", QEvent::KeyPress, XK_Super_L, Qt::NoModifier, true, {Type::flagsChanged, 55, command}},
        TranslationCase{"CapsLock", QEvent::KeyPress, XK_Caps_Lock, Qt::NoModifier, true, {Type::flagsChanged, 57, 0}},
        TranslationCase{"LetterReleaseIsNothing", QEvent::KeyRelease, XK_k, Qt::ControlModifier, false, {}},
        TranslationCase{"KeypadOneWithNumLock",
                        QEvent::KeyPress,
                        XK_KP_1,
                        Qt::ControlModifier | Qt::KeypadModifier,
                        true,
                        {Type::keyDown, 83, control}},
        TranslationCase{"KeypadOneWithoutNumLock",
                        QEvent::KeyPress,
                        XK_KP_End,
                        Qt::ControlModifier | Qt::KeypadModifier,
                        true,
                        {Type::keyDown, 83, control}},
        TranslationCase{"Print", QEvent::KeyPress, XK_Print, Qt::ControlModifier, true, {Type::keyDown, 256, control}},
        TranslationCase{"UnnamedKey",
                        QEvent::KeyPress,
                        XK_adiaeresis,
                        Qt::ControlModifier,
                        true,
                        {Type::keyDown, 0, control},
                        false}),
    [](const testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

// A modifier held while another key goes down was not pressed alone, even when that key cannot
// be recorded: its release must not leave a modifier-only shortcut the user never pressed.
TEST(ShortcutRecorder, AModifierHeldWithAnotherKeyIsNeverRecordedAlone) {
    ShortcutRecorder recorder;
    recorder.begin();
    EXPECT_EQ(recorder.handle({Type::flagsChanged, 59, control}).kind, Kind::nothing);
    // Takes no event, since there is no code to pass. Besides returning the hint, it must forget
    // the pending key 59.
    EXPECT_EQ(recorder.unnamedKeyDown().kind, Kind::hint);
    // With key 59 still pending, this release would look like a lone press and release and would
    // store {59, control}.
    EXPECT_EQ(recorder.handle({Type::flagsChanged, 59, 0}).kind, Kind::nothing);
    // A hint does not end the recording, so the user can try again without another begin().
    EXPECT_TRUE(recorder.isRecording());
    // Pressed alone afterwards, it still records.
    recorder.handle({Type::flagsChanged, 59, control});
    const ShortcutRecorder::Outcome alone = recorder.handle({Type::flagsChanged, 59, 0});
    EXPECT_EQ(alone.kind, Kind::recorded);
    // The release carried flags 0; the control bit in the result was kept from the press.
    EXPECT_EQ(alone.shortcut, DictationShortcut({59, control}));
}

// Every key the desktop's key map turns into a stored code has a name of its own, never "Key N".
TEST(ShortcutKeyTranslation, EveryKeyOfTheKeyMapHasItsName) {
    // Walks the key map's own list, so a keysym added there without a display name makes this test
    // fail.
    for (const unsigned long keysym : NativeKeyMap::knownKeysyms()) {
        const std::optional<std::uint16_t> code = NativeKeyMap::keyCode(keysym);
        // Stops before the dereference below, and prints the keysym in hex, as X11 headers write
        // them.
        ASSERT_TRUE(code) << std::hex << keysym;
        EXPECT_FALSE(DictationShortcut::keyName(*code).startsWith(QStringLiteral("Key "))) << std::hex << keysym;
    }
}

TEST(ShortcutKeyTranslation, AutoRepeatGivesNothing) {
    // The final true marks the event as an auto-repeat. Keysym and modifier are those of the CtrlK
    // row above, which does give an event, so the repeat flag is what empties the result.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 0, XK_k, 0, QString(), true);
    EXPECT_FALSE(recordedKey(event));
}

} // namespace
