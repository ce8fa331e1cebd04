#include "desktop/ClipboardRestorer.h"
#include "desktop/FakePasteboard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace std::chrono_literals;
using tavo::ClipboardRestorer;
using tavo::PasteboardContents;

namespace {

class ClipboardRestorerTest : public ::testing::Test {
protected:
    // Lends the clipboard for one paste and lets the loan run out.
    void lendAndWait(const QString& text, bool secure) {
        restorer.offer(text, secure);
        restorer.giveBackAfter(5ms);
        waitForReturn();
    }
    void waitForReturn() {
        ASSERT_TRUE(tavo::test::waitUntil([&] { return !restorer.isLent(); }, 5s));
    }

    FakePasteboard board;
    ClipboardRestorer restorer{board};
};

TEST_F(ClipboardRestorerTest, EveryFormatComesBack) {
    board.userCopies(FakePasteboard::textAndImage(QStringLiteral("A")));
    restorer.offer(QStringLiteral("B"), false);
    EXPECT_EQ(board.plainText(), QStringLiteral("B"));
    EXPECT_TRUE(board.heldSecret) << "an offer that is taken back is not for clipboard managers";
    restorer.giveBackAfter(5ms);
    waitForReturn();
    EXPECT_EQ(board.held.formats, FakePasteboard::textAndImage(QStringLiteral("A")).formats);
}

TEST_F(ClipboardRestorerTest, WhatTheUserCopiesMeanwhileStays) {
    board.userCopies(FakePasteboard::text(QStringLiteral("A")));
    restorer.offer(QStringLiteral("B"), false);
    restorer.giveBackAfter(5ms);
    board.userCopies(FakePasteboard::text(QStringLiteral("C")));
    waitForReturn();
    EXPECT_EQ(board.plainText(), QStringLiteral("C"));
}

TEST_F(ClipboardRestorerTest, AnEmptyClipboardKeepsTheDictation) {
    lendAndWait(QStringLiteral("B"), false);
    EXPECT_EQ(board.plainText(), QStringLiteral("B"));
    EXPECT_FALSE(board.heldSecret);
}

TEST_F(ClipboardRestorerTest, APasswordNeverStays) {
    lendAndWait(QStringLiteral("hunter2"), true);
    EXPECT_TRUE(board.held.isEmpty());

    board.userCopies(FakePasteboard::text(QStringLiteral("A")));
    lendAndWait(QStringLiteral("hunter2"), true);
    EXPECT_EQ(board.plainText(), QStringLiteral("A"));
}

TEST_F(ClipboardRestorerTest, TwoQuickInsertionsKeepTheOriginal) {
    board.userCopies(FakePasteboard::text(QStringLiteral("A")));
    restorer.offer(QStringLiteral("first"), false);
    restorer.giveBackAfter(10s);
    // The second dictation arrives while the first loan is out (and before its paste is sent).
    restorer.offer(QStringLiteral("second"), false);
    EXPECT_EQ(board.plainText(), QStringLiteral("second"));
    restorer.giveBackAfter(5ms);
    waitForReturn();
    EXPECT_EQ(board.plainText(), QStringLiteral("A"));
}

// A target on a busy machine may read the clipboard long after the paste keystroke: the loan
// lasts until it has, or it would paste the user's copy instead of the dictation.
TEST_F(ClipboardRestorerTest, TheLoanLastsUntilTheTargetHasReadIt) {
    board.userCopies(FakePasteboard::text(QStringLiteral("A")));
    restorer.offer(QStringLiteral("B"), false);
    restorer.giveBackAfter(5ms, true);
    tavo::test::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(restorer.isLent());
    EXPECT_EQ(board.plainText(), QStringLiteral("B"));
    ++board.reads; // the target pastes
    waitForReturn();
    EXPECT_EQ(board.plainText(), QStringLiteral("A"));
}

TEST_F(ClipboardRestorerTest, AFailedPasteLeavesALastingOffer) {
    board.userCopies(FakePasteboard::text(QStringLiteral("A")));
    restorer.offer(QStringLiteral("B"), false);
    restorer.leaveOffer();
    EXPECT_FALSE(restorer.isLent());
    EXPECT_EQ(board.plainText(), QStringLiteral("B"));
    EXPECT_FALSE(board.heldSecret);
}

TEST_F(ClipboardRestorerTest, APasswordLeftForTheUserIsStillTakenBack) {
    restorer.place(QStringLiteral("hunter2"), true);
    EXPECT_TRUE(board.heldSecret);
    EXPECT_TRUE(restorer.isLent()) << "cleared after " << ClipboardRestorer::secureLifetime.count() << " s";
    restorer.place(QStringLiteral("plain"), false);
    EXPECT_FALSE(restorer.isLent());
    EXPECT_FALSE(board.heldSecret);
}

// Tavo quits while the clipboard is lent (a logout or SIGTERM right after a paste): whatever the
// loan's time left, the user's copy is back before it exits and a password is gone; a target
// that has not read the dictation yet still gets it first.
TEST_F(ClipboardRestorerTest, QuittingEndsTheLoanAtOnce) {
    struct Case {
        const char* name;
        std::optional<QString> copied; // what the user had copied
        bool secure;
        bool awaitRead;
        std::optional<QString> left; // what the clipboard holds once Tavo has gone
    };
    const Case cases[] = {
        {"copy comes back", QStringLiteral("A"), false, false, QStringLiteral("A")},
        {"copy comes back after the read", QStringLiteral("A"), false, true, QStringLiteral("A")},
        {"password goes", std::nullopt, true, false, std::nullopt},
        {"dictation stays when nothing was copied", std::nullopt, false, false, QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard clipboard;
        ClipboardRestorer lender(clipboard);
        if (c.copied) clipboard.userCopies(FakePasteboard::text(*c.copied));
        lender.offer(QStringLiteral("B"), c.secure);
        lender.giveBackAfter(10s, c.awaitRead);
        if (c.awaitRead) {
            // The target fetches the dictation while Tavo is quitting.
            QTimer::singleShot(100ms, [&] { ++clipboard.reads; });
            lender.giveBackNow();
            EXPECT_EQ(clipboard.reads, 1) << "given back before the target had read the dictation";
        } else {
            lender.giveBackNow();
        }
        EXPECT_FALSE(lender.isLent());
        EXPECT_EQ(clipboard.plainText(), c.left);
    }
}

} // namespace
