#include "core/Settings.h"
#include "desktop/ContextCapture.h"
#include "desktop/DesktopFixture.h"
#include "desktop/TextInserter.h"
#include "desktop/UserKeyboard.h"
#include "platform/x11/X11KeystrokeSynthesizer.h"

#include <X11/keysym.h>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

class InsertionTest : public DesktopFixture {
protected:
    AppContextSnapshot contextOf(const QString& field) {
        EXPECT_TRUE(app.focus(field));
        std::optional<AppContextSnapshot> snapshot;
        capture.capture([&](AppContextSnapshot taken) { snapshot = taken; });
        EXPECT_TRUE(test::waitUntil([&] { return snapshot.has_value(); }));
        return snapshot.value_or(AppContextSnapshot{});
    }

    TextInserter::Result insert(const QString& text, const std::optional<AppContextSnapshot>& context) {
        std::optional<TextInserter::Result> result;
        inserter.insert(text, context, [&](TextInserter::Result r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); })) << "no insertion result";
        return result.value_or(TextInserter::Result::copiedPasteFailed);
    }

    bool undo(const QString& text) {
        std::optional<bool> removed;
        inserter.undoExact(text, app.pid(), app.windowID(), [&](bool r) { removed = r; });
        EXPECT_TRUE(test::waitUntil([&] { return removed.has_value(); })) << "no undo result";
        return removed.value_or(false);
    }

    void waitForValue(const QString& field, const QString& expected) {
        waitFor([&] { return app.value(field) == expected; }, "the field's text");
        EXPECT_EQ(app.value(field), expected);
    }

    ContextCapture capture{*services};
    TextInserter inserter{*services, nullptr};
};

TEST_F(InsertionTest, TextLandsAndTheClipboardComesBack) {
    app.setClipboard(QStringLiteral("what I copied"), true);
    const auto context = contextOf(QStringLiteral("text"));
    ASSERT_EQ(insert(QStringLiteral("Hello from Tavo"), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("Hello from Tavo"));
    waitFor([&] { return app.clipboardText() == QLatin1String("what I copied"); }, "the clipboard's text");
    EXPECT_FALSE(app.clipboard().contains(QLatin1String(" png=0"))) << "the copied image did not come back";
}

// On a machine with every core busy the application that holds what the user copied answers
// late, and the target reads the clipboard long after the paste keystroke. Both still get what
// they should: the field the dictation, the clipboard the user's copy, image included.
TEST_F(InsertionTest, ABusyApplicationStillGetsTheDictationAndTheUserTheirCopy) {
    app.setClipboard(QStringLiteral("keepme"), true);
    const auto context = contextOf(QStringLiteral("text"));
    app.stall(1500);
    ASSERT_EQ(insert(QStringLiteral("Hello from Tavo"), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("Hello from Tavo"));
    waitFor([&] { return app.clipboardText() == QLatin1String("keepme"); }, "the clipboard's text");
    EXPECT_FALSE(app.clipboard().contains(QLatin1String(" png=0"))) << "the copied image did not come back";
}

TEST_F(InsertionTest, TwoQuickInsertionsKeepTheUsersClipboard) {
    app.setClipboard(QStringLiteral("mine"), false);
    const auto context = contextOf(QStringLiteral("text"));
    // The second comes as soon as the first has landed, well within the first's loan.
    ASSERT_EQ(insert(QStringLiteral("one "), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("one "));
    ASSERT_EQ(insert(QStringLiteral("two"), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("one two"));
    waitFor([&] { return app.clipboardText() == QLatin1String("mine"); }, "the user's clipboard");
}

TEST_F(InsertionTest, APasswordNeverStaysOnTheClipboard) {
    app.clearClipboard();
    const auto context = contextOf(QStringLiteral("password"));
    ASSERT_TRUE(context.isSecureField);
    ASSERT_EQ(insert(QStringLiteral("open sesame"), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("password"), QStringLiteral("open sesame"));
    waitFor([&] { return app.clipboardText().isEmpty(); }, "the clipboard to be cleared");
}

// A private application or a private session keeps nothing of a dictation, the clipboard
// included, even when it held nothing before.
TEST_F(InsertionTest, APrivateTargetLeavesNothingOnTheClipboard) {
    const QString applicationList = QStringLiteral("private application");
    for (const QString& privacy : {applicationList, QStringLiteral("private session")}) {
        SCOPED_TRACE(privacy.toStdString());
        app.clearClipboard();
        app.setValue(QStringLiteral("text"), {});
        AppContextSnapshot context = contextOf(QStringLiteral("text"));
        ASSERT_TRUE(context.bundleIdentifier.has_value());
        if (privacy == applicationList) {
            UserDefaults::standard().set(SettingsKey::privateBundleIdentifiers, QStringList{*context.bundleIdentifier});
        } else {
            context.privateSessionActive = true;
        }
        ASSERT_EQ(insert(QStringLiteral("between us"), context), TextInserter::Result::inserted);
        waitForValue(QStringLiteral("text"), QStringLiteral("between us"));
        waitFor([&] { return app.clipboardText().isEmpty(); }, "the clipboard to be cleared");
        UserDefaults::standard().set(SettingsKey::privateBundleIdentifiers, QStringList{});
    }
}

// A key held on the user's keyboard stays down whatever Tavo synthesises, and Alt+Ctrl+V is not
// a paste: the paste waits until the user lets go (the keys come from a second client, as the
// real keyboard's would).
TEST_F(InsertionTest, APasteWaitsUntilHeldModifiersAreReleased) {
    const auto context = contextOf(QStringLiteral("text"));
    UserKeyboard user;
    user.press(XK_Alt_R); // still holding the push-to-talk key, or already the next one
    std::optional<TextInserter::Result> result;
    inserter.insert(QStringLiteral("held"), context, [&](TextInserter::Result r) { result = r; });
    spin(500ms);
    EXPECT_FALSE(result.has_value()) << "pasted while Alt was down";
    EXPECT_TRUE(app.value(QStringLiteral("text")).isEmpty());
    user.release(XK_Alt_R);
    waitFor([&] { return result.has_value(); }, "the insertion result");
    EXPECT_EQ(result, TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("held"));
}

TEST_F(InsertionTest, AModifierHeldTooLongLeavesTheTextOnTheClipboard) {
    const auto context = contextOf(QStringLiteral("text"));
    UserKeyboard user;
    user.press(XK_Shift_L);
    const auto result = insert(QStringLiteral("kept for later"), context);
    user.release(XK_Shift_L);
    EXPECT_EQ(result, TextInserter::Result::copiedPasteFailed);
    spin(300ms);
    EXPECT_TRUE(app.value(QStringLiteral("text")).isEmpty());
    waitFor([&] { return app.clipboardText() == QLatin1String("kept for later"); }, "the text on the clipboard");
}

// Two dictations in quick succession: the first's text is ready while the user already holds
// the key for the second, as long as they like. The first waits for that key without giving up,
// then both land in order and the clipboard is the user's again.
TEST_F(InsertionTest, AKeyHeldForTheNextDictationDelaysThePasteWithoutLosingIt) {
    app.setClipboard(QStringLiteral("mine"), false);
    const auto context = contextOf(QStringLiteral("text"));
    UserKeyboard user;
    user.press(XK_Alt_R);
    inserter.setDictationRecording(true);
    std::vector<TextInserter::Result> results;
    inserter.insert(QStringLiteral("first "), context, [&](TextInserter::Result r) { results.push_back(r); });
    spin(X11KeystrokeSynthesizer::modifierReleaseWait + 1s);
    EXPECT_TRUE(results.empty()) << "gave up while the next dictation's key was held";
    EXPECT_TRUE(app.value(QStringLiteral("text")).isEmpty());

    inserter.insert(QStringLiteral("second"), context, [&](TextInserter::Result r) { results.push_back(r); });
    user.release(XK_Alt_R);
    inserter.setDictationRecording(false);
    waitFor([&] { return results.size() == 2; }, "both insertion results");
    EXPECT_EQ(results, (std::vector{TextInserter::Result::inserted, TextInserter::Result::inserted}));
    waitForValue(QStringLiteral("text"), QStringLiteral("first second"));
    waitFor([&] { return app.clipboardText() == QLatin1String("mine"); }, "the user's clipboard");
}

TEST_F(InsertionTest, UndoRemovesExactlyTheInsertion) {
    const QString inserted = QString::fromUtf8("Tavo inserted this \xF0\x9F\x98\x80");
    const auto context = contextOf(QStringLiteral("text"));
    app.setValue(QStringLiteral("text"), QStringLiteral("Opening sentence. "));
    ASSERT_EQ(insert(inserted, context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("Opening sentence. ") + inserted);
    EXPECT_TRUE(undo(inserted));
    waitForValue(QStringLiteral("text"), QStringLiteral("Opening sentence. "));
}

TEST_F(InsertionTest, UndoRefusesOnceTheUserTypedAfter) {
    const auto context = contextOf(QStringLiteral("text"));
    ASSERT_EQ(insert(QStringLiteral("dictated"), context), TextInserter::Result::inserted);
    waitForValue(QStringLiteral("text"), QStringLiteral("dictated"));
    UserKeyboard user;
    user.tap(XK_x);
    waitForValue(QStringLiteral("text"), QStringLiteral("dictatedx"));
    EXPECT_FALSE(undo(QStringLiteral("dictated")));
    EXPECT_EQ(app.value(QStringLiteral("text")), QStringLiteral("dictatedx"));
}

TEST_F(InsertionTest, UndoRefusesAnotherWindow) {
    std::optional<bool> removed;
    inserter.undoExact(QStringLiteral("x"), app.pid(), app.windowID() + 1, [&](bool r) { removed = r; });
    waitFor([&] { return removed.has_value(); }, "the undo result");
    EXPECT_FALSE(*removed);
}

} // namespace
