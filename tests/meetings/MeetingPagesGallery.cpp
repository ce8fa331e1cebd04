// Renders the meeting page, the speaker editor and the file page in their main states to PNG
// files (TAVO_GALLERY_DIR), with sample data, to be looked at.
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"

#include "StandInSources.h"
#include "core/Settings.h"
#include "diagnostics/PagePreviewSamples.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

namespace tavo {
namespace {

// Checks the window's layout at its minimum, a large and its default size, and writes each to a
// PNG file (the default one without a suffix).
void save(QWidget& window, const QString& name) {
    // Set before show(), so the window gets laid out and can be grabbed without appearing on the
    // screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::processEvents();
    // The scratch folder is the fallback for an unset variable. It is made on each call even when
    // the variable is set, since C++ evaluates the argument first.
    const QString folder = qEnvironmentVariable("TAVO_GALLERY_DIR", test::makeScratchDir(QStringLiteral("gallery")));
    QDir().mkpath(folder);
    test::LayoutCheckSteps steps;
    // Names the picture after the size being checked: the page name alone for "default", otherwise
    // the name, a hyphen and the size label. It captures locals by reference, so it must not
    // outlive this call.
    steps.afterCheck = [&](const QString& size) {
        const QString file = size == QLatin1String("default") ? name : name + QLatin1Char('-') + size;
        const QImage image = window.grab().toImage();
        // An ASSERT in here leaves only the lambda. The calling test carries on with its next
        // state after a failed picture.
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(folder + QLatin1Char('/') + file + QStringLiteral(".png"))) << file.toStdString();
    };
    test::expectSoundLayoutAtSizes(window, name, test::checkedSizesOf(window), steps);
}

// Gives each test its own settings file and the dark look before a page is built.
class MeetingPagesGallery : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        // The look is applied to a QApplication, so the test program must run one. With a plain
        // QCoreApplication the cast would give null.
        Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
};

TEST_F(MeetingPagesGallery, MeetingPage) {
    test::StandInSource microphone;
    test::StandInSource systemAudio;
    MeetingWindowController page(test::standInSession(microphone, systemAudio));
    // Answers an alert at once with -1, as nobody is there to click a button and the test would
    // otherwise wait.
    page.dialogs.alert = [](QWidget*, const QString&, const QString&, const QStringList&) { return -1; };
    page.prepareForEmbeddedDisplay();
    page.titleField()->setText(QStringLiteral("Weekly Sync"));
    save(*page.window(), QStringLiteral("meeting-ready"));

    MeetingWindowController::TranscriptionDone done;
    // Keeps the completion callback instead of calling it, so the test decides when the
    // transcription ends and with what result.
    page.onTranscribe = [&](const MeetingAudioCapture&, const QString&, MeetingWindowController::TranscriptionDone d) {
        done = std::move(d);
    };
    page.toggleRecording();
    // Recording does not count as started when toggleRecording() returns, so the test waits for
    // the page to say so before taking the picture.
    ASSERT_TRUE(test::waitUntil([&] { return page.isRecording(); }));
    save(*page.window(), QStringLiteral("meeting-recording"));
    systemAudio.interrupt(QStringLiteral("The sound server stopped."));
    test::waitUntil([&] { return page.statusLabel()->text().startsWith(QStringLiteral("System audio")); });
    save(*page.window(), QStringLiteral("meeting-system-audio-stopped"));
    page.toggleRecording();
    // The second toggle stops the recording, after which the page calls onTranscribe. A filled
    // callback shows that it got that far; calling it earlier would throw std::bad_function_call.
    ASSERT_TRUE(test::waitUntil([&] { return bool(done); }));
    done(PagePreviewSamples::meeting());
    save(*page.window(), QStringLiteral("meeting-complete"));

    const std::vector<MeetingWindowController::PendingMeeting> waiting = {
        {QUuid::createUuid(), QStringLiteral("Board call"), QDateTime::currentDateTime(), 1925, std::nullopt}};
    page.pendingMeetings = [&] { return waiting; };
    // From here on a transcription fails straight away, inside the handler, which leads the page
    // into its failed state with a meeting still waiting.
    page.onTranscribe = [](const MeetingAudioCapture&, const QString&, MeetingWindowController::TranscriptionDone d) {
        d(TavoError(QStringLiteral("The selected transcription model is not ready.")));
    };
    page.toggleRecording();
    ASSERT_TRUE(test::waitUntil([&] { return page.isRecording(); }));
    page.toggleRecording();
    // The record button being enabled again is the sign that stopping and the failed transcription
    // are over.
    ASSERT_TRUE(test::waitUntil([&] { return page.recordButton()->isEnabled(); }));
    save(*page.window(), QStringLiteral("meeting-failed-with-waiting"));

    // The page's session uses this same source, so setting the failure now makes the next start
    // fail. The wait below is therefore for the button, not for isRecording().
    systemAudio.startFailure = TavoError(QStringLiteral("No sound server is running."));
    page.toggleRecording();
    ASSERT_TRUE(test::waitUntil([&] { return page.recordButton()->isEnabled(); }));
    save(*page.window(), QStringLiteral("meeting-start-failed"));

    // A fresh page, so nothing from the failed start shows in the preview. It is filled directly,
    // without a recording.
    MeetingWindowController preview(test::standInSession(microphone, systemAudio));
    preview.showPreview(PagePreviewSamples::meeting());
    save(*preview.window(), QStringLiteral("meeting-preview"));
}

TEST_F(MeetingPagesGallery, SpeakerEditor) {
    MeetingSpeakerEditorWindowController editor(PagePreviewSamples::speakerEditorMeeting());
    save(*editor.window(), QStringLiteral("speakers-opened"));
    editor.addSpeaker();
    // Picks the third row. The Rows flag widens the single index to the whole row, and without a
    // Clear flag the selection is added to what is already selected.
    editor.tableView()->selectionModel()->select(editor.tableView()->model()->index(2, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    editor.assignSelected();
    // The name is typed but not applied, so the picture shows the editor with a rename still to be
    // confirmed.
    editor.renameField()->setText(QStringLiteral("Jonas"));
    save(*editor.window(), QStringLiteral("speakers-edited"));
}

TEST_F(MeetingPagesGallery, FilePage) {
    FileTranscriptionWindowController page;
    save(*page.window(), QStringLiteral("file-empty"));
    std::function<void(FileTranscriptionWindowController::Result)> done;
    // Holds the callback back so that the working state lasts long enough to be pictured. Each
    // start overwrites the one held before.
    page.onTranscribe = [&](const QString&, std::function<void(FileTranscriptionWindowController::Result)> d) {
        done = std::move(d);
    };
    page.startTranscription(PagePreviewSamples::filePath);
    save(*page.window(), QStringLiteral("file-working"));
    done(FileTranscriptionWindowController::Transcription{PagePreviewSamples::fileTranscript(), 2});
    save(*page.window(), QStringLiteral("file-done"));
    // Starts again from the finished state. The handler puts a new callback in place of the used
    // one, and the error goes to this second run.
    page.startTranscription(PagePreviewSamples::filePath);
    done(TavoError(QStringLiteral("The selected file contains too little audio.")));
    save(*page.window(), QStringLiteral("file-failed"));

    FileTranscriptionWindowController preview;
    preview.showPreview(PagePreviewSamples::fileTranscript(), PagePreviewSamples::filePath);
    save(*preview.window(), QStringLiteral("file-preview"));
}

} // namespace
} // namespace tavo
