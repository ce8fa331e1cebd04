// The Voice Studio page as a user drives it, on stand-ins: prefill, consent, recording and its
// verdict, saving and deleting, installing the engine, generating, playing and exporting.
#include "VoiceStudioPageFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>

namespace tavo::test {
namespace {

// Compared letter for letter, both with the feedback the page keeps and with the line it shows.
const QString selectionAdded = QStringLiteral("Selection added. Review or edit it, then choose Generate in My Voice.");

// Follows one text in the editor through a prefill, two kinds of presentation and a change by
// hand.
TEST_F(VoiceStudioPageTest, PrefillAndPresentationsKeepTheEditorAndReloadTheVoice) {
    build();
    page->prefillEditor(QStringLiteral("Read this selection"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Read this selection"));
    // With the cursor at the start, a long selection is shown from its beginning.
    EXPECT_EQ(editor()->textCursor().position(), 0);
    EXPECT_EQ(page->generationFeedback(), selectionAdded);
    EXPECT_EQ(text("tavo.voice.character-count"), QStringLiteral("19 characters"));
    // A refresh writes the status line anew; the stored feedback has to survive it and be what the
    // line shows.
    page->refreshState();
    EXPECT_EQ(text("tavo.voice.generation-status"), selectionAdded);

    // Presenting again without a text keeps the editor and the feedback, resets the mode and
    // picks up a voice saved elsewhere.
    page->setSelectedEnrollmentMode(VoiceEnrollmentMode::full);
    // Written straight to the store, so the page cannot know of it until it is presented again.
    saveVoice();
    page->prepareForEmbeddedDisplay(std::nullopt);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Read this selection"));
    EXPECT_EQ(page->generationFeedback(), selectionAdded);
    EXPECT_EQ(page->selectedEnrollmentMode(), VoiceEnrollmentMode::quick);
    ASSERT_TRUE(page->profile().has_value());
    EXPECT_EQ(page->profile()->name, QStringLiteral("Ada"));
    EXPECT_TRUE(view<QLineEdit>("tavo.voice.name")->text() == QStringLiteral("Ada"));
    // The name belongs to the saved voice, so the field is locked while there is one.
    EXPECT_FALSE(view<QLineEdit>("tavo.voice.name")->isEnabled());
    // Only the opening 20 characters are compared: enough to show that the script went back to the
    // quick one along with the mode.
    EXPECT_TRUE(view<QTextEdit>("tavo.voice.enrollment-script")
                    ->toPlainText()
                    .startsWith(VoiceProfileStore::quickEnrollmentScript().left(20)));

    VoiceProfileStore::remove();
    // The other way of presenting the page must read the store again as well, this time to notice
    // that the voice is gone.
    page->show(std::nullopt);
    EXPECT_FALSE(page->profile().has_value());
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Read this selection"));
    // show() opened the window itself; the rest of the test needs only the widgets.
    page->window()->hide();

    // Typing clears the feedback and counts again.
    editor()->setPlainText(QStringLiteral("Hello"));
    // setPlainText() signals a change just as typing does, so the page's reaction to an edit runs
    // here.
    EXPECT_FALSE(page->generationFeedback().has_value());
    EXPECT_EQ(text("tavo.voice.character-count"), QStringLiteral("5 characters"));
}

// The box matters only as long as no voice is saved; both sides of that rule are checked.
TEST_F(VoiceStudioPageTest, ConsentGatesTheFirstRecordingOnly) {
    build();
    auto* consent = view<QCheckBox>("tavo.voice.consent");
    // The label has to say in plain words whose voice it is and where it stays, without the legal
    // term.
    EXPECT_FALSE(consent->text().contains(QStringLiteral("consent"), Qt::CaseInsensitive));
    EXPECT_TRUE(consent->text().contains(QStringLiteral("my own voice"), Qt::CaseInsensitive));
    EXPECT_TRUE(consent->text().contains(QStringLiteral("private on this computer"), Qt::CaseInsensitive));
    EXPECT_FALSE(button("tavo.voice.record")->isEnabled());

    // Reached without the box (no enabled control leads here): only the reminder.
    VoiceStudioWindowControllerTestAccess::startRecording(*page);
    EXPECT_EQ(text("tavo.voice.quality"), QStringLiteral("Confirm that this is your voice before recording."));
    EXPECT_FALSE(microphone.running);
    // No report either: the host must not be told of a capture that never began.
    EXPECT_TRUE(captureReports.empty());

    // Checked and unchecked again, because the button has to follow the box in both directions.
    consent->click();
    EXPECT_TRUE(button("tavo.voice.record")->isEnabled());
    consent->click();
    EXPECT_FALSE(button("tavo.voice.record")->isEnabled());

    // A saved voice keeps recording open whatever the box says; the box is checked and locked.
    saveVoice();
    // The voice was saved behind the page's back; this presentation loads it and locks the box.
    page->prepareForEmbeddedDisplay(std::nullopt);
    EXPECT_TRUE(consent->isChecked());
    EXPECT_FALSE(consent->isEnabled());
    EXPECT_TRUE(button("tavo.voice.record")->isEnabled());
}

// Goes through three takes in one session: one too short, one good, and a short one over a saved
// voice. Each depends on what the one before left behind.
TEST_F(VoiceStudioPageTest, RecordingReportsCaptureMetersAndJudgesTheTake) {
    build();
    view<QCheckBox>("tavo.voice.consent")->click();
    button("tavo.voice.record")->click();
    // The recorder opens the stream on its own queue, so the click returns before the microphone
    // runs.
    ASSERT_TRUE(waitUntil([&] { return microphone.running.load(); }));
    EXPECT_EQ(captureReports, std::vector<bool>{true});
    EXPECT_TRUE(page->preventsWorkbenchClose());
    EXPECT_EQ(button("tavo.voice.record")->title(), QStringLiteral("Stop Recording"));
    EXPECT_EQ(text("tavo.voice.recording-time"), QStringLiteral("00:00"));

    // The meter shows the block's level × 12.
    microphone.speak(0.1, 0.05f);
    // 0.1 s holds 18 full periods of the 180 Hz tone, so the block's level is 0.05, and 0.05 × 12
    // = 0.6. The page updates its meter later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return std::abs(bar("tavo.voice.recording-meter") - 0.6) < 0.01; }));
    microphone.speak(0.1, 0.2f);
    // 0.2 × 12 would be 2.4; the meter stops at full.
    ASSERT_TRUE(waitUntil([&] { return bar("tavo.voice.recording-meter") == 1.0; }));

    // The window refuses to close while recording.
    EXPECT_FALSE(VoiceStudioWindowControllerTestAccess::windowShouldClose(*page));
    // A refused close explains itself in the quality line, so the user sees what to do first.
    EXPECT_EQ(text("tavo.voice.quality"), QStringLiteral("Stop the voice recording before closing Voice Studio."));

    // Too short: the verdict, nothing to save or hear.
    microphone.speak(7.7, 0.08f);
    // The blocks add up to 0.1 + 0.1 + 7.7 = 7.9 seconds, just under the 8 the page asks for.
    button("tavo.voice.record")->click();
    // Read without waiting: the end of the capture is reported within the click itself.
    EXPECT_EQ(captureReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(text("tavo.voice.quality"), QStringLiteral("Keep reading—the recording needs at least 8 seconds."));
    // isHidden() reads the widget's own flag. isVisible() would be false for all of them here,
    // since this test never shows the window.
    EXPECT_TRUE(button("tavo.voice.save")->isHidden());
    EXPECT_TRUE(button("tavo.voice.preview")->isHidden());
    EXPECT_EQ(button("tavo.voice.record")->title(), QStringLiteral("Record Again"));
    EXPECT_EQ(bar("tavo.voice.recording-meter"), 0.0);
    // The same question as above is now answered with yes, because the recording has ended.
    EXPECT_TRUE(VoiceStudioWindowControllerTestAccess::windowShouldClose(*page));

    // A good take can be heard and saved.
    button("tavo.voice.record")->click();
    // Stopping cleared the microphone's flag, so speak() waits for the second start and does not
    // talk into the first stream.
    microphone.speak(12, 0.08f);
    button("tavo.voice.record")->click();
    EXPECT_EQ(captureReports, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(button("tavo.voice.save")->isHidden());
    EXPECT_FALSE(button("tavo.voice.preview")->isHidden());
    button("tavo.voice.preview")->click();
    ASSERT_EQ(players.opened.size(), 1u);
    // The take is not saved yet, so it plays from the preview file; the saved reference has a path
    // of its own.
    EXPECT_EQ(players.opened.back(), VoiceProfileStore::previewPath());
    EXPECT_EQ(button("tavo.voice.preview")->title(), QStringLiteral("Stop Preview"));
    players.playing = false; // the preview ends
    // The player sends no signal when it ends, so the page has to notice by asking it, and the
    // title changes a little later.
    ASSERT_TRUE(waitUntil([&] { return button("tavo.voice.preview")->title() == QStringLiteral("Play Preview"); }));

    button("tavo.voice.save")->click();
    ASSERT_TRUE(page->profile().has_value());
    EXPECT_NEAR(page->profile()->duration, 12.0, 0.01);
    // This sentence depends on the engine being absent. With the engine installed the same line
    // says the voice is ready.
    EXPECT_EQ(
        text("tavo.voice.quality"),
        QStringLiteral("✓ Saved. Next, install the voice engine on the right once; Tavo handles the files for you."));
    EXPECT_FALSE(button("tavo.voice.delete")->isHidden());

    // With a saved voice a short take keeps the saved reference to listen to.
    button("tavo.voice.record")->click();
    // Three seconds are below the minimum, so this take is rejected and must leave the saved voice
    // as it was.
    microphone.speak(3, 0.08f);
    button("tavo.voice.record")->click();
    // The title tells the cases apart: "Start Recording" before the first take, "Record Again"
    // after an unsaved one, "Replace Recording" once a voice is saved.
    EXPECT_EQ(button("tavo.voice.record")->title(), QStringLiteral("Replace Recording"));
    EXPECT_FALSE(button("tavo.voice.preview")->isHidden());
    button("tavo.voice.preview")->click();
    // With the short take rejected, the preview button falls back to the saved voice's own file.
    EXPECT_EQ(players.opened.back(), VoiceProfileStore::referencePath());

    // Deleting asks; "Cancel" keeps the voice.
    nextConfirmation = QStringLiteral("Cancel");
    // The hook compares "Cancel" with the confirming button's title, finds no match and declines.
    button("tavo.voice.delete")->click();
    EXPECT_EQ(asked.back(), QStringLiteral("Delete your Tavo voice?"));
    EXPECT_TRUE(page->profile().has_value());
    nextConfirmation = QStringLiteral("Delete Voice");
    button("tavo.voice.delete")->click();
    EXPECT_FALSE(page->profile().has_value());
    // The store is asked too: the voice must be gone from disk and not only from the page.
    EXPECT_FALSE(VoiceProfileStore::load().has_value());
    // Generated audio has a folder of its own, which must exist after the voice is deleted.
    EXPECT_TRUE(QDir(VoiceProfileStore::generatedDirectory()).exists());
    EXPECT_EQ(text("tavo.voice.profile-status"),
              QStringLiteral("Record one short, three-sentence sample. It stays private on this computer."));
}

// The start fails after the page has already shown a recording, so the page must undo each sign of
// it.
TEST_F(VoiceStudioPageTest, ARecorderThatCannotStartReportsTheEndOfTheCapture) {
    // No capture at all behind the recorder: the start fails.
    VoiceStudioServices services;
    // Assembled by hand because build() always supplies the working microphone.
    services.runtime = std::make_shared<SyntheticVoiceRuntime>();
    struct Broken final : AudioCapture {
        void open(const std::optional<QString>&, std::stop_token) override {
            // Thrown on opening, so begin() is never reached. The page shows this text after
            // "Could not record: ".
            throw TavoError(QStringLiteral("No audio input device available."));
        }
        void begin(Handlers) override {}
        void stop() override {}
    };
    services.recorder = std::make_unique<AudioRecorder>(std::make_unique<Broken>());
    services.manifest = manifest;
    services.openPlayer = [this](const QString&) { return std::make_unique<TimekeepingPlayer>(players); };
    page = std::make_unique<VoiceStudioWindowController>(std::move(services));
    // Must be attached before the click, or the first of the two expected reports would be lost.
    page->onCaptureStateChange = [this](bool active) { captureReports.push_back(active); };
    view<QCheckBox>("tavo.voice.consent")->click();
    button("tavo.voice.record")->click();
    // The page shows the recording at once and takes it back when the recorder answers.
    ASSERT_TRUE(waitUntil([&] { return captureReports.size() == 2; }));
    EXPECT_EQ(captureReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(text("tavo.voice.quality"), QStringLiteral("Could not record: No audio input device available."));
    // A start that failed must not go on holding the workbench open.
    EXPECT_FALSE(page->preventsWorkbenchClose());
    // Back to the first title and not "Record Again", since no take was made.
    EXPECT_EQ(button("tavo.voice.record")->title(), QStringLiteral("Start Recording"));
}

// One button installs, cancels and removes, depending on the engine's state; its title is checked
// at each turn.
TEST_F(VoiceStudioPageTest, InstallingPausingAndRemovingTheEngine) {
    // Saved before the page is built, so the page finds the voice on its own and needs no new
    // presentation.
    saveVoice();
    build();
    auto* engineButton = button("tavo.voice.engine-button");
    EXPECT_EQ(engineButton->title(), VoiceModelStore::installButtonTitle());

    // One file is there already: the bar starts at its share.
    QFile first(modelFolder + QLatin1Char('/') + manifest[0].path);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write(bodies[0]);
    first.close();
    engineButton->click();
    EXPECT_EQ(text("tavo.voice.engine-status"), QStringLiteral("Preparing the private voice engine…"));
    // The share counts bytes, not files: 3,000 of 52,000 is about 0.058, where one file of three
    // would be 0.33. It is read right after the click, before a download can move the bar.
    EXPECT_NEAR(bar("tavo.voice.engine-progress"), 3000.0 / 52000.0, 0.001);
    EXPECT_EQ(engineButton->title(), QStringLiteral("Cancel Installation"));

    // Pausing shows its message at once and offers the installation again.
    engineButton->click();
    // Checked without waiting: the page leaves the installing state within the click, whatever the
    // download is still doing.
    EXPECT_FALSE(page->isInstalling());
    EXPECT_EQ(text("tavo.voice.engine-status"),
              QStringLiteral("Installation paused. Tavo will reuse completed files when you resume."));
    EXPECT_EQ(engineButton->title(), VoiceModelStore::installButtonTitle());
    EXPECT_TRUE(view<QProgressBar>("tavo.voice.engine-progress")->isHidden());

    // Installing to the end, watching the lines go by.
    page->refreshState();
    engineButton->click();
    // Keeps each status line that differs from the one before. Polling can miss short-lived lines,
    // so the checks below ask for some matching line and not for an exact sequence.
    QStringList seen;
    ASSERT_TRUE(waitUntil([&] {
        const QString line = text("tavo.voice.engine-status");
        if (seen.isEmpty() || seen.back() != line) seen << line;
        return !page->isInstalling();
    }));
    // part-1 is already in place and part-2, with 40,000 bytes, is the largest file, which gives
    // its lines the best chance of being seen.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Downloading local voice engine… ")) &&
               line.endsWith(QStringLiteral("% · part-2.onnx"));
    })) << seen.join(QLatin1Char('\n')).toStdString();
    // No line may claim 100% while work remains; the end is announced by the sentence below
    // instead.
    EXPECT_FALSE(std::any_of(seen.begin(), seen.end(),
                             [](const QString& line) { return line.contains(QStringLiteral("100%")); }));
    EXPECT_EQ(seen.back(), QStringLiteral("✓ Voice engine installed. Nothing else to open—Create Audio is ready."));
    EXPECT_EQ(engineButton->title(), QStringLiteral("Remove Voice Engine…"));
    // The voice card changes too, because a saved voice and an installed engine together make the
    // page ready.
    EXPECT_EQ(text("tavo.voice.quality"),
              QStringLiteral("✓ Saved. Your voice is ready—type on the right and generate audio."));
    // Checked against the files in the folder, not only against what the page says.
    EXPECT_TRUE(VoiceModelStore::isInstalled(manifest));

    // Removal asks first.
    nextConfirmation = QStringLiteral("Cancel");
    engineButton->click();
    EXPECT_EQ(asked.back(), QStringLiteral("Remove the local voice engine?"));
    EXPECT_TRUE(VoiceModelStore::isInstalled(manifest));
    nextConfirmation = QStringLiteral("Remove Model");
    engineButton->click();
    // Removal goes on after the click, and the files may be gone before the page says so; hence
    // two waits, first for the folder and then for the line.
    ASSERT_TRUE(waitUntil([&] { return !VoiceModelStore::isInstalled(manifest); }));
    ASSERT_TRUE(waitUntil([&] {
        return text("tavo.voice.engine-status") ==
               QStringLiteral("Voice engine removed. Install it again whenever you want to create audio.");
    }));
    EXPECT_EQ(engineButton->title(), VoiceModelStore::installButtonTitle());
}

// Offline, the page names the engine's files, their sizes and folder, and says what a copy of the
// folder's path put on the clipboard; a file put there by hand that is not the published one is
// set aside with its reason, never deleted.
TEST_F(VoiceStudioPageTest, OfflineTheEngineFilesAreNamedAndAWrongFileIsSetAside) {
    // Nothing answers at this loopback address, so the hub fails at once and no outside network is
    // touched. It has to be set before build(), which passes it on.
    hub = QUrl(QStringLiteral("http://127.0.0.1:9"));
    build();
    auto* files = view<QWidget>("tavo.voice.engine-files-section");
    EXPECT_FALSE(files->isHidden());
    const QString line = text("tavo.voice.engine-files");
    EXPECT_TRUE(line.contains(modelFolder)) << line.toStdString();
    for (const VoiceModelFile& file : manifest) {
        // Sizes are written with the locale's digit grouping, so the expected text is formed with
        // the same QLocale.
        EXPECT_TRUE(line.contains(QStringLiteral("%1 (%2 bytes)").arg(file.path, QLocale().toString(file.size))))
            << line.toStdString();
    }
    // The copy says that it copied, and what.
    auto* copied = view<TavoLabel>("tavo.voice.engine-copy-folder.confirmation");
    ASSERT_NE(copied, nullptr);
    // The confirmation exists from the start but stays hidden until something has been copied.
    EXPECT_TRUE(copied->isHidden());
    button("tavo.voice.engine-copy-folder")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), modelFolder);
    EXPECT_FALSE(copied->isHidden());
    EXPECT_EQ(copied->text(), QStringLiteral("Copied to the clipboard: ") + modelFolder);

    // Writes a file into the model folder as a user would by hand, replacing what is there. It
    // closes when the lambda returns, so the bytes are on disk before the page looks.
    const auto place = [&](int index, const QByteArray& bytes) {
        QFile file(modelFolder + QLatin1Char('/') + manifest[static_cast<std::size_t>(index)].path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    place(0, bodies[0]);
    // Five bytes where 40,000 are expected. With the first file right and the third missing, one
    // installation meets all three cases.
    place(1, QByteArrayLiteral("5 MB?"));
    button("tavo.voice.engine-button")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isInstalling(); }));
    // The message joins two causes, the refused file with both sizes and the unreachable hub,
    // because the user needs both to go on.
    EXPECT_EQ(text("tavo.voice.engine-status"),
              QStringLiteral("Installation failed: part-2.onnx has 5 bytes; the published file has %1 bytes. Tavo "
                             "moved it aside as part-2.onnx.refused. The model hub could not be reached. Check the "
                             "internet connection.")
                  .arg(QLocale().toString(bodies[1].size())));
    QFile refused(modelFolder + QStringLiteral("/part-2.onnx.refused"));
    ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
    // The refused file keeps its content under the new name, so nothing the user put there is
    // lost.
    EXPECT_EQ(refused.readAll(), QByteArrayLiteral("5 MB?"));
    // The engine is still incomplete, so the instructions for placing files by hand must stay.
    EXPECT_FALSE(files->isHidden());

    // The published files, put in place by hand, make the engine installed without the hub.
    place(1, bodies[1]);
    place(2, bodies[2]);
    // The first file is still there from before, so the set is now complete. A refresh alone has
    // to discover it, without a click on install.
    page->refreshState();
    EXPECT_EQ(button("tavo.voice.engine-button")->title(), QStringLiteral("Remove Voice Engine…"));
    EXPECT_TRUE(files->isHidden());
}

// Follows one piece of audio from the editor through playback to its exports; each part uses the
// output of the generation at the top.
TEST_F(VoiceStudioPageTest, GeneratingPlaysTheResultAndRefreshesTheRail) {
    saveVoice();
    installModel();
    SyntheticVoiceRuntime::Settings slow;
    // Four milliseconds a token leave time to see the status lines and the bar between polls.
    slow.tokenDelay = std::chrono::milliseconds(4);
    build(slow);
    // Three short sentences fit into a single section, which the status names as "section 1 of 1".
    editor()->setPlainText(QStringLiteral("The first sentence is here. A second one follows it. And a third ends it."));
    auto* generate = button("tavo.voice.generate");
    ASSERT_TRUE(generate->isEnabled());
    EXPECT_EQ(generate->title(), QStringLiteral("Generate in My Voice"));
    generate->click();
    EXPECT_TRUE(page->isGenerating());
    EXPECT_FALSE(generate->isEnabled());
    EXPECT_FALSE(button("tavo.voice.cancel")->isHidden());
    EXPECT_TRUE(editor()->isReadOnly());
    // The engine must not be removed while its files are in use.
    EXPECT_FALSE(button("tavo.voice.engine-button")->isEnabled());
    QStringList seen;
    // Sampled only while generating, so the final 1.0 does not count as the highest value on the
    // way.
    double highest = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString line = text("tavo.voice.generation-status");
            if (seen.isEmpty() || seen.back() != line) seen << line;
            if (page->isGenerating()) highest = std::max(highest, bar("tavo.voice.generation-progress"));
            return !page->isGenerating();
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(seen.front(), QStringLiteral("Loading the private local voice engine…"));
    // value() returns an empty string when the list is too short, so a missing line fails the
    // comparison and does not end the run.
    EXPECT_EQ(seen.value(1), QStringLiteral("Verifying the private local voice engine…"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Generating locally · section 1 of 1")))
        << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(highest, 0.15);
    // Synthesis has the bar from 0.15 upwards and may fill at most 98% of the rest: 0.15 + 0.85 ×
    // 0.98 = 0.983. Only the finished file brings it to 1.0, checked next.
    EXPECT_LE(highest, 0.15 + 0.85 * 0.98 + 0.001);
    EXPECT_EQ(bar("tavo.voice.generation-progress"), 1.0);
    EXPECT_EQ(text("tavo.voice.generation-status"),
              QStringLiteral("✓ Audio ready · generated entirely on this computer. Play it below or export WAV/M4A."));
    // Ends the test when there is no output, since the path is dereferenced from here on.
    ASSERT_TRUE(page->generatedAudioPath().has_value());
    EXPECT_TRUE(QFileInfo::exists(*page->generatedAudioPath()));
    EXPECT_EQ(players.opened.back(), *page->generatedAudioPath());
    // Playback has started by itself; no play button was pressed.
    EXPECT_TRUE(players.playing);
    EXPECT_EQ(button("tavo.voice.play-output")->title(), QStringLiteral("Pause"));
    EXPECT_TRUE(text("tavo.voice.playback-label").endsWith(QStringLiteral(" · 0:04")));
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_TRUE(button("tavo.voice.cancel")->isHidden());
    EXPECT_TRUE(button("tavo.voice.export")->isEnabled());
    EXPECT_TRUE(button("tavo.voice.reveal")->isEnabled());

    // Pausing keeps the place, playing continues from it; after the end it starts again.
    auto* play = button("tavo.voice.play-output");
    // The clock stands still unless moved by hand, so 1.5 must come back unchanged after pausing
    // and playing.
    players.position = 1.5;
    play->click();
    EXPECT_FALSE(players.playing);
    EXPECT_EQ(play->title(), QStringLiteral("Play"));
    play->click();
    EXPECT_TRUE(players.playing);
    EXPECT_EQ(players.position, 1.5);
    // Position at the end and playing off is how a finished player looks; the page has to find
    // this out by asking.
    players.position = players.duration;
    players.playing = false;
    ASSERT_TRUE(waitUntil([&] { return play->title() == QStringLiteral("Play"); }));
    // The bar stays full after the end. The return to 0 comes only with the next press of play.
    EXPECT_EQ(bar("tavo.voice.playback-progress"), 1.0);
    play->click();
    EXPECT_EQ(players.position, 0.0);
    EXPECT_TRUE(players.playing);

    // While a meeting captures the system audio, nothing is played.
    play->click();
    // The click before this one paused the player, so the next click is a request to play and
    // meets the meeting check.
    page->isMeetingCapturing = [] { return true; };
    play->click();
    EXPECT_FALSE(players.playing);
    EXPECT_TRUE(text("tavo.voice.generation-status").startsWith(QStringLiteral("Playback waits until Meeting Mode")));
    // Without a callback no meeting is assumed, so playback is open again.
    page->isMeetingCapturing = nullptr;

    // Exports: WAV over an existing file, onto the output itself, then M4A.
    const QString chosen = makeScratchDir(QStringLiteral("chosen")) + QStringLiteral("/Tavo Voice.wav");
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The older file holds 5 bytes and is closed before the export, so that its replacement can be
    // told by size.
    old.write("older");
    old.close();
    nextSaveLocation = chosen;
    button("tavo.voice.export")->click();
    ASSERT_TRUE(
        waitUntil([&] { return text("tavo.voice.generation-status") == QStringLiteral("Exported Tavo Voice.wav"); }));
    // Equal sizes show that the export replaced the old content and did not add to it.
    EXPECT_EQ(QFileInfo(chosen).size(), QFileInfo(*page->generatedAudioPath()).size());
    EXPECT_EQ(suggestedNames.back(), QStringLiteral("Tavo Voice.wav"));

    // Noted beforehand because source and target are about to be the same file: an export that
    // emptied its target first would destroy the only copy.
    const qint64 size = QFileInfo(*page->generatedAudioPath()).size();
    nextSaveLocation = *page->generatedAudioPath();
    // The wait below accepts any line that begins with "Exported ", and the export before wrote
    // one too. The refresh comes first so that the old line does not stand in for the new.
    page->refreshState();
    button("tavo.voice.export")->click();
    ASSERT_TRUE(
        waitUntil([&] { return text("tavo.voice.generation-status").startsWith(QStringLiteral("Exported ")); }));
    EXPECT_EQ(QFileInfo(*page->generatedAudioPath()).size(), size);

    // Index 1 is M4A, and the name offered in the save dialog must follow the chosen format.
    view<QComboBox>("tavo.voice.export-format")->setCurrentIndex(1);
    nextSaveLocation = makeScratchDir(QStringLiteral("chosen")) + QStringLiteral("/Tavo Voice.m4a");
    button("tavo.voice.export")->click();
    EXPECT_EQ(suggestedNames.back(), QStringLiteral("Tavo Voice.m4a"));
    ASSERT_TRUE(
        waitUntil([&] { return text("tavo.voice.generation-status") == QStringLiteral("Exported Tavo Voice.m4a"); },
                  std::chrono::seconds(30)));
    // Only a minimum size is asked for, since encoded audio has no size known in advance.
    EXPECT_GT(QFileInfo(*nextSaveLocation).size(), 1000);

    // A cancelled save dialog exports nothing.
    nextSaveLocation.reset();
    page->refreshState();
    // Taken after the refresh, so that any change below can come only from the click.
    const QString before = text("tavo.voice.generation-status");
    button("tavo.voice.export")->click();
    EXPECT_EQ(text("tavo.voice.generation-status"), before);
}

// Three generations in one session, cancelled, refused and repaired; after each the page must be
// ready for the next.
TEST_F(VoiceStudioPageTest, CancellingAndFailingKeepTheText) {
    saveVoice();
    installModel();
    SyntheticVoiceRuntime::Settings slow;
    // At 20 ms a token, the text below lasts long enough for the cancel to land in the middle of
    // synthesis.
    slow.tokenDelay = std::chrono::milliseconds(20);
    build(slow);
    // 21 characters repeated 40 times make 840, far below the limit tested later.
    const QString script = QStringLiteral("A long text to read. ").repeated(40);
    editor()->setPlainText(script);
    button("tavo.voice.generate")->click();
    ASSERT_TRUE(
        waitUntil([&] { return text("tavo.voice.generation-status").startsWith(QStringLiteral("Generating locally")); },
                  std::chrono::seconds(20)));
    // Cancelling has two steps: the page says at once that it is stopping, and leaves the
    // generating state only when the runtime has let go.
    button("tavo.voice.cancel")->click();
    EXPECT_EQ(text("tavo.voice.generation-status"), QStringLiteral("Cancelling local generation…"));
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }, std::chrono::seconds(20)));
    EXPECT_EQ(text("tavo.voice.generation-status"), QStringLiteral("Generation cancelled. Your text is still here."));
    EXPECT_EQ(editor()->toPlainText(), script);
    EXPECT_FALSE(editor()->isReadOnly());
    // A cancelled run leaves no partial audio to play or export.
    EXPECT_FALSE(page->generatedAudioPath().has_value());
    EXPECT_FALSE(button("tavo.voice.play-output")->isEnabled());

    // Too long a text: the engine's own sentence.
    editor()->setPlainText(QString(20001, QLatin1Char('a')));
    // The text is 20,001 characters, one over the limit. The button still accepts it; the refusal
    // comes from the generation, which must then end normally.
    button("tavo.voice.generate")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }, std::chrono::seconds(20)));
    EXPECT_EQ(text("tavo.voice.generation-status"),
              QStringLiteral("Could not generate speech: Voice Studio supports up to 20,000 characters at a time."));

    // A damaged engine file is repaired before synthesis.
    QFile damaged(modelFolder + QLatin1Char('/') + manifest[1].path);
    // ReadWrite does not truncate, so only the first four bytes change and the size stays at
    // 40,000. The damage shows in the hash alone.
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.write("xxxx");
    damaged.close();
    editor()->setPlainText(QStringLiteral("Short."));
    button("tavo.voice.generate")->click();
    // The local server still offers the published files, so the repair can fetch the file again
    // within this run.
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(page->generatedAudioPath().has_value()) << text("tavo.voice.generation-status").toStdString();
    QFile repaired(modelFolder + QLatin1Char('/') + manifest[1].path);
    ASSERT_TRUE(repaired.open(QIODevice::ReadOnly));
    // The whole file is compared, not just the four damaged bytes, so a repair that broke another
    // part would show.
    EXPECT_EQ(repaired.readAll(), bodies[1]);
}

} // namespace
} // namespace tavo::test
