// Completion and delivery of a dictation, the continuation space, undo and retry.
#include "ControllerFixture.h"

#include "dictation/VoiceContinuation.h"
#include "support/UserNotices.h"

namespace tavo::test {
namespace {

TEST_F(ControllerTest, AnInsertionLeavesItsTracesAndOffersUndoAndRetry) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperSmallEnglish);
    makeReady();
    // The answer has blanks at both ends. The pasted text, the history and the reported insertion
    // are all expected without them.
    engine->answers = {{0.1f, QStringLiteral("  Meet me at noon.  ")}};
    // The target gets the text first; the history is written after the paste.
    std::optional<std::size_t> historyAtPaste;
    // The hook notes how many history entries exist at the moment of the paste. An optional is
    // used so that a hook that did not run (no value) differs from one that ran before anything
    // was written (0).
    desktop->whenInserting = [&] { historyAtPaste = records->history.size(); };
    dictate(32000);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(historyAtPaste, std::optional<std::size_t>(0));
    // Fatal, because the lines below index the first element. The same is done before the history
    // and the usage are read.
    ASSERT_EQ(desktop->inserted.size(), 1u);
    EXPECT_EQ(desktop->inserted[0].text, QStringLiteral("Meet me at noon."));
    EXPECT_EQ(desktop->inserted[0].context.windowID, desktop->front.windowID);
    ASSERT_EQ(records->history.size(), 1u);
    EXPECT_EQ(records->history[0].text, QStringLiteral("Meet me at noon."));
    // 32000 samples last 2.0 seconds, which is 16000 a second. The 8000 used in most other tests
    // are half a second.
    EXPECT_DOUBLE_EQ(records->history[0].duration, 2.0);
    EXPECT_EQ(records->history[0].modelName, displayName(TranscriptionModelID::whisperSmallEnglish));
    EXPECT_EQ(records->history[0].context, QStringLiteral("Editor"));
    EXPECT_EQ(records->verified.size(), 1u);
    ASSERT_EQ(records->usage.size(), 1u);
    EXPECT_FALSE(records->usage[0].isPrivate);
    EXPECT_EQ(insertionsReported, std::vector<QString>{QStringLiteral("Meet me at noon.")});
    // The first flag is whether undo is offered and the second whether retry is. One successful
    // paste turns both on in a single report.
    EXPECT_EQ(actions, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(playedSounds().back(), QStringLiteral("message"));
    EXPECT_TRUE(controller->hasLastInsertion());
    EXPECT_TRUE(controller->lastInsertionIsPresent());
}

TEST_F(ControllerTest, ADictationFinishedWhileAMeetingIsCapturedMakesNoSound) {
    // The meeting records the system audio as the other participants; our sound would join them.
    makeReady();
    // Holding the engine keeps the text back until the meeting capture is active, so the delivery
    // falls inside the meeting.
    engine->hold();
    dictate(8000);
    // Counted after the recording has ended, so the sounds of the dictation itself are left out
    // and a sound made on delivery would show.
    const auto soundsBefore = playedSounds().size();
    controller->setCaptureActive(CaptureSource::meeting, true);
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return !controller->processingJob(); }));
    // Proves that the text was delivered, so the silence checked next is not just the result of
    // nothing having happened.
    EXPECT_EQ(insertionsReported.size(), 1u);
    EXPECT_EQ(playedSounds().size(), soundsBefore);
    controller->setCaptureActive(CaptureSource::meeting, false);
}

TEST_F(ControllerTest, DeliveryEndsOnTheClipboardWhenThePasteCannotHappen) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // The first three cases change what is in front, and the last two leave the target alone but
    // let the insertion itself report a failure. The window case adds 1 to the window number and
    // keeps the process, so a matching process is not enough for a paste.
    const Case cases[] = {
        {"another window in front",
         [&] { desktop->front = FakeDesktop::window(4242, 0x2a00077, QStringLiteral("Editor")); },
         QStringLiteral("Copied — return to the original app to paste")},
        {"no window in front", [&] { desktop->front = AppContextSnapshot{}; },
         QStringLiteral("Copied — return to the original app to paste")},
        {"another window of the same process", [&] { desktop->front.windowID += 1; },
         QStringLiteral("Copied — return to the original app to paste")},
        {"no accessibility", [&] { desktop->result = DictationDesktop::InsertionResult::copiedNeedsAccessibility; },
         QStringLiteral("Copied — enable Accessibility to paste")},
        {"no keystrokes", [&] { desktop->result = DictationDesktop::InsertionResult::copiedPasteFailed; },
         QStringLiteral("Copied — return to the original app to paste")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand so that history, clipboard and overlay start empty for
        // each case. The arrange functions look up desktop when they are called, so they reach the
        // fake made by this SetUp.
        TearDown();
        SetUp();
        makeReady();
        record(8000);
        // Must run between the start and the end of the recording: the target is taken at the
        // start, and the change has to be in place when the text is delivered.
        c.arrange();
        controller->finishRecording();
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(desktop->clipboard, QStringLiteral("Hello there"));
        EXPECT_TRUE(desktop->inserted.empty());
        EXPECT_EQ(overlay->current, QStringLiteral("message: ") + c.message);
        EXPECT_EQ(records->history.size(), 1u); // still kept
        // Usage, the undo and retry offer and the last insertion depend on a real paste, so a copy
        // to the clipboard leaves them untouched, unlike the history.
        EXPECT_TRUE(records->usage.empty());
        EXPECT_TRUE(actions.empty());
        EXPECT_FALSE(controller->hasLastInsertion());
        // The fake clock is moved by hand, so the message runs out without the test waiting for
        // three real seconds.
        clock->advance(std::chrono::seconds(3));
        EXPECT_EQ(overlay->current, QStringLiteral("hidden"));
    }
}

// A start that did not know its window (only a process, or nothing) never pastes into whatever
// is in front by then: the text waits on the clipboard.
TEST_F(ControllerTest, ATargetWithoutAWindowIdIsNotPastedIntoWhateverIsInFront) {
    // The second start has process 77 but window 0. The window in front at the end also belongs to
    // process 77 and has the same name, yet the text is not pasted, because 0 means that the
    // window was unknown and cannot count as a match.
    for (const AppContextSnapshot& start :
         {AppContextSnapshot{}, FakeDesktop::window(77, 0, QStringLiteral("Terminal"))}) {
        SCOPED_TRACE(start.processIdentifier);
        TearDown();
        SetUp();
        makeReady();
        desktop->front = start;
        record(8000);
        // Set after the recording began, so the controller sees a complete window at delivery and
        // an incomplete one in what it kept from the start.
        desktop->front = FakeDesktop::window(77, 0x3000001, QStringLiteral("Terminal"));
        controller->finishRecording();
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(desktop->inserted.empty());
        EXPECT_EQ(desktop->clipboard, QStringLiteral("Hello there"));
        EXPECT_EQ(overlay->current, QStringLiteral("message: Copied — return to the original app to paste"));
    }
}

TEST_F(ControllerTest, PrivateTargetsLeaveNoHistoryAndArePrivateInTheStatistics) {
    makeReady();
    // A secure target still gets its text and is still counted. What changes is that the usage
    // entry is marked private and the history stays empty.
    desktop->frontIsSecure = true;
    dictate(8000);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(records->history.empty());
    ASSERT_EQ(records->usage.size(), 1u);
    EXPECT_TRUE(records->usage[0].isPrivate);
    EXPECT_EQ(desktop->inserted.size(), 1u);

    desktop->frontIsSecure = false;
    // The second half uses an ordinary target with the history switched off. The first half left
    // the history empty, so it must still be empty after this dictation.
    setBool(SettingsKey::saveTranscriptionHistory, false);
    dictate(8000);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(records->history.empty());
}

// The history switch unticked where the settings file cannot be saved: the page is told once, and
// the switch holds for the rest of the run, whatever the file still says.
TEST_F(ControllerTest, HistoryUntickedOnASettingsFileThatCannotBeSavedKeepsNothing) {
    // One controller serves both rounds, so the insertions add up, and the loop compares them with
    // a count taken just before its dictation.
    makeReady();
    enum class Trouble { readOnly, full };
    for (const Trouble trouble : {Trouble::readOnly, Trouble::full}) {
        SCOPED_TRACE(trouble == Trouble::full ? "full disk" : "read-only disk");
        SmallDisk disk;
        // Where the small disk cannot be mounted the test is skipped with the reason, since a save
        // that fails cannot be arranged without it.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString path = disk.path() + QStringLiteral("/Tavo.conf");
        UserDefaults::useFile(path);
        setBool(SettingsKey::saveTranscriptionHistory, true);
        // The value true has to reach the file while the disk still takes writes. The later change
        // to false then fails to save, and file and memory disagree, which is the situation under
        // test.
        UserDefaults::standard().sync();
        if (trouble == Trouble::full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        QStringList notices;
        // Listens from before the switch is changed until the end of this round, so a second
        // notice would be collected too.
        const test::UserNotices heard(notices);
        setBool(SettingsKey::saveTranscriptionHistory, false); // the Privacy page's box
        ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
        EXPECT_TRUE(notices.front().startsWith(QStringLiteral("Tavo could not save its settings")));
        const std::size_t inserted = desktop->inserted.size();
        dictate(8000);
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(desktop->inserted.size(), inserted + 1);
        EXPECT_TRUE(records->history.empty());
        // Another attempt to save fails in the same way. Events are processed afterwards so that a
        // repeated notice would arrive before the count is checked.
        UserDefaults::standard().sync();
        QCoreApplication::processEvents();
        EXPECT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        // The settings move to another file before disk is destroyed at the end of the round, so
        // nothing refers to a file on a disk that is gone.
        UserDefaults::useFile(makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
}

TEST_F(ControllerTest, NothingIsKeptBeforeThePasswordFieldIsKnown) {
    makeReady();
    // The details of the window in front, which tell whether it is a password field, are held back
    // until the test hands them over.
    desktop->holdDetails = true;
    desktop->frontIsSecure = true;
    dictate(8000);
    // The text is finished at this point, so the missing details are what holds up the delivery.
    // The job must stay open and nothing may be inserted yet.
    ASSERT_TRUE(waitUntil([&] { return engine->transcribed().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop->inserted.empty());
    EXPECT_TRUE(controller->processingJob());
    // Runs the held callback. The answer is a secure field, so the text goes in and the history
    // stays empty.
    desktop->heldDetails.front()();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(records->history.empty());
    ASSERT_EQ(desktop->inserted.size(), 1u);
    EXPECT_TRUE(desktop->inserted[0].context.isSecureField);
}

TEST_F(ControllerTest, AnEmptyTextSaysNoSpeechDetectedOnlyWhenNothingElseIsGoingOn) {
    makeReady();
    engine->answers = {{0.f, QString()}};
    dictate(8000, 0.f);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(overlay->current, QStringLiteral("message: No speech detected"));
    EXPECT_TRUE(records->history.empty());

    // In the second half the empty result arrives while a new recording is running. The overlay
    // must go on showing that recording and not the message.
    engine->hold();
    dictate(8000, 0.f);
    record(8000);
    engine->release();
    // Waits for the end of the job and not for idle, because the recording started above is still
    // running.
    ASSERT_TRUE(waitUntil([&] { return !controller->processingJob(); }));
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    controller->cancelRecording();
}

TEST_F(ControllerTest, AFailedDeliveryDuringARecordingIsSilent) {
    makeReady();
    engine->hold();
    dictate(8000, 1.f);
    record(8000, 2.f);
    // Set before the engine is released, so the waiting first dictation meets the failure while
    // the second is being recorded.
    desktop->result = DictationDesktop::InsertionResult::copiedPasteFailed;
    engine->release();
    // The filled clipboard marks the failed delivery. Events are processed after it so that a
    // message sent late would have replaced "listening" by the time it is checked.
    ASSERT_TRUE(waitUntil([&] { return desktop->clipboard.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->current, QStringLiteral("listening"));
    EXPECT_EQ(controller->state(), DictationState::recording);
    controller->cancelRecording();
    ASSERT_TRUE(waitForIdle());
}

// Calls VoiceContinuation::apply directly with made-up times, so the rule is tested without a
// dictation.
TEST_F(ControllerTest, TheSecondOfTwoCloseDictationsGetsALeadingSpace) {
    struct Case {
        const char* name;
        int gapMs;
        std::optional<double> window;
        QString first;
        QString second;
        bool spaced;
    };
    const QString word = QStringLiteral("Hello");
    // The default window is 4 seconds and its end belongs to it: 4000 ms still gives a space, 4100
    // ms does not. A setting of 0.5 is raised to 1 and 20 is lowered to 12, while -3 falls back to
    // 4. No space is added when the first text ends in white space or the second begins with a
    // comma or full stop. An empty first text still gives one.
    const Case cases[] = {
        {"within the default window", 3900, std::nullopt, word, QStringLiteral("again"), true},
        {"at the window's end", 4000, std::nullopt, word, QStringLiteral("again"), true},
        {"beyond the default window", 4100, std::nullopt, word, QStringLiteral("again"), false},
        {"window 0.5 counts as 1", 1000, 0.5, word, QStringLiteral("again"), true},
        {"window 0.5 counts as 1, beyond", 1100, 0.5, word, QStringLiteral("again"), false},
        {"window 20 counts as 12", 12000, 20.0, word, QStringLiteral("again"), true},
        {"window 20 counts as 12, beyond", 12100, 20.0, word, QStringLiteral("again"), false},
        {"window -3 counts as 4", 4000, -3.0, word, QStringLiteral("again"), true},
        {"previous ends with a space", 1000, std::nullopt, QStringLiteral("Hello "), QStringLiteral("again"), false},
        {"previous ends with a line break", 1000, std::nullopt, QStringLiteral("Hello\n"), QStringLiteral("again"),
         false},
        {"new text starts with a comma", 1000, std::nullopt, word, QStringLiteral(", again"), false},
        {"new text starts with a full stop", 1000, std::nullopt, word, QStringLiteral(".again"), false},
        {"empty previous text", 1000, std::nullopt, QString(), QStringLiteral("again"), true},
    };
    const QDateTime start = QDateTime(QDate(2025, 1, 2), QTime(10, 0), Qt::UTC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a window removes the setting, since a value left by the case before it
        // would replace the default.
        if (c.window)
            UserDefaults::standard().set(SettingsKey::continuationWindow, *c.window);
        else
            UserDefaults::standard().remove(SettingsKey::continuationWindow);
        // The 7 here and in the call below stands for the same target. The two must agree for a
        // space to be added.
        const VoiceContinuation::Previous previous{7, c.first, start};
        const QString result = VoiceContinuation::apply(c.second, 7, start.addMSecs(c.gapMs), previous);
        EXPECT_EQ(result, c.spaced ? QLatin1Char(' ') + c.second : c.second);
    }
    // Back to the default window, so the one second used below lies well inside it. What keeps the
    // space away is then the other target (8), the missing previous text or the switched-off
    // setting, one at a time.
    UserDefaults::standard().remove(SettingsKey::continuationWindow);
    const VoiceContinuation::Previous previous{7, word, start};
    EXPECT_EQ(VoiceContinuation::apply(QStringLiteral("again"), 8, start.addSecs(1), previous),
              QStringLiteral("again"));
    EXPECT_EQ(VoiceContinuation::apply(QStringLiteral("again"), 7, start.addSecs(1), std::nullopt),
              QStringLiteral("again"));
    setBool(SettingsKey::enableVoiceContinuations, false);
    EXPECT_EQ(VoiceContinuation::apply(QStringLiteral("again"), 7, start.addSecs(1), previous),
              QStringLiteral("again"));
}

TEST_F(ControllerTest, TheContinuationSpaceIsPastedButNotKeptInTheHistory) {
    makeReady();
    engine->answers = {{1.f, QStringLiteral("First part")}, {2.f, QStringLiteral("second part")}};
    dictate(8000, 1.f);
    ASSERT_TRUE(waitForIdle());
    // 3900 ms is just inside the default window of 4000 ms, so the second dictation counts as a
    // continuation.
    clock->advance(std::chrono::milliseconds(3900));
    dictate(8000, 2.f);
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(desktop->inserted.size(), 2u);
    EXPECT_EQ(desktop->inserted[1].text, QStringLiteral(" second part"));
    // The space belongs to the paste and not to what was said. The usage entry, in contrast, holds
    // the text as it was pasted.
    EXPECT_EQ(records->history[1].text, QStringLiteral("second part"));
    EXPECT_EQ(records->usage[1].text, QStringLiteral(" second part"));
}

TEST_F(ControllerTest, UndoRemovesTheInsertionOnceAndKeepsItWhenItCannotBeVerified) {
    makeReady();
    dictate(8000);
    ASSERT_TRUE(waitForIdle());

    // The first attempt is refused by the desktop. The insertion must stay on record after that,
    // or the second attempt would have nothing to undo.
    desktop->undoSucceeds = false;
    controller->undoLastDictation();
    ASSERT_TRUE(waitUntil([&] { return desktop->undoRequests.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        return overlay->current ==
               QStringLiteral("message: Tavo left the text unchanged because it could not verify the exact insertion");
    }));
    EXPECT_TRUE(controller->lastInsertionIsPresent());

    desktop->undoSucceeds = true;
    controller->undoLastDictation();
    ASSERT_TRUE(waitUntil([&] { return overlay->current == QStringLiteral("message: Last Tavo dictation removed"); }));
    EXPECT_EQ(desktop->removedTexts, std::vector<QString>{QStringLiteral("Hello there")});
    EXPECT_FALSE(controller->lastInsertionIsPresent());
    // Undo is withdrawn because the text is gone, while retry stays on offer.
    EXPECT_EQ(actions.back(), std::make_pair(false, true));

    // With nothing left to undo the answer comes at once and the desktop is not asked again, so
    // the number of requests stays at 2.
    controller->undoLastDictation();
    EXPECT_EQ(overlay->current, QStringLiteral("message: The last Tavo insertion is no longer available"));
    EXPECT_EQ(desktop->undoRequests.size(), 2u);
}

TEST_F(ControllerTest, RetryRemovesTheTextAndTranscribesTheSavedAudioAgain) {
    makeReady();
    engine->answers = {{0.4f, QStringLiteral("Original")}};
    dictate(8000, 0.4f);
    ASSERT_TRUE(waitForIdle());

    // The level 0.4 picks the answer, and it is the level of the first recording. "Better" can
    // come out because the saved audio is transcribed again, without a new recording.
    engine->answers = {{0.4f, QStringLiteral("Better")}};
    controller->retryLastDictation();
    ASSERT_TRUE(waitUntil([&] { return desktop->inserted.size() == 2; }));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(desktop->removedTexts, std::vector<QString>{QStringLiteral("Original")});
    EXPECT_EQ(desktop->inserted[1].text, QStringLiteral("Better")); // no continuation space after a retry
    // The three reports follow the retry: both offered after the first paste, neither while the
    // old text is removed and transcribed again, both once more after the new paste.
    EXPECT_EQ(actions, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {true, true}}));
    // Searches all overlay calls, because the overlay has moved on from "transcribing" by the time
    // the controller is idle.
    EXPECT_TRUE(std::find(overlay->calls.begin(), overlay->calls.end(), QStringLiteral("transcribing")) !=
                overlay->calls.end());

    // After an undo, retry removes nothing more.
    controller->undoLastDictation();
    ASSERT_TRUE(waitUntil([&] { return !controller->lastInsertionIsPresent(); }));
    controller->retryLastDictation();
    ASSERT_TRUE(waitUntil([&] { return desktop->inserted.size() == 3; }));
    // The two removals are "Original" by the first retry and "Better" by the undo. The last retry
    // pastes a third text without asking the desktop to remove one.
    EXPECT_EQ(desktop->removedTexts.size(), 2u);
    EXPECT_EQ(desktop->undoRequests.size(), 2u);
}

TEST_F(ControllerTest, RetryIsRefusedWhileBusyOrWithNothingToRetry) {
    makeReady();
    controller->retryLastDictation();
    EXPECT_EQ(overlay->current, QStringLiteral("message: No recent dictation is available to retry"));

    dictate(8000, 1.f);
    ASSERT_TRUE(waitForIdle());
    engine->hold();
    dictate(8000, 2.f);
    // A finished dictation exists here, but the held one is still being processed, so retry is
    // refused with the same message as when there is nothing to retry. The text already pasted is
    // left alone.
    controller->retryLastDictation();
    EXPECT_EQ(overlay->current, QStringLiteral("message: No recent dictation is available to retry"));
    EXPECT_TRUE(desktop->undoRequests.empty());
    engine->release();
    ASSERT_TRUE(waitForIdle());

    // A delivery that ends on the clipboard changes neither undo nor retry.
    desktop->result = DictationDesktop::InsertionResult::copiedPasteFailed;
    // Only the change in this count matters, since the two pastes above have already made reports
    // of their own.
    const auto actionsBefore = actions.size();
    engine->release();
    dictate(8000, 3.f);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(actions.size(), actionsBefore);
    // The insertion still on record is the one from the second dictation, which the failed third
    // one did not replace.
    EXPECT_TRUE(controller->lastInsertionIsPresent());
}

} // namespace
} // namespace tavo::test
