// A real run through the file page: espeak-ng speech encoded by FFmpeg into an M4A file is
// handed to the page, decoded by FFmpeg and transcribed by the real whisper.cpp on a tiny
// random-weight model, shown, and exported. The words are meaningless; the plumbing is real.
#include "meetings/pages/FileTranscriptionWindowController.h"

#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "platform/AudioFileLoader.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/WhisperTranscriber.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Page = FileTranscriptionWindowController;

// Takes one spoken phrase from audio file to exported text with the decoder, transcriber and page
// all real; just the two dialogs and the wiring between the parts are lambdas. Choosing a file
// makes the page call onTranscribe, which queues decoding and transcription on a serial queue and
// posts the result back to the main thread for the page to show. The test body runs on that main
// thread, so it has to wait in waitUntil for the answer, and again for the export, before it looks
// at the outcome.
TEST(FilePageRealRunTest, SpokenM4AIsTranscribedShownAndExported) {
    test::limitToCores(3);
    const QString folder = test::makeScratchDir(QStringLiteral("real-run"));
    const QString wav = test::speakToWav(folder, QStringLiteral("speech.wav"),
                                         QStringLiteral("Welcome to the launch review. The schedule is ready."));
    ASSERT_FALSE(wav.isEmpty()) << "espeak-ng could not speak";
    const QString m4a = test::encodeWithFfmpeg(wav, folder, QStringLiteral("Launch Review.m4a"),
                                               {QStringLiteral("-c:a"), QStringLiteral("aac")});
    ASSERT_FALSE(m4a.isEmpty()) << "ffmpeg could not encode";
    const QString modelPath = folder + QStringLiteral("/ggml-tiny-random.bin");
    ASSERT_TRUE(test::TinyWhisperModel::write(modelPath));
    // The digest is taken from the file just written, so the integrity check can accept a model
    // whose weights are random.
    const auto digest = ModelFileIntegrity::sha256(modelPath);
    auto transcriber = std::make_shared<WhisperTranscriber>(
        ModelFileIntegrity::verified(modelPath, test::TinyWhisperModel::naturalSize(), digest.value_or("")).value(),
        QStringLiteral("en"));

    Page page;
    SerialQueue work(QStringLiteral("tavo.test.file-page"));
    QObject receiver;
    std::size_t decodedSamples = 0;
    page.onTranscribe = [&](const QString& path, std::function<void(Page::Result)> done) {
        // path, done and transcriber are captured by value because the job runs after onTranscribe
        // has returned, when its reference parameter and its own done are gone.
        work.async([&, path, done, transcriber] {
            // Declared outside the try so that success and a TavoError both reach the single post
            // below; either branch overwrites this value.
            Page::Result result = TavoError(QStringLiteral("unset"));
            try {
                const AudioFileLoader::DecodedAudio audio = AudioFileLoader::load(path);
                // Written on the queue's thread and read by the test once the status has changed,
                // which happens after this job has posted its result.
                decodedSamples = audio.samples.size();
                result = Page::Transcription{transcriber->transcribe(audio.samples), audio.damagedFrames};
            } catch (const TavoError& error) {
                result = error;
            }
            // done changes widgets, so it has to run on the main thread, not on the queue.
            postToMain(&receiver, [done, result] { done(result); });
        });
    };
    page.dialogs.open = [&](QWidget*, const QString&, const QStringList&) { return std::optional<QString>(m4a); };
    // Starts with an extension this run does not export, so the later check for .txt passes only
    // if the save dialog was asked and given the page's own name.
    QString exportPath = folder + QStringLiteral("/Launch Review.md");
    page.dialogs.save = [&](QWidget*, const QString& name, const QString&) {
        exportPath = folder + QLatin1Char('/') + name;
        return std::optional<QString>(exportPath);
    };

    page.chooseFile();
    // The answer can arrive only through the event loop, so the running state is still there to be
    // seen here.
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Transcribing Launch Review.m4a…"));
    // Waits for any other status, not just success, so a failure ends the wait at once and its
    // message is printed below.
    ASSERT_TRUE(test::waitUntil([&] { return !page.statusLabel()->text().startsWith(QStringLiteral("Transcribing")); },
                                std::chrono::seconds(120)));
    EXPECT_TRUE(page.statusLabel()->text().startsWith(QStringLiteral("Finished Launch Review.m4a • ")))
        << page.statusLabel()->text().toStdString();
    // Whisper works on 16 kHz audio, so 32000 samples are two seconds.
    EXPECT_GT(decodedSamples, 16000u * 2) << "seconds of speech decoded from the M4A";
    const QString shown = page.textView()->toPlainText();
    EXPECT_FALSE(shown.isEmpty()); // this model always says a few (meaningless) words
    EXPECT_TRUE(page.exportButton()->isEnabled());

    page.exportText(); // the first format: plain text
    EXPECT_TRUE(exportPath.endsWith(QStringLiteral("/Launch Review.txt")));
    ASSERT_TRUE(
        test::waitUntil([&] { return page.statusLabel()->text() == QStringLiteral("Exported Launch Review.txt"); }));
    QFile text(exportPath);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The text file's last line ends with a newline.
    EXPECT_EQ(QString::fromUtf8(text.readAll()), shown.endsWith(QLatin1Char('\n')) ? shown : shown + QLatin1Char('\n'));
}

} // namespace
} // namespace tavo
