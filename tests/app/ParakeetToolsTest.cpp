// "tavo --transcribe-file" with a Parakeet model and "tavo --transcribe-live-file": their
// successful runs with the real engine on the tiny model fetched from a loopback server, and
// their failures as a user meets them, from the tavo executable.
#include "app/TranscribeFileTask.h"
#include "app/TranscribeLiveFileTool.h"
#include "core/Settings.h"
#include "platform/AudioFileLoader.h"
#include "speech/GgmlParakeetEngine.h"
#include "speech/ModelStore.h"
#include "speech/ParakeetLiveSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "support/TinyParakeetModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavo {
namespace {

using Response = test::LoopbackHttpServer::Response;
// Most cases here use this model; the executable's file name and expected size in the process
// tests derive from it too.
constexpr auto english = TranscriptionModelID::parakeetEnglish;
// Progress line on the error stream. runTranscribeLiveFile writes it itself, while
// runTranscribeFile leaves the error stream empty, so for --transcribe-file it appears only when
// the whole executable runs.
const QString modelLine = QStringLiteral("Loading model: Parakeet TDT v2 — English\n");

// What a tool wrote to its two streams.
class CapturedOutput {
public:
    // Files from tmpfile have no name to clean up: the system removes them when they are closed.
    CapturedOutput() : out_(std::tmpfile()), err_(std::tmpfile()) {}
    ~CapturedOutput() {
        std::fclose(out_);
        std::fclose(err_);
    }
    // Hands out the same two open handles that the destructor closes, so this object must outlive
    // the tool run that writes to them.
    ToolOutput output() const { return {out_, err_}; }
    QString out() const { return read(out_); }
    QString err() const { return read(err_); }

private:
    static QString read(std::FILE* file) {
        // Writing leaves the position at the end. The rewind goes back to the first byte, and C
        // also demands a reposition or flush between writing and reading one stream. It makes
        // repeated calls return the whole text again.
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        // A short last block appends just the n bytes read; zero at the end of the file stops the
        // loop.
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
            bytes.append(buffer, qsizetype(n));
        // Decoded once all bytes are together, because a character such as the dash in modelLine
        // takes three bytes and could straddle two blocks.
        return QString::fromUtf8(bytes);
    }
    std::FILE* out_;
    std::FILE* err_;
};

// In-process fixture: the tests call the tool functions directly and read their streams. The
// process tests below derive from it for the recording and the server.
class ParakeetToolsTest : public ::testing::Test {
protected:
    // Runs once per suite, and again for the derived suite, which then gets a recording of its
    // own. The folder comes first because the recording is written into it.
    static void SetUpTestSuite() {
        media_ = new QString(test::makeScratchDir(QStringLiteral("media")));
        // About two seconds of speech.
        speech_ = new QString(test::speakToWav(*media_, QStringLiteral("talk.wav"),
                                               QStringLiteral("Send the report to the team today.")));
        ASSERT_FALSE(speech_->isEmpty());
    }
    static void TearDownTestSuite() {
        delete media_;
        delete speech_;
    }
    void SetUp() override {
        // The server is a member, so each test has a fresh one and its request log holds that
        // test's requests alone. A failure here keeps the test body from running.
        ASSERT_TRUE(server_.listening());
        models_ = test::makeScratchDir(QStringLiteral("models"));
    }

    // An engine that fetches the tiny model from the loopback server.
    GgmlParakeetEngine tinyEngine() {
        const QByteArray model = test::TinyParakeetModel{}.bytes();
        server_.serve(QStringLiteral("/tiny.bin"), Response{200, model, true, {}, false});
        // Size and digest are computed from the very bytes being served, so the download passes
        // verification.
        const PublishedModelFile file{
            server_.url(QStringLiteral("/tiny.bin")), models_ + QStringLiteral("/ggml-parakeet-tiny.bin"), model.size(),
            QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex())};
        // The lambda holds its own copy of the file record because the engine outlives this
        // function. It ignores the version asked for, so every version leads to the tiny model.
        return GgmlParakeetEngine([file](ParakeetModelVersion) { return file; });
    }

    static inline QString* media_ = nullptr;
    static inline QString* speech_ = nullptr;
    test::LoopbackHttpServer server_;
    QString models_;
};

// The tiny model answers "tavo" whatever was said, so the expected text does not match the spoken
// sentence. The caller loads the samples here, which is why no "Audio:" line is expected.
TEST_F(ParakeetToolsTest, TranscribeFilePrintsOnlyTheTranscript) {
    auto engine = tinyEngine();
    CapturedOutput captured;
    const std::vector<float> samples = AudioFileLoader::load16kMono(*speech_);
    EXPECT_EQ(runTranscribeFile(english, samples, engine, captured.output()), 0);
    EXPECT_EQ(captured.out(), QStringLiteral("tavo\n"));
    EXPECT_EQ(captured.err(), QString());
}

TEST_F(ParakeetToolsTest, LiveFileReplaysAtThePaceOfSpeech) {
    auto engine = tinyEngine();
    CapturedOutput captured;
    EXPECT_EQ(runTranscribeLiveFile(*speech_, engine, captured.output()), 0);

    const std::size_t count = AudioFileLoader::load16kMono(*speech_).size();
    // The duration is the sample count over the 16 kHz rate: 32000 samples print as "Audio:
    // 2.00s".
    EXPECT_EQ(captured.err(), QString::asprintf("Audio: %.2fs\n", double(count) / 16000) + modelLine);

    // One partial for each pass the live loop makes over 0.1 s chunks.
    std::size_t passes = 0;
    // Replays the session's schedule without the engine. A chunk is 1600 samples, 0.1 s at 16 kHz,
    // and the last one is cut to what remains, so buffer ends exactly at count.
    for (std::size_t buffer = 0, threshold = ParakeetLiveSession::firstThreshold; buffer < count;) {
        buffer = std::min(buffer + 1600, count);
        if (buffer >= threshold) {
            ++passes;
            // The next threshold follows from the samples held now, so one chunk can trigger at
            // most one pass.
            threshold = ParakeetLiveSession::nextThreshold(buffer);
        }
    }
    // With a single pass the check that times do not run backwards would prove nothing.
    ASSERT_GE(passes, 2u);
    const QStringList lines = captured.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each pass gives one line and nothing else reaches standard output, not even a closing
    // transcript. Stopping here on a mismatch also protects lines.first() below.
    ASSERT_EQ(std::size_t(lines.size()), passes) << captured.out().toStdString();
    static const QRegularExpression partial(QStringLiteral("^PARTIAL \\+(\\d+\\.\\d\\d)s: tavo$"));
    double previous = 0;
    for (const QString& line : lines) {
        const auto match = partial.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const double at = match.captured(1).toDouble();
        // Equal times are accepted because they are printed to a hundredth of a second and two
        // passes can round to the same value.
        EXPECT_GE(at, previous);
        previous = at;
    }
    // The first pass needs the fifth chunk, which the replay appends after four pauses of 0.1 s.
    EXPECT_GE(partial.match(lines.first()).captured(1).toDouble(), 0.4);
}

TEST_F(ParakeetToolsTest, LoadFailureIsTheErrorLine) {
    server_.serve(QStringLiteral("/tiny.bin"), Response{404, "gone", true, {}, false});
    // The expected error names the HTTP status: the download ends there, before this size or
    // digest could matter.
    const PublishedModelFile file{server_.url(QStringLiteral("/tiny.bin")), models_ + QStringLiteral("/tiny.bin"), 10,
                                  QString(64, QLatin1Char('0'))};
    GgmlParakeetEngine engine([file](ParakeetModelVersion) { return file; });
    CapturedOutput captured;
    // One second of silence is enough, since the model fails to load before there is anything to
    // transcribe.
    EXPECT_EQ(runTranscribeFile(english, std::vector<float>(16000), engine, captured.output()), 1);
    EXPECT_EQ(captured.err(), QStringLiteral("Error: TavoError(message: \"Model download failed with HTTP 404.\")\n"));
    EXPECT_EQ(captured.out(), QString());
}

// The tavo executable, with its own settings and data folders and the loopback server as its
// model hub: nothing is fetched from the network.
class ParakeetToolProcessTest : public ParakeetToolsTest {
protected:
    void SetUp() override {
        ParakeetToolsTest::SetUp();
        home_ = test::makeScratchDir(QStringLiteral("home"));
        // Opening a file does not create its parent folders, so both must exist before a test
        // writes settings or a model into them.
        QDir(home_).mkpath(QStringLiteral("config/Tavo"));
        QDir(home_).mkpath(QStringLiteral("data/Tavo/models"));
    }
    // Call it before run(), which starts the process that reads this file. Tests that skip it get
    // the default model, which their expected modelLine shows to be the English one.
    void select(TranscriptionModelID model) {
        UserDefaults defaults(home_ + QStringLiteral("/config/Tavo/Tavo.conf"));
        defaults.set(SettingsKey::transcriptionModel, rawValue(model));
    }
    QString catalogueModelPath() const { return home_ + QStringLiteral("/data/Tavo/models/") + fileName(english); }
    test::ProcessResult run(const QString& option, const QString& file) {
        // The server lives in this test process, so it has to keep answering while the child runs;
        // a plain blocking wait would leave the child's download hanging.
        return test::runProcessServingEvents(test::tavoBinary(), {option, file},
                                             {QStringLiteral("XDG_CONFIG_HOME=") + home_ + QStringLiteral("/config"),
                                              QStringLiteral("XDG_DATA_HOME=") + home_ + QStringLiteral("/data"),
                                              QStringLiteral("HF_ENDPOINT=") + server_.base().toString()});
    }
    // The format is a parameter because the two options round differently: 34720 samples are 2.17
    // s for the live replay ("%.2f") and 2.2 s for the plain one ("%.1f").
    static QString audioSeconds(const QString& file, const char* format) {
        return QString::asprintf(format, double(AudioFileLoader::load16kMono(file).size()) / 16000);
    }
    QString home_;
};

// What the executable reports when the server has nothing at the requested path, as in the next
// test, which serves no file.
const QString missingOnHub = QStringLiteral("Error: TavoError(message: \"Model download failed with HTTP 404.\")\n");

TEST_F(ParakeetToolProcessTest, MissingModelIsFetchedFromTheHubAndItsFailureReported) {
    const test::ProcessResult result = run(QStringLiteral("--transcribe-live-file"), *speech_);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(result.err), QStringLiteral("Audio: ") + audioSeconds(*speech_, "%.2f") +
                                                 QStringLiteral("s\n") + modelLine + missingOnHub);
    EXPECT_TRUE(result.out.isEmpty());
    // Comparing the whole list proves both the address and that a failed download is not tried
    // again.
    EXPECT_EQ(server_.requestedPaths(),
              QList<QString>{QStringLiteral("/JoaoZaokk/parakeet-tdt-0.6b-v2-ggml/resolve/main/") + fileName(english)});
}

TEST_F(ParakeetToolProcessTest, UnverifiedModelNeverReachesTheEngine) {
    // "ggml" and garbage would abort the engine's loader, and the process with it.
    QFile damaged(catalogueModelPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The loader's "ggml" mark is a 32-bit number, stored low byte first as "lmgg". Four bytes and
    // 64 of filler make the 68 in the expected message.
    damaged.write(QByteArray("lmgg") + QByteArray(64, '\x7f'));
    // Closing flushes the bytes to disk before the child process looks at the file.
    damaged.close();
    const test::ProcessResult result = run(QStringLiteral("--transcribe-file"), *speech_);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    // The file is set aside with its reason, never deleted: it may be the user's own copy.
    const QString setAside = QStringLiteral("Error: TavoError(message: \"%1 has 68 bytes; the published file has %2 "
                                            "bytes. Tavo moved it aside as %1.refused. Model download failed with "
                                            "HTTP 404.\")\n")
                                 .arg(fileName(english), QLocale().toString(expectedSize(english)));
    // One error line carries both events: the damaged file was moved aside, then the attempt to
    // fetch a good one met the 404.
    EXPECT_EQ(QString::fromUtf8(result.err), QStringLiteral("Audio: ") + audioSeconds(*speech_, "%.1f") +
                                                 QStringLiteral("s\n") + modelLine + setAside);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_FALSE(QFile::exists(catalogueModelPath()));
    // The unchanged size shows the bytes were kept under the new name.
    EXPECT_EQ(QFileInfo(catalogueModelPath() + QStringLiteral(".refused")).size(), 68);
}

TEST_F(ParakeetToolProcessTest, LiveReplayRefusesWhisperAndUnreadableFiles) {
    // The name promises audio but the content is plain text, so the refusal has to come from
    // reading the file.
    QFile notes(*media_ + QStringLiteral("/notes.mp3"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Remember to water the plants.\n");
    notes.close();
    struct Case {
        TranscriptionModelID model;
        QString file;
        QString error;
    };
    // Neither expected text has an "Audio:" line: both refusals come before the tool reports a
    // duration.
    const Case cases[] = {
        {TranscriptionModelID::whisperBaseEnglish, *speech_,
         QStringLiteral("Error: TavoError(message: \"Live preview diagnostics require a Parakeet model.\")\n")},
        {english, notes.fileName(),
         QStringLiteral("Error: TavoError(message: \"Could not read notes.mp3: it is not an audio or video file Tavo "
                        "can read.\")\n")},
    };
    for (const Case& c : cases) {
        // Replaces the setting left by the previous case.
        select(c.model);
        const test::ProcessResult result = run(QStringLiteral("--transcribe-live-file"), c.file);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(result.err), c.error);
        EXPECT_TRUE(result.out.isEmpty());
    }
    // Both refusals also come before any attempt to fetch a model.
    EXPECT_EQ(server_.requestCount(), 0);
}

} // namespace
} // namespace tavo
