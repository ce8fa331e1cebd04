// The file transcription page over a stand-in transcription: every state of the table, the
// request gate's refusals and stale answers, the drop area's filter, copy and the exports.
#include "meetings/pages/FileDropView.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/PageDialogs.h"

#include "core/FloatWavWriter.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

namespace tavo {
namespace {

using Page = FileTranscriptionWindowController;

// Holds a page whose transcriber and dialogs are lambdas that record what they are asked. A
// request the page lets through adds one entry to both asked and answers, and answer() later plays
// the transcriber's reply on the test's own thread, so the new state can be checked on the next
// line. Exports are different: they are written off the main thread, and tests wait for the status
// to change. savePath and chosen are what the dialogs return, so they must be set before the call
// that opens one. The drop tests at the end use a bare FileDropView and send it Qt events
// directly.
class FileTranscriptionPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page.modelName = [] { return QStringLiteral("Whisper Base — English"); };
        // The callback is stored, not called, so the page stays in its running state until the
        // test answers.
        page.onTranscribe = [this](const QString& path, std::function<void(Page::Result)> done) {
            asked.push_back(path);
            answers.push_back(std::move(done));
        };
        // Returning an unset savePath is what a dismissed dialog does; the proposal is recorded
        // either way.
        page.dialogs.save = [this](QWidget*, const QString& name, const QString& type) -> std::optional<QString> {
            proposed.emplace_back(name, type);
            return savePath;
        };
        page.dialogs.open = [this](QWidget*, const QString& message, const QStringList& filters) {
            openMessages.push_back(message + QLatin1Char('|') + filters.join(QLatin1Char(',')));
            return chosen;
        };
    }
    QString status() const { return page.statusLabel()->text(); }
    // The tests do not show the window, and isVisible is false for anything inside a hidden one.
    // isVisibleTo tells whether the widget would be seen if the window were shown.
    bool visible(QWidget* widget) const { return widget->isVisibleTo(page.window()); }
    // True if any one of the three is enabled, so a false result proves all three are off. A true
    // result does not prove all are on, which is why tests of the finished state check them one by
    // one.
    bool outputEnabled() const {
        return page.copyButton()->isEnabled() || page.exportFormatPopup()->isEnabled() ||
               page.exportButton()->isEnabled();
    }
    // at() throws if the request never reached onTranscribe. The callback is called in place and
    // kept, so the same request can be answered twice to play a stale reply.
    void answer(std::size_t index, Page::Result result) { answers.at(index)(std::move(result)); }

    // Declared first and so destroyed last, after the callbacks it handed out that are still held
    // in answers.
    Page page;
    std::vector<QString> asked;
    std::vector<std::function<void(Page::Result)>> answers;
    std::vector<std::pair<QString, QString>> proposed;
    std::optional<QString> savePath;
    std::vector<QString> openMessages;
    std::optional<QString> chosen;
};

TEST_F(FileTranscriptionPageTest, ANewPageWaitsForAFile) {
    EXPECT_EQ(status(), QStringLiteral("Drop an audio file or choose one below"));
    EXPECT_TRUE(visible(page.dropView()));
    EXPECT_TRUE(page.dropView()->isInputEnabled());
    EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Choose Audio File"));
    EXPECT_TRUE(visible(page.outputEmptyState()));
    EXPECT_FALSE(outputEnabled());
    EXPECT_FALSE(visible(page.progressIndicator()));
    // findChild gives null unless both the type and the object name match, so these lines pin the
    // names as well as the widgets.
    EXPECT_NE(page.window()->findChild<FileDropView*>(QStringLiteral("tavo.file-transcript.drop-target")), nullptr);
    EXPECT_NE(page.window()->findChild<TavoAudioFileStackVisual*>(QStringLiteral("tavo.file-transcript.file-stack")),
              nullptr);
    EXPECT_NE(page.window()->findChild<TavoEmptyStateView*>(QStringLiteral("tavo.file-transcript.empty")), nullptr);
    QStringList formats;
    for (int i = 0; i < page.exportFormatPopup()->count(); ++i)
        formats << page.exportFormatPopup()->itemText(i);
    // The order matters beyond looks: the export tests pick a format by its index, 0 for plain
    // text, 1 for Markdown and 3 for PDF.
    EXPECT_EQ(formats, (QStringList{"Plain Text (.txt)", "Markdown (.md)", "Rich Text (.rtf)", "PDF Document (.pdf)"}));
}

// Checks the running state and then the answered state for words, for silence and for an error.
// Silence is a successful result with an empty text, and it must read differently from a failure
// while leaving the output just as disabled.
TEST_F(FileTranscriptionPageTest, EachAnswerLeadsToItsState) {
    struct Case {
        Page::Result result;
        QString status;
        bool emptyStateShown;
        bool outputEnabled;
        QString text;
    };
    const std::vector<Case> cases = {
        {Page::Transcription{QStringLiteral("Welcome to the launch."), 0},
         QStringLiteral("Finished Launch Interview.m4a • Whisper Base — English"), false, true,
         QStringLiteral("Welcome to the launch.")},
        {Page::Transcription{QString(), 0}, QStringLiteral("No speech detected in Launch Interview.m4a"), true, false,
         QString()},
        {TavoError(QStringLiteral("Tavo is busy with another transcription.")),
         QStringLiteral("Could not transcribe: Tavo is busy with another transcription."), true, false, QString()},
    };
    // One page goes through all the cases, so each request starts from what the previous answer
    // left behind. Each pass makes exactly one request, which is why i also serves as the index
    // into answers.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.status.toStdString());
        page.startTranscription(QStringLiteral("/tmp/Launch Interview.m4a"));
        EXPECT_EQ(status(), QStringLiteral("Transcribing Launch Interview.m4a…"));
        EXPECT_FALSE(visible(page.dropView()));
        EXPECT_FALSE(page.dropView()->isInputEnabled());
        EXPECT_EQ(page.dropView()->label()->text(), QStringLiteral("Transcription in progress"));
        EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Cancel Transcription"));
        EXPECT_TRUE(page.chooseButton()->isEnabled());
        EXPECT_TRUE(visible(page.progressIndicator()));
        EXPECT_FALSE(outputEnabled());
        // On the second pass the first case's words were on show until now, so this also proves
        // that a new request puts the empty state back before its answer comes.
        EXPECT_TRUE(visible(page.outputEmptyState()));

        answer(i, c.result);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(visible(page.outputEmptyState()), c.emptyStateShown);
        EXPECT_EQ(page.copyButton()->isEnabled(), c.outputEnabled);
        EXPECT_EQ(page.exportButton()->isEnabled(), c.outputEnabled);
        EXPECT_EQ(page.exportFormatPopup()->isEnabled(), c.outputEnabled);
        EXPECT_EQ(page.textView()->toPlainText(), c.text);
        // An answered page keeps the drop area hidden but takes input again, unlike a running one,
        // where it is both hidden and disabled.
        EXPECT_FALSE(visible(page.dropView()));
        EXPECT_TRUE(page.dropView()->isInputEnabled());
        EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Transcribe Another File"));
        EXPECT_FALSE(visible(page.progressIndicator()));
        EXPECT_FALSE(visible(page.damageNote()));
    }
}

// Follows one request through running, cancelling and cancelled. Cancelling only asks the
// transcriber to stop: the page stays busy until that request is answered, and then throws the
// answer away.
TEST_F(FileTranscriptionPageTest, CancellingDiscardsALateTextAndASecondRequestIsRefused) {
    page.startTranscription(QStringLiteral("/tmp/a.wav"));
    page.startTranscription(QStringLiteral("/tmp/b.wav"));
    EXPECT_EQ(status(), QStringLiteral("Finish the current transcription before choosing another file."));
    // The refused request never reached the transcriber; the refusal shows in the status alone,
    // and the first request keeps running.
    EXPECT_EQ(asked.size(), 1u);

    int cancels = 0;
    page.onCancel = [&] { ++cancels; };
    page.chooseFile(); // the button cancels now
    EXPECT_EQ(cancels, 1) << "the transcription is asked to stop";
    // chooseFile serves both meanings of the button, so this shows it took the cancel branch and
    // did not open the dialog as well.
    EXPECT_TRUE(openMessages.empty());
    EXPECT_EQ(status(), QStringLiteral("Cancelling local transcription…"));
    EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(page.chooseButton()->isEnabled());
    // Refused again, but with another message, since the page is now waiting for the old request
    // to end.
    page.startTranscription(QStringLiteral("/tmp/b.wav"));
    EXPECT_EQ(status(), QStringLiteral("Wait for cancellation to finish before choosing another file."));

    // The late answer is what completes the cancellation. Though it carries words, the page
    // returns to its starting state instead of showing them.
    answer(0, Page::Transcription{QStringLiteral("words nobody wants"), 0});
    EXPECT_EQ(status(), QStringLiteral("Transcription cancelled. Choose a file when you’re ready."));
    EXPECT_TRUE(page.textView()->toPlainText().isEmpty());
    EXPECT_TRUE(visible(page.dropView()));
    EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Choose Audio File"));
    EXPECT_TRUE(page.chooseButton()->isEnabled());
    EXPECT_FALSE(outputEnabled());
    EXPECT_FALSE(page.sourcePath().has_value());

    // A second answer for the old request is stale and leaves a new one alone.
    page.startTranscription(QStringLiteral("/tmp/c.wav"));
    // Index 0 is still the request for a.wav. Both tries at b.wav were refused and left no entry,
    // so the request for c.wav is index 1 and remains unanswered.
    answer(0, Page::Transcription{QStringLiteral("stale"), 0});
    EXPECT_EQ(status(), QStringLiteral("Transcribing c.wav…"));
}

// A long file reports how far it got; once cancelled or answered, a late report changes nothing.
TEST_F(FileTranscriptionPageTest, ProgressShowsInTheStatusWhileTheFileIsTranscribed) {
    // With no request running there is no file to report on, so the status must stay as it was.
    page.transcriptionProgressed(0.5);
    EXPECT_EQ(status(), QStringLiteral("Drop an audio file or choose one below"));
    page.startTranscription(QStringLiteral("/tmp/Lecture.m4a"));
    // The percentage is cut, not rounded: 0.356 is 35.6 percent and shows as 35%.
    page.transcriptionProgressed(0.356);
    EXPECT_EQ(status(), QStringLiteral("Transcribing Lecture.m4a… 35%"));
    answer(0, Page::Transcription{QStringLiteral("Words."), 0});
    page.transcriptionProgressed(0.9);
    EXPECT_EQ(status(), QStringLiteral("Finished Lecture.m4a • Whisper Base — English"));

    page.startTranscription(QStringLiteral("/tmp/Lecture.m4a"));
    // This cancel handler does nothing and no answer follows, so the page stays in the cancelling
    // state, where a report must not bring the "Transcribing" line back.
    page.onCancel = [] {};
    page.chooseFile();
    page.transcriptionProgressed(0.9);
    EXPECT_EQ(status(), QStringLiteral("Cancelling local transcription…"));
}

TEST_F(FileTranscriptionPageTest, TheChooseButtonOpensTheDialogForAudioAndVideo) {
    // chosen is still unset, so the dialog is asked and comes back as dismissed; no transcription
    // may start from that.
    page.chooseFile();
    ASSERT_EQ(openMessages.size(), 1u);
    EXPECT_EQ(openMessages[0], QStringLiteral("Choose an audio file to transcribe locally with Tavo.|audio/*,video/*"));
    EXPECT_TRUE(asked.empty()) << "cancelled";
    chosen = QStringLiteral("/tmp/talk.mp3");
    page.chooseFile();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("/tmp/talk.mp3")});

    // A page without onTranscribe has nobody to hand the file to. It must say so instead of
    // calling an empty std::function, which would throw.
    Page unwired;
    unwired.startTranscription(QStringLiteral("/tmp/talk.mp3"));
    EXPECT_EQ(unwired.statusLabel()->text(), QStringLiteral("File transcription is unavailable."));
}

TEST_F(FileTranscriptionPageTest, DamagedFramesAreNotedUnderTheStatus) {
    page.startTranscription(QStringLiteral("/tmp/cut.mp3"));
    // The second value counts damaged frames. The words are still shown as a finished result; the
    // note is added beside them.
    answer(0, Page::Transcription{QStringLiteral("Some words."), 3});
    EXPECT_TRUE(visible(page.damageNote()));
    EXPECT_EQ(page.damageNote()->text(),
              QStringLiteral("3 damaged audio frames were skipped; the text may miss words there."));
    page.startTranscription(QStringLiteral("/tmp/whole.mp3"));
    // The note goes as soon as the next request starts, before its answer, so it cannot be taken
    // for a remark on the new file.
    EXPECT_FALSE(visible(page.damageNote()));
}

TEST_F(FileTranscriptionPageTest, CopyAndExportUseTheEditedTextAndTheSourceName) {
    // Before there is a text both calls do nothing; the export does not even get as far as the
    // save dialog.
    page.copyText();
    page.exportText();
    EXPECT_TRUE(proposed.empty()) << "nothing to copy or export yet";
    page.startTranscription(QStringLiteral("/tmp/Launch Interview.m4a"));
    answer(0, Page::Transcription{QStringLiteral("As it arrived."), 0});
    // Stands for the user's edit. Copy and export must read the view and not the answer as it
    // arrived, so the two texts differ.
    page.textView()->setPlainText(QStringLiteral("As the user fixed it."));

    page.copyText();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("As the user fixed it."));
    EXPECT_EQ(status(), QStringLiteral("Transcript copied."));

    const QString folder = test::makeScratchDir(QStringLiteral("file-exports"));
    // The page writes to whatever path the dialog returns; the name it proposed itself is checked
    // separately below.
    savePath = folder + QStringLiteral("/Launch Interview.md");
    page.exportFormatPopup()->setCurrentIndex(1);
    page.exportText();
    page.exportText(); // pressed again while the first is written: nothing more
    // One proposal for two calls: the second returned before asking for a path, because the first
    // export was still unfinished.
    ASSERT_EQ(proposed.size(), 1u);
    // The proposed name is the source's name with its extension swapped for the format's, so
    // Launch Interview.m4a becomes Launch Interview.md, paired with the format's MIME type.
    EXPECT_EQ(proposed[0], std::make_pair(QStringLiteral("Launch Interview.md"), QStringLiteral("text/markdown")));
    // Written off the main thread: the page hears back through its event loop.
    EXPECT_EQ(status(), QStringLiteral("Transcript copied."));
    // The file may be read only after this status appears; before it, the write can still be under
    // way.
    ASSERT_TRUE(test::waitUntil([&] { return status() == QStringLiteral("Exported Launch Interview.md"); }));
    QFile markdown(*savePath);
    ASSERT_TRUE(markdown.open(QIODevice::ReadOnly));
    EXPECT_EQ(markdown.readAll(), QByteArray("# Launch Interview\n\nAs the user fixed it.\n"));

    savePath = folder + QStringLiteral("/Launch Interview.pdf");
    page.exportFormatPopup()->setCurrentIndex(3);
    page.exportText();
    // The second export has been started, but its answer waits for the event loop, so the first
    // one's message still stands. The different file name lets the wait below tell the two apart.
    EXPECT_EQ(status(), QStringLiteral("Exported Launch Interview.md"));
    ASSERT_TRUE(test::waitUntil([&] { return status() == QStringLiteral("Exported Launch Interview.pdf"); }));
    QFile pdf(*savePath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    // The folder does not exist, so the write fails on the worker. The error has to come back the
    // same way as a success does and end up in the status.
    savePath = folder + QStringLiteral("/no such folder/x.txt");
    page.exportFormatPopup()->setCurrentIndex(0);
    page.exportText();
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Could not export: ")); }))
        << status().toStdString();
}

// Overwrites an existing file when there is no room for the new one. An export that emptied its
// target before writing would leave the user with neither text, so the old bytes must survive the
// failure.
TEST_F(FileTranscriptionPageTest, ExportOntoAFullDiskFailsAndLeavesTheExistingFileAsItWas) {
    test::SmallDisk disk;
    // Skips where the small disk could not be mounted, since without it the export would simply
    // succeed.
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString existing = disk.path() + QStringLiteral("/notes.txt");
    {
        // The inner scope closes the file, and so flushes it, before the disk is filled. Otherwise
        // the old notes might themselves not fit.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Notes from before.\n");
    }
    disk.fill();
    page.startTranscription(QStringLiteral("/tmp/Launch Interview.m4a"));
    answer(0, Page::Transcription{QStringLiteral("What was said."), 0});
    // The save dialog returns the existing file's path, as when a user agrees to replace it.
    savePath = existing;
    page.exportFormatPopup()->setCurrentIndex(0);
    page.exportText();
    ASSERT_TRUE(test::waitUntil([&] { return status().startsWith(QStringLiteral("Could not export: ")); }))
        << status().toStdString();
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("Notes from before.\n"));
}

TEST_F(FileTranscriptionPageTest, PreviewShowsASampleAsFinished) {
    // No transcription is requested. The status ends in "preview" where a real result names the
    // model, even though this fixture supplies a model name.
    page.showPreview(QStringLiteral("Maya welcomed Jonas."), QStringLiteral("/tmp/Launch Interview.m4a"));
    EXPECT_EQ(status(), QStringLiteral("Finished Launch Interview.m4a • preview"));
    EXPECT_FALSE(visible(page.dropView()));
    EXPECT_EQ(page.chooseButton()->title(), QStringLiteral("Transcribe Another File"));
    EXPECT_FALSE(visible(page.outputEmptyState()));
    EXPECT_TRUE(page.copyButton()->isEnabled() && page.exportButton()->isEnabled() &&
                page.exportFormatPopup()->isEnabled());
}

TEST(FileDropViewTest, OnlyAudioAndVideoFilesAreAcceptedAndHighlighted) {
    const QString folder = test::makeScratchDir(QStringLiteral("drops"));
    const QString wav = folder + QStringLiteral("/speech.wav");
    // 1600 samples at 16000 a second make a tenth of a second of sound, enough to be recognised as
    // a WAV file.
    FloatWavWriter::writeFile(wav, std::vector<float>(1600, 0.1f), 16000);
    // A recording whose name lies is still audio by its content.
    const QString renamed = folder + QStringLiteral("/speech.notes");
    QFile::copy(wav, renamed);
    const QString text = folder + QStringLiteral("/notes.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Just some notes.\n");
    }
    // Besides the two recordings there are a text file, a folder and a path with nothing behind
    // it, since a drop can carry any of these.
    const std::vector<std::pair<QString, bool>> cases = {
        {wav, true}, {renamed, true}, {text, false}, {folder, false}, {folder + QStringLiteral("/gone.wav"), false}};

    FileDropView view;
    std::vector<QString> dropped;
    view.onFile = [&](const QString& path) { dropped.push_back(path); };
    for (const auto& [path, accepted] : cases) {
        SCOPED_TRACE(path.toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The filter is checked by itself first, then through the events, so a failure shows
        // whether the rule or the widget's handling of it is wrong.
        EXPECT_EQ(FileDropView::acceptedFile(&data).has_value(), accepted);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        EXPECT_EQ(enter.isAccepted(), accepted);
        EXPECT_EQ(view.isDropTargetActive(), accepted);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drop is sent even when the entry was refused, so the view has to apply the filter
        // again here and cannot lean on the earlier event. Either way the highlight must be gone
        // afterwards.
        QApplication::sendEvent(&view, &drop);
        EXPECT_FALSE(view.isDropTargetActive());
    }
    // Five drops were sent and just these two paths came through, once each and in order.
    EXPECT_EQ(dropped, (std::vector<QString>{wav, renamed}));

    // Two files at once, or input switched off, are refused.
    QMimeData two;
    // Each of these files is accepted when dropped alone, so it is their number that gets them
    // refused.
    two.setUrls({QUrl::fromLocalFile(wav), QUrl::fromLocalFile(renamed)});
    EXPECT_FALSE(FileDropView::acceptedFile(&two).has_value());
    // The same recording was accepted above; with input off the view must neither take it nor
    // light up.
    view.setInputEnabled(false);
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(wav)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(view.isDropTargetActive());
}

// A file whose name is not valid UTF-8 (Linux names are bytes) is taken from a drop and from the
// open dialog alike, and what the page is handed reads as that file.
TEST(FileDropViewTest, AFileWhoseNameIsNotUtf8IsTakenFromADropAndFromTheDialog) {
    const QString folder = test::makeScratchDir(QStringLiteral("byte-names"));
    const QString plain = folder + QStringLiteral("/speech.wav");
    FloatWavWriter::writeFile(plain, std::vector<float>(1600, 0.1f), 16000);
    // The bytes 0xff and 0xfe never occur in UTF-8, so a QString made from this name by plain
    // decoding cannot be turned back into the same bytes.
    const QByteArray native = QFile::encodeName(folder) + "/take \xff\xfe.wav";
    // The plain rename call takes raw bytes, so the name reaches the file system without passing
    // through a QString.
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), native.constData()), 0);
    const test::RemovedAtEnd removeNative(native);
    struct stat status {};
    // The size read through the raw name is the reference for both halves of the test. QFileInfo
    // reports 0 for a file it cannot find, so a path that lost the odd bytes would not match it.
    ASSERT_EQ(::stat(native.constData(), &status), 0);

    FileDropView view;
    std::vector<QString> dropped;
    view.onFile = [&](const QString& path) { dropped.push_back(path); };
    QMimeData data;
    // A file URL can carry any byte when percent-encoded: 0xff becomes %FF and the space %20,
    // while the slashes are left as they are.
    data.setUrls({QUrl::fromEncoded("file://" + native.toPercentEncoding("/"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(QFileInfo(dropped[0]).size(), status.st_size);

    // The dialog lists the file under the name a QString makes of it; choosing that name gives
    // the page the file.
    bool answered = false;
    bool gaveUp = false;
    QElapsedTimer waited;
    waited.start();
    // The dialog call further down blocks until the dialog closes, so the test has to work it from
    // a timer that fires inside the dialog's own event loop.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        // The dialog is looked for among the windows: it need not be the active one yet.
        QFileDialog* dialog = nullptr;
        // The last visible file dialog found is used. If there is none yet, this tick does nothing
        // and the next one looks again.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(window); found && found->isVisible()) dialog = found;
        if (!dialog) return;
        // Checked before answered, so a dialog that was accepted but stayed open is ended after 20
        // seconds too.
        if (waited.elapsed() > 20000) {
            // A dialog that does not take the name must end the test, not hang it.
            // (a warning it raised over itself included).
            gaveUp = true;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(window); open && open->isVisible()) open->reject();
            return;
        }
        // Once the name has been accepted, later ticks must not type into the dialog again; they
        // serve only the time limit above.
        if (answered) return;
        // As a user would: the folder is opened and the name the dialog lists for the file typed
        // in (selectFile leaves the name field alone while it has the focus).
        if (dialog->directory().path() != folder) dialog->setDirectory(folder);
        // The field is found by the object name that Qt's own file dialog gives it. While it is
        // missing the tick gives up and a later one tries again.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        // Types the decoded form of the name, the one a QString can hold, not the raw bytes on
        // disk.
        name->setText(QFileInfo(QFile::decodeName(native)).fileName());
        // With nothing selected yet there is nothing to accept, so the whole attempt is repeated
        // 50 ms later.
        if (dialog->selectedFiles().isEmpty()) return;
        answered = true;
        // QFileDialog makes accept protected, while in QDialog it is public. The call is virtual,
        // so it still runs the file dialog's version with its checks of the typed name.
        static_cast<QDialog*>(dialog)->accept(); // the dialog's own answer to its Open button
    });
    // Has to start before open is called, because open does not return until the timer has closed
    // the dialog.
    chooser.start(50);
    const PageDialogs dialogs = PageDialogs::desktop(); // as the page keeps them
    const std::optional<QString> chosen =
        dialogs.open(nullptr, QStringLiteral("Choose an audio file"), {QStringLiteral("audio/*")});
    // Shows that the name was typed and accepted; the next line rules out a dialog that was
    // accepted, stayed open and had to be rejected.
    ASSERT_TRUE(answered);
    ASSERT_FALSE(gaveUp) << "the dialog did not take the name it lists";
    ASSERT_TRUE(chosen);
    // The returned path need not equal the typed name; what counts is that it leads to the file
    // with the odd bytes, which the matching size shows.
    EXPECT_EQ(QFileInfo(*chosen).size(), status.st_size);
}

} // namespace
} // namespace tavo
