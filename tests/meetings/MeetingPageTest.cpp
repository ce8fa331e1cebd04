// The meeting page over stand-in sources and callbacks: its states from start to transcript,
// the start failures and their alert, the archive note, the late draft, the close guard, the
// system audio ending mid-meeting, the no-model refusal and the meetings waiting for a transcript.
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"

#include "StandInSources.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Result = MeetingWindowController::TranscriptionResult;

// Builds the same transcript for the same arguments, so a test can call it again for the expected
// text instead of keeping a copy. Each segment gets a 10 s slot and speaks for the first 8 s: with
// 3 segments they run 0–8, 10–18 and 20–28 and the duration is 30. With 0 there are no segments
// and the duration is 0.
MeetingTranscript transcriptOf(int segments, const QString& title = QStringLiteral("Weekly Sync")) {
    MeetingTranscript transcript;
    transcript.title = title;
    // A fixed moment: two transcripts made a second apart would otherwise differ in their date line.
    transcript.createdAt = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    transcript.duration = 10.0 * segments;
    for (int i = 0; i < segments; ++i) {
        // Even positions are "You" and odd ones "Speaker 1", so a transcript needs at least two
        // segments before there is a second speaker to rename.
        transcript.segments.append(MeetingTranscriptSegment(10.0 * i, 10.0 * i + 8,
                                                            i % 2 ? QStringLiteral("Speaker 1") : QStringLiteral("You"),
                                                            QStringLiteral("Sentence number %1.").arg(i + 1)));
    }
    return transcript;
}

// One call of the page's alert dialog. It is filled by brace initialisation, so the order of the
// fields has to match the order in which the fixture's handler lists them.
struct Alert {
    QString message;
    QString detail;
    QStringList buttons;
};

class MeetingPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a scratch file before the page is constructed, so nothing the page reads
        // or a test stores touches the real settings or carries over from another test.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        page = std::make_unique<MeetingWindowController>(test::standInSession(microphone, systemAudio));
        // The return value is the index of the pressed button in the list the page passed: 0 for
        // the first, 1 for the second.
        page->dialogs.alert = [this](QWidget*, const QString& message, const QString& detail, const QStringList& b) {
            alerts.push_back({message, detail, b});
            return alertAnswer;
        };
        // Returning no path stands for a cancelled dialog, and that is the answer until a test
        // sets `savePath`.
        page->dialogs.save = [this](QWidget*, const QString& name, const QString& type) -> std::optional<QString> {
            proposed.emplace_back(name, type);
            return savePath;
        };
        page->onCaptureStateChange = [this](bool active) { captureStates.push_back(active); };
        // The completion is kept, not called, so the page stays in its transcribing state for as
        // long as a test wants to look at it. Calling it here would jump straight to the result.
        page->onTranscribe = [this](const MeetingAudioCapture& capture, const QString& title,
                                    MeetingWindowController::TranscriptionDone done) {
            captures.push_back(capture);
            titles.push_back(title);
            pendingDone = std::move(done);
        };
        // The page calls this on a thread of its own, not the main one. Tests therefore look at
        // `archivedTitles` only after the archive's note has shown up in the status. The page
        // names just the last component of the returned path, and a thrown TavoError becomes the
        // text after "Audio could not be saved".
        page->archive = [this](const MeetingAudioCapture&, const QString& title) -> QString {
            archivedTitles.push_back(title);
            if (archiveFailure) throw TavoError(*archiveFailure);
            return QStringLiteral("/data/Meetings/2026-12-14_14-30-00-Weekly-Sync");
        };
    }

    QString status() const { return page->statusLabel()->text(); }
    // True as soon as one of the three buttons is enabled. A false result thus proves that all
    // three are off, while a true one says little, so tests that expect them enabled check each
    // button separately.
    bool actionsEnabled() const {
        return page->identifySpeakersButton()->isEnabled() || page->exportButton()->isEnabled() ||
               page->copyButton()->isEnabled();
    }
    // Returns on either outcome: the page records, or the start failed and the record button is
    // enabled again. Tests that depend on the recording check `isRecording()` themselves, and a
    // failed ASSERT in here ends only this helper, not the test that called it.
    void start() {
        page->toggleRecording();
        ASSERT_TRUE(test::waitUntil([&] { return page->isRecording() || page->recordButton()->isEnabled(); }));
    }
    // Stops and waits until the transcription callback was asked (or the page answered itself).
    void stop() {
        // Counted before the toggle because `captures` grows over several meetings in one test, so
        // only an increase shows that this stop was handed over. With no transcription callback
        // wired the count never moves, and the enabled button ends the wait instead.
        const std::size_t before = captures.size();
        page->toggleRecording();
        ASSERT_TRUE(test::waitUntil([&] { return captures.size() > before || page->recordButton()->isEnabled(); }));
    }
    // Delivers a transcript or an error to the page, once per request: a second call without a new
    // request fails the assertion.
    void answer(Result result) {
        ASSERT_TRUE(pendingDone);
        // The completion is moved out and the field cleared before the call. A request made from
        // inside the completion could then store its own without being overwritten, and the
        // explicit null is needed because a moved-from std::function is not guaranteed to be
        // empty.
        auto done = std::move(pendingDone);
        pendingDone = nullptr;
        done(std::move(result));
    }

    test::StandInSource microphone;
    test::StandInSource systemAudio;
    std::unique_ptr<MeetingWindowController> page;
    std::vector<Alert> alerts;
    int alertAnswer = 0;
    std::vector<std::pair<QString, QString>> proposed;
    std::optional<QString> savePath;
    std::vector<bool> captureStates;
    std::vector<MeetingAudioCapture> captures;
    QStringList titles;
    QStringList archivedTitles;
    // Set this before stopping the meeting, since the archive reads it from its own thread after
    // the stop.
    std::optional<QString> archiveFailure;
    MeetingWindowController::TranscriptionDone pendingDone;
};

TEST_F(MeetingPageTest, ANewPageIsReadyWithNothingToActOn) {
    // `isVisibleTo` asks whether the widget would show if the window did, so the check works
    // without putting the window on the screen. `isVisible()` would be false for every widget of a
    // hidden window.
    EXPECT_TRUE(page->transcriptEmptyState()->isVisibleTo(page->window()));
    EXPECT_FALSE(actionsEnabled());
    EXPECT_EQ(page->exportButton()->size(), QSize(92, 40));
    EXPECT_EQ(page->copyButton()->size(), QSize(92, 40));
    EXPECT_EQ(page->identifySpeakersButton()->kind(), TavoActionButton::Kind::hardware);
    EXPECT_EQ(page->recordButton()->title(), QStringLiteral("Start Meeting Capture"));
    EXPECT_EQ(page->timerLabel()->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(status(), QStringLiteral("Ready — Tavo verifies both your microphone and remote meeting audio before "
                                       "recording."));
    EXPECT_TRUE(page->titleField()->text().isEmpty()) << "never prepared: the placeholder shows";
    QStringList formats;
    for (int i = 0; i < page->formatPopup()->count(); ++i)
        formats << page->formatPopup()->itemText(i);
    // The order matters as well as the names: the export test selects formats by index and expects
    // md, txt, srt and vtt at 0 to 3.
    EXPECT_EQ(formats, (QStringList{"Markdown", "Plain Text", "SRT Captions", "WebVTT Captions"}));
    EXPECT_FALSE(page->pendingCard()->isVisibleTo(page->window()));
}

TEST_F(MeetingPageTest, PreviewEnablesExportAndCopyAndSpeakersOnlyWithSegments) {
    // The transcript with segments comes first on the same page, so the empty one has to switch
    // the speakers button off again, not merely leave it as it was.
    for (int segments : {4, 0}) {
        page->showPreview(transcriptOf(segments));
        EXPECT_EQ(page->identifySpeakersButton()->isEnabled(), segments > 0) << segments;
        EXPECT_TRUE(page->exportButton()->isEnabled());
        EXPECT_TRUE(page->copyButton()->isEnabled());
        EXPECT_FALSE(page->transcriptEmptyState()->isVisibleTo(page->window()));
        EXPECT_EQ(page->textView()->toPlainText(), transcriptOf(segments).markdown());
        EXPECT_EQ(status(), QStringLiteral("Preview complete — identify speakers before exporting."));
        EXPECT_EQ(page->titleField()->text(), QStringLiteral("Weekly Sync"));
    }
}

TEST_F(MeetingPageTest, AMeetingGoesFromRecordingToItsBriefWithTheArchiveNote) {
    // Stored before the page is prepared, so the checkbox can be seen to follow it. The setting is
    // also what makes the page call the archive after the stop.
    Settings::setBool(SettingsKey::saveMeetingAudio, true);
    page->prepareForEmbeddedDisplay();
    EXPECT_TRUE(page->saveAudioCheckbox()->isChecked());
    EXPECT_TRUE(page->titleField()->text().startsWith(QStringLiteral("Meeting — ")));
    // The spaces around the title are there to be trimmed: both the transcription and the archive
    // are expected to get "Weekly Sync".
    page->titleField()->setText(QStringLiteral("  Weekly Sync  "));

    // Toggled directly instead of through `start()`, which would wait until the start is over. The
    // status, the disabled button and the first capture state have to be seen before that.
    page->toggleRecording();
    EXPECT_EQ(status(), QStringLiteral("Starting local microphone and system-audio capture…"));
    EXPECT_FALSE(page->recordButton()->isEnabled());
    EXPECT_EQ(captureStates, std::vector<bool>{true});
    ASSERT_TRUE(test::waitUntil([&] { return page->isRecording(); }));
    EXPECT_TRUE(microphone.isRunning() && systemAudio.isRunning());
    EXPECT_EQ(page->recordButton()->title(), QStringLiteral("Stop & Transcribe"));
    EXPECT_TRUE(page->recordButton()->isEnabled());
    EXPECT_EQ(page->timerLabel()->textColor(), QColor(0xFF, 0x45, 0x3A));
    EXPECT_FALSE(page->transcriptEmptyState()->isVisibleTo(page->window()));
    // No live transcription callback is wired here, so the page explains what a live preview
    // needs. With one wired it shows the "LIVE DRAFT" text instead.
    EXPECT_EQ(page->textView()->toPlainText(),
              QStringLiteral("Listening…\n\nLive preview requires a Parakeet model. The complete transcript will "
                             "appear when capture stops."));
    EXPECT_EQ(status(), QStringLiteral("Recording locally — remote audio is active. Live draft shows You; identify the "
                                       "other speakers after transcription."));
    // A refused close also replaces the status with the reason, which is why the recording status
    // is checked before this call.
    EXPECT_FALSE(page->windowShouldClose());
    EXPECT_EQ(status(), QStringLiteral("Stop and transcribe the meeting before closing this window."));
    microphone.deliver(std::vector<float>(1600, 0.1f));
    systemAudio.deliver(std::vector<float>(1600, 0.2f));

    stop();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Weekly Sync")});
    // The note arrives some time after the stop, because the archive runs on another thread and
    // reports back to the page. Checking the status at once could find it without the note.
    ASSERT_TRUE(test::waitUntil([&] {
        return status() == QStringLiteral("Transcribing locally… Audio saved in 2026-12-14_14-30-00-Weekly-Sync.");
    })) << status().toStdString();
    EXPECT_EQ(archivedTitles, QStringList{QStringLiteral("Weekly Sync")});
    EXPECT_EQ(captureStates, std::vector<bool>{true}) << "the host hears false only once the transcript is there";
    EXPECT_FALSE(page->recordButton()->isEnabled());
    EXPECT_EQ(page->timerLabel()->textColor(), TavoPalette::secondaryText());
    EXPECT_TRUE(page->windowShouldClose()) << "a transcription under way does not hold the window";
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].microphoneSamples->size(), 1600u);
    EXPECT_EQ(captures[0].systemSamples->size(), 1600u);

    // The completion status keeps the archive's note, which was already known by now. The number
    // of segments in it comes from the transcript given here.
    answer(transcriptOf(4));
    EXPECT_EQ(status(), QStringLiteral("Complete — local brief and 4 transcript segments are ready. Identify speakers "
                                       "before exporting. Audio saved in 2026-12-14_14-30-00-Weekly-Sync."));
    EXPECT_EQ(captureStates, (std::vector<bool>{true, false}));
    EXPECT_TRUE(page->identifySpeakersButton()->isEnabled() && page->exportButton()->isEnabled() &&
                page->copyButton()->isEnabled());
    EXPECT_TRUE(page->recordButton()->isEnabled());
    EXPECT_EQ(page->textView()->toPlainText(), transcriptOf(4).markdown());
    // The brief has a system audio line only when that source ended early; both sources ran to the
    // stop here.
    EXPECT_FALSE(page->textView()->toPlainText().contains(QStringLiteral("System audio")));

    page->copyTranscript();
    EXPECT_EQ(QApplication::clipboard()->text(), transcriptOf(4).markdown());
    EXPECT_EQ(status(), QStringLiteral("Transcript copied."));
}

// An hour of meeting is two files of 230 MB: the page hands the meeting to the transcription and
// goes on while the archive writes them elsewhere, from the very tracks the transcription reads.
TEST_F(MeetingPageTest, TheArchiveIsWrittenOffTheMainThreadFromTheSharedTracks) {
    Settings::setBool(SettingsKey::saveMeetingAudio, true);
    page->titleField()->setText(QStringLiteral("Weekly Sync"));
    // Guards `writable`, `writer` and `archived`, which the archive uses on its own thread while
    // the test changes or reads them on the main one.
    std::mutex lock;
    std::condition_variable changed;
    bool writable = false;
    QThread* writer = nullptr;
    std::vector<MeetingAudioCapture> archived;
    page->archive = [&](const MeetingAudioCapture& capture, const QString&) -> QString {
        // The wait below releases this lock while it sleeps, and that is what lets `allowWrites`
        // in from the main thread. Its condition is checked before the first sleep too, so
        // permission given before the archive gets here is not missed.
        std::unique_lock guard(lock);
        writer = QThread::currentThread();
        archived.push_back(capture);
        // Bounded, so that a write on the main thread fails the checks below instead of hanging.
        changed.wait_for(guard, std::chrono::seconds(5), [&] { return writable; });
        return QStringLiteral("/data/Meetings/2026-12-14_14-30-00-Weekly-Sync");
    };
    // Works as a gate: true lets the waiting archive finish, and false makes the archive of the
    // next meeting wait again.
    const auto allowWrites = [&](bool allowed) {
        std::lock_guard guard(lock);
        writable = allowed;
        changed.notify_all();
    };
    // Starts with a space because it is appended as it stands to both the transcribing and the
    // completion status.
    const QString note = QStringLiteral(" Audio saved in 2026-12-14_14-30-00-Weekly-Sync.");
    const QString complete = QStringLiteral("Complete — local brief and 2 transcript segments are ready. Identify "
                                            "speakers before exporting.");

    // The transcription starts while the files are still being written; the note follows.
    start();
    // The tracks have different lengths, so the 1600 samples expected on the microphone track
    // further down could not come from the system audio by mistake.
    microphone.deliver(std::vector<float>(1600, 0.1f));
    systemAudio.deliver(std::vector<float>(800, 0.2f));
    stop();
    ASSERT_EQ(captures.size(), 1u);
    // The archive is still held at the gate, so this status without a note shows that the
    // transcription was asked first and did not wait for the files.
    EXPECT_EQ(status(), QStringLiteral("Transcribing locally…"));
    allowWrites(true);
    ASSERT_TRUE(test::waitUntil([&] { return status() == QStringLiteral("Transcribing locally…") + note; }));
    {
        std::lock_guard guard(lock);
        EXPECT_NE(writer, QThread::currentThread());
        ASSERT_EQ(archived.size(), 1u);
        // One copy of the audio: the archive and the transcription share what was captured.
        EXPECT_EQ(archived[0].microphoneSamples.get(), captures[0].microphoneSamples.get());
        EXPECT_EQ(archived[0].systemSamples.get(), captures[0].systemSamples.get());
        EXPECT_EQ(captures[0].microphoneSamples->size(), 1600u);
    }
    answer(transcriptOf(2));
    EXPECT_EQ(status(), complete + note);

    // A transcript that is ready before the files are gets the note once they are (and one
    // segment is counted as one).
    const QString completeOne = QStringLiteral("Complete — local brief and 1 transcript segment are ready. Identify "
                                               "speakers before exporting.");
    // The gate is closed before the second meeting starts. Left open from the first one, it would
    // let the files finish before the transcript, and the late note would go untested.
    allowWrites(false);
    start();
    stop();
    answer(transcriptOf(1));
    EXPECT_EQ(status(), completeOne);
    allowWrites(true);
    ASSERT_TRUE(test::waitUntil([&] { return status() == completeOne + note; })) << status().toStdString();
}

TEST_F(MeetingPageTest, BlankTitlesNoSegmentsArchiveFailuresAndTheSettingOff) {
    // One meeting per case: the title typed, whether its audio is kept, the error the archive
    // throws if any, and then what the archive, the engine and the final status should show.
    struct Case {
        QString title;
        bool keepAudio;
        std::optional<QString> archiveError;
        int segments;
        QString archived;   // the title the archive got; empty with the setting off
        QString transcribe; // the title the engine got
        QString statusEnd;
    };
    const QString complete0 = QStringLiteral("Complete — local brief and 0 transcript segments are ready. Identify "
                                             "speakers before exporting.");
    // In the first case three spaces reach the transcription as "Meeting". In the second the
    // archive fails, but the meeting still completes and the error only takes the place of the
    // note. In the third the setting is off, so the status has no note at all.
    const std::vector<Case> cases = {
        {QStringLiteral("   "), true, std::nullopt, 0, QStringLiteral(""), QStringLiteral("Meeting"),
         complete0 + QStringLiteral(" Audio saved in 2026-12-14_14-30-00-Weekly-Sync.")},
        {QStringLiteral("Plan"), true, QStringLiteral("The disk is full."), 0, QStringLiteral("Plan"),
         QStringLiteral("Plan"), complete0 + QStringLiteral(" Audio could not be saved: The disk is full.")},
        {QStringLiteral("Plan"), false, std::nullopt, 0, QString(), QStringLiteral("Plan"), complete0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.keepAudio ? " kept" : " not kept"));
        Settings::setBool(SettingsKey::saveMeetingAudio, c.keepAudio);
        // Clearing the list here cannot collide with an archive still running: the previous round
        // waited for the archive's note, or had no archive to wait for.
        archivedTitles.clear();
        titles.clear();
        archiveFailure = c.archiveError;
        page->titleField()->setText(c.title);
        // Preparing the page proposes a title of its own when there is none, so it is called after
        // the text is set to show that the text is left alone.
        page->prepareForEmbeddedDisplay();
        EXPECT_EQ(page->titleField()->text(), c.title) << "spaces count as a title";
        start();
        stop();
        EXPECT_EQ(titles, QStringList{c.transcribe});
        answer(transcriptOf(c.segments));
        // The archive's note joins the status once the files are written.
        ASSERT_TRUE(test::waitUntil([&] { return status() == c.statusEnd; })) << status().toStdString();
        EXPECT_EQ(archivedTitles, c.keepAudio ? QStringList{c.archived} : QStringList{});
        // A recorded meeting without segments leaves all three actions off. This differs from
        // `showPreview`, which enables export and copy even for an empty transcript.
        EXPECT_FALSE(actionsEnabled()) << "nothing to identify, export or copy";
    }
}

TEST_F(MeetingPageTest, StartFailuresTellWhyAndOfferTheSoundSettingsOnlyForSystemAudio) {
    int settingsOpened = 0;
    page->onOpenSoundSettings = [&] {
        ++settingsOpened;
        return true;
    };
    // The button names what it opens on this desktop.
    page->soundSettingsName = QStringLiteral("PulseAudio Volume Control");
    // An earlier meeting stays stored but cannot be acted on after a failed start.
    page->showPreview(transcriptOf(2));
    // `answer` is the index of the button pressed in the alert, and `opened` is how many times the
    // sound settings should have been opened as a result.
    struct Case {
        bool systemFails;
        QStringList buttons;
        int answer;
        int opened;
    };
    const std::vector<Case> cases = {
        {true, {QStringLiteral("Open PulseAudio Volume Control"), QStringLiteral("Cancel")}, 0, 1},
        {true, {QStringLiteral("Open PulseAudio Volume Control"), QStringLiteral("Cancel")}, 1, 0},
        {false, {QStringLiteral("OK")}, 0, 0},
    };
    for (const Case& c : cases) {
        alerts.clear();
        captureStates.clear();
        settingsOpened = 0;
        alertAnswer = c.answer;
        systemAudio.startFailure.reset();
        microphone.startFailure.reset();
        (c.systemFails ? systemAudio : microphone).startFailure =
            TavoError(QStringLiteral("No sound server is running."));
        start();
        EXPECT_FALSE(page->isRecording());
        EXPECT_FALSE(systemAudio.isRunning() || microphone.isRunning()) << "both start or neither";
        // The host hears true as soon as a start is attempted, so a failed start has to take it
        // back with false even though nothing was recorded.
        EXPECT_EQ(captureStates, (std::vector<bool>{true, false}));
        EXPECT_EQ(status(), QStringLiteral("Recording did not start — Tavo could not verify both you and the other "
                                           "speakers."));
        EXPECT_TRUE(page->recordButton()->isEnabled());
        EXPECT_EQ(page->recordButton()->title(), QStringLiteral("Start Meeting Capture"));
        EXPECT_TRUE(page->transcriptEmptyState()->isVisibleTo(page->window()));
        EXPECT_TRUE(page->textView()->toPlainText().isEmpty());
        EXPECT_FALSE(actionsEnabled());
        // Only the buttons and the text are reset by the failure; the transcript from the preview
        // is still held.
        EXPECT_TRUE(page->transcript().has_value());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("Meeting recording did not start"));
        EXPECT_EQ(alerts[0].detail,
                  (c.systemFails ? QStringLiteral("Tavo could not start system-audio capture. ")
                                 : QStringLiteral("Tavo could not start microphone capture. ")) +
                      QStringLiteral("No sound server is running.\n\nTavo will not record a meeting unless it can "
                                     "capture both your microphone and the other speakers."));
        EXPECT_EQ(alerts[0].buttons, c.buttons);
        // The index alone does not decide: the microphone case also answers 0, but its first
        // button is "OK", so nothing is opened.
        EXPECT_EQ(settingsOpened, c.opened);
    }
    // Without a known sound settings page there is nothing to open: "OK" alone.
    page->onOpenSoundSettings = nullptr;
    alerts.clear();
    systemAudio.startFailure = TavoError(QStringLiteral("No sound output is available to record."));
    microphone.startFailure.reset();
    start();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(MeetingPageTest, TranscriptionFailuresLeaveTheEarlierTranscriptAndAllowAnotherMeeting) {
    const MeetingTranscript earlier = transcriptOf(3);
    page->showPreview(earlier);
    start();
    stop();
    // The completion takes either a transcript or a TavoError. The error's text appears in the
    // status and in the text view, with different punctuation after "failed".
    answer(TavoError(QStringLiteral("The selected transcription model is not ready.")));
    EXPECT_EQ(status(), QStringLiteral("Meeting transcription failed: The selected transcription model is not ready."));
    EXPECT_EQ(page->textView()->toPlainText(),
              QStringLiteral("Meeting transcription failed. The selected transcription model is not ready."));
    EXPECT_FALSE(page->exportButton()->isEnabled() || page->copyButton()->isEnabled());
    EXPECT_TRUE(page->recordButton()->isEnabled());
    // The earlier transcript is still stored, although the text view now shows the failure and
    // export and copy are off.
    EXPECT_EQ(page->transcript(), earlier);
    EXPECT_EQ(captureStates, (std::vector<bool>{true, false}));

    // A page nobody wired still records and ends in the failure it can name.
    page->onTranscribe = nullptr;
    // The capture state callback is cleared too, so the page has to get through a whole meeting
    // with neither one set.
    page->onCaptureStateChange = nullptr;
    start();
    ASSERT_TRUE(page->isRecording());
    stop();
    ASSERT_TRUE(test::waitUntil([&] { return page->recordButton()->isEnabled(); }));
    EXPECT_EQ(status(), QStringLiteral("Meeting transcription failed: Meeting transcription is unavailable."));
}

TEST_F(MeetingPageTest, TheLiveDraftShowsWhileRecordingAndALateDraftIsIgnored) {
    std::function<void(const QString&)> draft;
    auto feed = std::make_shared<AudioSampleFeed>();
    // Wired before the start, since the page asks for the live transcription when a meeting
    // begins. The handler it passes is kept so that the test can send drafts itself, in place of
    // an engine.
    page->onBeginLiveTranscription = [&](std::function<void(const QString&)> handler) {
        draft = std::move(handler);
        return std::optional<MeetingLiveTranscription>(MeetingLiveTranscription{feed, nullptr});
    };
    start();
    EXPECT_EQ(page->textView()->toPlainText(), QStringLiteral("LIVE DRAFT · YOU\n\nListening…"));
    ASSERT_TRUE(draft);
    draft(QStringLiteral("Hello team"));
    EXPECT_EQ(page->textView()->toPlainText(), QStringLiteral("LIVE DRAFT · YOU\n\nHello team"));
    stop();
    // The handler can still be called after the stop, but the page no longer takes its text, so
    // the last draft stays until the transcript replaces it.
    draft(QStringLiteral("Hello team, late words"));
    EXPECT_EQ(page->textView()->toPlainText(), QStringLiteral("LIVE DRAFT · YOU\n\nHello team"));
    answer(transcriptOf(2));
    EXPECT_EQ(page->textView()->toPlainText(), transcriptOf(2).markdown());
}

TEST_F(MeetingPageTest, SystemAudioEndingMidMeetingIsShownAndReachesTheBrief) {
    start();
    // These 16000 samples are one second of audio, and from them the page works out when the
    // source ended: 1.0 in the transcript and 00:00:01 in the brief.
    systemAudio.deliver(std::vector<float>(16000, 0.2f));
    systemAudio.interrupt(QStringLiteral("The sound server stopped."));
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("System audio stopped")); }));
    EXPECT_TRUE(status().contains(QStringLiteral("The sound server stopped.")));
    EXPECT_TRUE(status().contains(QStringLiteral("microphone still recording")));
    EXPECT_FALSE(status().contains(QStringLiteral("remote audio is active")));
    // Delivered after the system audio has ended. All 32000 samples, two seconds, must be in the
    // capture, so losing one source must not cut the other one short.
    microphone.deliver(std::vector<float>(32000, 0.1f));
    stop();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].microphoneSamples->size(), 32000u) << "the microphone went on";
    answer(transcriptOf(2));
    ASSERT_TRUE(page->transcript());
    // The transcript passed to `answer` does not set this time. The page adds it from the capture
    // before showing the brief.
    EXPECT_EQ(page->transcript()->systemAudioStoppedAt, std::optional<double>(1.0));
    EXPECT_TRUE(page->textView()->toPlainText().contains(
        QStringLiteral("System audio: stopped at 00:00:01; the other participants were not recorded after that")));

    // Both sources gone (the server was killed): what was recorded is still kept.
    start();
    microphone.deliver(std::vector<float>(8000, 0.1f));
    ASSERT_TRUE(test::waitUntil([&] { return microphone.isRunning(); }));
    // With both sources ended the page does not stop by itself: the status changes to name both,
    // and the meeting is still ended through `stop()`. The half second recorded before, 8000
    // samples, reaches the transcription.
    systemAudio.interrupt(QStringLiteral("Connection terminated"));
    microphone.interrupt(QStringLiteral("Connection terminated"));
    ASSERT_TRUE(
        test::waitUntil([&] { return status().startsWith(QStringLiteral("System audio and microphone stopped")); }));
    stop();
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].microphoneSamples->size(), 8000u);
}

TEST_F(MeetingPageTest, NoModelReadyIsSaidBeforeAnythingRecords) {
    const QString reason = QStringLiteral("Recording did not start — no transcription model is ready yet.");
    page->transcriptionUnavailableReason = [&]() -> std::optional<QString> { return reason; };
    page->toggleRecording();
    // A condition that never holds turns the wait into a pause of 50 ms, which gives a start that
    // should not happen the time to show itself.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(status(), reason);
    EXPECT_FALSE(page->isRecording());
    // Neither source may even be tried. Checking only that the page does not record would miss a
    // start that was begun and then undone.
    EXPECT_EQ(microphone.starts + systemAudio.starts, 0);
    EXPECT_TRUE(captureStates.empty());
    EXPECT_TRUE(page->recordButton()->isEnabled());
}

TEST_F(MeetingPageTest, ExportProposesASafeNameAndWritesTheChosenFormat) {
    const QString folder = test::makeScratchDir(QStringLiteral("exports"));
    // The title holds characters that are awkward in file names. Each run of them becomes one
    // dash, so the colon and the space after it together give "Planning-Budget", not two dashes.
    page->showPreview(transcriptOf(2, QStringLiteral("Q3 Planning: Budget/Review")));
    const QStringList extensions{"md", "txt", "srt", "vtt"};
    for (int index = 0; index < 4; ++index) {
        proposed.clear();
        savePath = folder + QStringLiteral("/out.") + extensions[index];
        page->formatPopup()->setCurrentIndex(index);
        const QString before = status();
        page->exportTranscript();
        page->exportTranscript(); // pressed again while the first is written: nothing more
        // The second press did not even open the dialog: while one export is being written,
        // another is ignored.
        ASSERT_EQ(proposed.size(), 1u);
        EXPECT_EQ(proposed[0].first, QStringLiteral("Q3-Planning-Budget-Review.") + extensions[index]);
        // Built and written off the main thread: the page hears back through its event loop.
        EXPECT_EQ(status(), before);
        const QString saved = QStringLiteral("Saved out.") + extensions[index] + QLatin1Char('.');
        ASSERT_TRUE(test::waitUntil([&] { return status() == saved; })) << status().toStdString();
        QFile written(*savePath);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const MeetingTranscript& shown = *page->transcript();
        const QString expected = index == 0   ? shown.markdown()
                                 : index == 1 ? shown.plainText()
                                 : index == 2 ? shown.srt()
                                              : shown.vtt();
        // A text file: its last line ends with a newline too.
        EXPECT_EQ(QString::fromUtf8(written.readAll()),
                  expected.endsWith(QLatin1Char('\n')) ? expected : expected + QLatin1Char('\n'));
    }
    // Nothing in this title can be used in a file name, so the fixed name "Tavo-Meeting" is
    // proposed instead.
    page->showPreview(transcriptOf(1, QStringLiteral("***")));
    page->formatPopup()->setCurrentIndex(0);
    proposed.clear();
    savePath.reset();
    // Read after `showPreview`, which sets a status of its own.
    const QString before = status();
    page->exportTranscript();
    EXPECT_EQ(proposed.at(0).first, QStringLiteral("Tavo-Meeting.md"));
    EXPECT_EQ(status(), before) << "a cancelled dialog changes nothing";

    // The "missing" folder is never created, so the write fails. That happens after the dialog is
    // answered, so the error too arrives through the event loop and has to be waited for.
    savePath = folder + QStringLiteral("/missing/out.md");
    page->exportTranscript();
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Export failed: ")); }))
        << status().toStdString();
}

TEST_F(MeetingPageTest, ExportOntoAFullDiskFailsAndLeavesTheExistingFileAsItWas) {
    test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString existing = disk.path() + QStringLiteral("/keep.md");
    {
        // The block closes the file before the disk is filled, so its contents are really on the
        // disk by then and not still in a buffer.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("The notes of last week.\n");
    }
    // Filled only after the existing file is written, as there would be no room for that file
    // afterwards.
    disk.fill();
    page->showPreview(transcriptOf(2));
    page->formatPopup()->setCurrentIndex(0);
    savePath = existing;
    page->exportTranscript();
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Export failed: ")); }))
        << status().toStdString();
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Every byte is compared. An export that opened this file for writing directly would have
    // emptied it before finding out that there was no space.
    EXPECT_EQ(kept.readAll(), QByteArray("The notes of last week.\n"));
}

TEST_F(MeetingPageTest, ActionsWithoutATranscriptSaySoAndTheEditorHandsBackItsCopy) {
    // The methods are called directly because the buttons are disabled without a transcript. Each
    // one answers with its own message instead of doing nothing.
    page->copyTranscript();
    EXPECT_EQ(status(), QStringLiteral("Record and transcribe a meeting before copying."));
    page->exportTranscript();
    EXPECT_EQ(status(), QStringLiteral("Record and transcribe a meeting before exporting."));
    page->identifySpeakers();
    EXPECT_EQ(status(), QStringLiteral("Record and transcribe a meeting before identifying speakers."));

    const MeetingTranscript shown = transcriptOf(2);
    page->showPreview(shown);
    page->identifySpeakers();
    MeetingSpeakerEditorWindowController* editor = page->speakerEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->window()->isVisible());
    // Two segments give the speakers "You" and "Speaker 1". The rename is made in the editor's
    // copy, and the page takes that copy over only on `done()`.
    editor->renamePopup()->setCurrentText(QStringLiteral("Speaker 1"));
    editor->renameField()->setText(QStringLiteral("Ada"));
    editor->renameEverywhere();
    EXPECT_EQ(page->transcript(), shown) << "nothing changes before Done";
    editor->done();
    EXPECT_EQ(page->transcript()->speakerNames(), (QStringList{"You", "Ada"}));
    EXPECT_TRUE(page->textView()->toPlainText().contains(QStringLiteral("Ada")));
    EXPECT_EQ(status(), QStringLiteral("Speaker names updated everywhere and will be used by every export."));
}

TEST_F(MeetingPageTest, MeetingsWaitingForATranscriptCanBeTranscribedAgainOrDiscarded) {
    std::vector<MeetingWindowController::PendingMeeting> waiting = {
        {QUuid::createUuid(), QStringLiteral("Board call"), QDateTime::currentDateTime(), 125, std::nullopt},
        {QUuid::createUuid(), QStringLiteral("Standup"), QDateTime::currentDateTime(), 60, std::nullopt},
    };
    std::vector<QUuid> retried;
    std::vector<QUuid> discarded;
    // The page gets the list through this callback, and the test plays the host that owns it:
    // changing `waiting` is enough for the page to show something else the next time it asks.
    page->pendingMeetings = [&] { return waiting; };
    // Parks the completion in the same field as a recorded meeting, so `answer()` finishes a retry
    // as well.
    page->onRetryPendingMeeting = [&](const QUuid& id, MeetingWindowController::TranscriptionDone done) {
        retried.push_back(id);
        pendingDone = std::move(done);
    };
    page->onDiscardPendingMeeting = [&](const QUuid& id) {
        discarded.push_back(id);
        std::erase_if(waiting, [&](const auto& m) { return m.id == id; });
    };
    page->prepareForEmbeddedDisplay();
    ASSERT_TRUE(page->pendingCard()->isVisibleTo(page->window()));
    // Each waiting meeting has its own retry button under this shared object name, found in the
    // order of the list: the first belongs to "Board call".
    auto buttons = page->pendingCard()->findChildren<TavoActionButton*>(QStringLiteral("tavo.meeting.pending.retry"));
    ASSERT_EQ(buttons.size(), 2);

    buttons[0]->click();
    EXPECT_EQ(retried, std::vector<QUuid>{waiting[0].id});
    EXPECT_EQ(status(), QStringLiteral("Transcribing Board call again…"));
    EXPECT_FALSE(page->recordButton()->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled()) << "one transcription at a time";
    // Removed before the answer, because the page asks for the list again when the transcription
    // ends. Removed later, the finished meeting would still be on the card.
    waiting.erase(waiting.begin());
    answer(transcriptOf(3));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Complete — local brief and 3 transcript segments")));
    EXPECT_TRUE(captureStates.empty()) << "no capture of this page was running";
    EXPECT_TRUE(page->recordButton()->isEnabled());

    // Discarding asks first; "Cancel" keeps the meeting.
    alertAnswer = 1;
    // Looked up only now that the card has been refreshed. One button is left, for "Standup".
    auto discard = page->pendingCard()->findChildren<TavoActionButton*>(QStringLiteral("tavo.meeting.pending.discard"));
    ASSERT_EQ(discard.size(), 1);
    discard[0]->click();
    EXPECT_TRUE(discarded.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Discard", "Cancel"}));
    alertAnswer = 0;
    // Cancelling left the card as it was, so the same button can be pressed again. This time the
    // host removes the last meeting, and the empty list hides the card.
    discard[0]->click();
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_FALSE(page->pendingCard()->isVisibleTo(page->window()));
}

// Where the page copies both tracks while they are recorded, as a recovery folder would.
struct CopyStandIn final : MeetingRecordingCopy {
    std::mutex lock;
    std::vector<float> microphone;
    std::vector<float> system;
    // The span only views the caller's samples, so they are copied into the track here; keeping
    // the span would leave it pointing at memory the caller may reuse.
    void appendMicrophone(std::span<const float> samples) override {
        std::lock_guard guard(lock);
        microphone.insert(microphone.end(), samples.begin(), samples.end());
    }
    void appendSystemAudio(std::span<const float> samples) override {
        std::lock_guard guard(lock);
        system.insert(system.end(), samples.begin(), samples.end());
    }
};

// Both tracks reach the copy as they are recorded, and the copy goes with the capture; a copy
// that cannot be kept (a full disk) is said on the page, while recording and in the waiting list.
TEST_F(MeetingPageTest, TheTracksAreCopiedWhileRecordedAndACopyNotKeptIsSaid) {
    std::vector<std::shared_ptr<CopyStandIn>> copies;
    std::vector<std::function<void(const QString&)>> failed;
    QStringList copyTitles;
    std::vector<std::shared_ptr<MeetingRecordingCopy>> dropped;
    // Called once per start, so the same index in `copies`, `failed` and `copyTitles` belongs to
    // one attempt: 0 is the start that fails and 1 the meeting that is recorded.
    page->onBeginRecordingCopy = [&](const QString& title, std::function<void(const QString&)> fail) {
        copies.push_back(std::make_shared<CopyStandIn>());
        failed.push_back(std::move(fail));
        copyTitles << title;
        return copies.back();
    };
    page->onDropRecordingCopy = [&](const std::shared_ptr<MeetingRecordingCopy>& copy) { dropped.push_back(copy); };
    std::vector<MeetingWindowController::PendingMeeting> waiting;
    page->pendingMeetings = [&] { return waiting; };
    page->titleField()->setText(QStringLiteral("Budget"));

    // A start that fails drops its copy.
    microphone.startFailure = TavoError(QStringLiteral("No input device."));
    start();
    ASSERT_EQ(copies.size(), 1u);
    // Shared pointers compare by address, so this checks that exactly the copy of the failed start
    // was dropped, and only once.
    EXPECT_EQ(dropped, (std::vector<std::shared_ptr<MeetingRecordingCopy>>{copies[0]}));
    microphone.startFailure.reset();

    start();
    ASSERT_TRUE(page->isRecording());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copyTitles, (QStringList{QStringLiteral("Budget"), QStringLiteral("Budget")}));
    microphone.deliver(std::vector<float>(1600, 0.1f));
    systemAudio.deliver(std::vector<float>(800, 0.2f));
    // Checked without waiting: the samples have reached the copy by the time `deliver` returns.
    EXPECT_EQ(copies[1]->microphone, std::vector<float>(1600, 0.1f));
    EXPECT_EQ(copies[1]->system, std::vector<float>(800, 0.2f));

    const QString notKept = QStringLiteral("The meeting's audio could not be kept on this computer: No space left on "
                                           "device. It is held in memory for the transcript until Tavo quits.");
    failed[1](QStringLiteral("No space left on device"));
    EXPECT_EQ(status(), notKept);
    failed[0](QStringLiteral("Permission denied")); // the dropped copy's news is not this meeting's
    EXPECT_EQ(status(), notKept);

    stop();
    ASSERT_EQ(captures.size(), 1u);
    // The copy travels with the capture, so whoever transcribes the meeting also gets what was
    // kept of it.
    EXPECT_EQ(captures[0].recordingCopy, copies[1]);
    EXPECT_EQ(captures[0].microphoneSamples->size(), 1600u);
    // The audio in memory is complete in spite of the failed copy, so the transcription goes ahead
    // and the warning is carried on behind its status.
    EXPECT_EQ(status(), QStringLiteral("Transcribing locally… ") + notKept);
    microphone.deliver(std::vector<float>(1600, 0.3f));
    EXPECT_EQ(copies[1]->microphone.size(), 1600u) << "nothing reaches the copy after the stop";

    // Added before the answer, since the page asks for the waiting list again when a transcription
    // ends, including one that fails. The last field is the reason the audio was not kept, and it
    // produces the extra line on the card.
    waiting.push_back({QUuid::createUuid(), QStringLiteral("Budget"), QDateTime::currentDateTime(), 1,
                       QStringLiteral("No space left on device")});
    answer(TavoError(QStringLiteral("The engine failed.")));
    ASSERT_TRUE(page->pendingCard()->isVisibleTo(page->window()));
    const auto notes = page->pendingCard()->findChildren<TavoLabel*>(QStringLiteral("tavo.meeting.pending.not-kept"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->text(), QStringLiteral("Its audio could not be kept on this computer (No space left on "
                                               "device): it is lost when Tavo quits."));
}

TEST(MeetingPageTimerTest, ElapsedTimeIsWholeSecondsWithUnwrappedHours) {
    // Fractions are cut off, not rounded, and a negative time counts as zero. 3725.9 s is one hour
    // with 125.9 s left, which is 2 minutes and 5 whole seconds: 01:02:05. 360000 s is 100 hours,
    // showing that the hours neither start again after 24 nor stop at two digits.
    const std::vector<std::pair<double, QString>> cases = {
        {0, "00:00:00"}, {-3, "00:00:00"}, {59.99, "00:00:59"}, {3725.9, "01:02:05"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(MeetingWindowController::elapsedText(seconds), text) << seconds;
}

} // namespace
} // namespace tavo
