// "tavo --transcribe-file" as a user runs it: a separate process, real speech from espeak-ng,
// real decoding, and the real engine on a tiny model that stands in for an installed one.
#include "core/Settings.h"
#include "platform/AudioFileLoader.h"
#include "speech/ModelStore.h"
#include "speech/VerificationStamp.h"
#include "support/HostileFiles.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavo {
namespace {

constexpr auto whisperBase = TranscriptionModelID::whisperBaseEnglish;

class TranscribeFileToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::limitToCores(3); // inherited by the tool's process
        media_ = new QString(test::makeScratchDir(QStringLiteral("media")));
        speech_ = new QString(test::speakToWav(*media_, QStringLiteral("talk.wav"),
                                               QStringLiteral("Please send the quarterly report to the whole team.")));
        ASSERT_FALSE(speech_->isEmpty());
    }
    static void TearDownTestSuite() {
        delete media_;
        delete speech_;
    }

    void SetUp() override {
        home_ = test::makeScratchDir(QStringLiteral("home"));
        QDir(home_).mkpath(QStringLiteral("config/Tavo"));
        QDir(home_).mkpath(QStringLiteral("data/Tavo/models"));
    }
    void select(TranscriptionModelID model) {
        UserDefaults defaults(home_ + QStringLiteral("/config/Tavo/Tavo.conf"));
        defaults.set(SettingsKey::transcriptionModel, rawValue(model));
    }
    QString modelPath() const { return home_ + QStringLiteral("/data/Tavo/models/") + fileName(whisperBase); }

    // The tiny model at the catalogue's name and exact size, with the stamp that a past
    // verification of the published file would have left: the tool trusts it as installed.
    void installStandInModel() {
        ASSERT_TRUE(test::TinyWhisperModel::write(modelPath(), expectedSize(whisperBase)));
        const auto identity = FileIdentity::of(modelPath());
        ASSERT_TRUE(identity);
        ASSERT_TRUE((VerificationStamp{expectedSize(whisperBase), identity->modifiedAt, identity->fileIdentifier,
                                       expectedSHA256(whisperBase)}
                         .write(modelPath())));
    }

    test::ProcessResult transcribe(const QString& file) const {
        return test::runProcess(test::tavoBinary(), {QStringLiteral("--transcribe-file"), file},
                                {QStringLiteral("XDG_CONFIG_HOME=") + home_ + QStringLiteral("/config"),
                                 QStringLiteral("XDG_DATA_HOME=") + home_ + QStringLiteral("/data")});
    }
    static QString audioLine(const QString& file) {
        const double seconds = static_cast<double>(AudioFileLoader::load16kMono(file).size()) / 16000.0;
        return QString::asprintf("Audio: %.1fs\n", seconds);
    }

    static inline QString* media_ = nullptr;
    static inline QString* speech_ = nullptr;
    QString home_;
};

TEST_F(TranscribeFileToolTest, TranscribesSpeechFromWavAndFromAnEncodedFile) {
    select(whisperBase);
    installStandInModel();
    const QString m4a = test::encodeWithFfmpeg(*speech_, *media_, QStringLiteral("talk.m4a"),
                                               {QStringLiteral("-c:a"), QStringLiteral("aac")});
    ASSERT_FALSE(m4a.isEmpty());
    for (const QString& file : {*speech_, m4a}) {
        SCOPED_TRACE(file.toStdString());
        const test::ProcessResult result = transcribe(file);
        ASSERT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.err),
                  audioLine(file) + QStringLiteral("Loading model: Whisper Base — English\n"));
        // The stand-in's words are meaningless; one line of them ends the output.
        EXPECT_GT(result.out.size(), 1);
        EXPECT_TRUE(result.out.endsWith('\n'));
        EXPECT_EQ(result.out.count('\n'), 1);
    }
}

TEST_F(TranscribeFileToolTest, SelectedWhisperModelMissingOrDamaged) {
    select(whisperBase);
    const QString progress = audioLine(*speech_) + QStringLiteral("Loading model: Whisper Base — English\n");

    test::ProcessResult result = transcribe(*speech_);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(result.err),
              progress + QStringLiteral("Error: Selected Whisper model is not installed.\n"));
    EXPECT_TRUE(result.out.isEmpty());

    // "ggml" and garbage would abort the engine's loader and the whole process with it: the
    // check must stop it first.
    QFile damaged(modelPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("lmgg") + QByteArray(64, '\x7f'));
    damaged.close();
    result = transcribe(*speech_);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(result.err),
              progress +
                  QStringLiteral("Error: Selected Whisper model failed its integrity check. Download it again.\n"));
}

TEST_F(TranscribeFileToolTest, UnreadableAudioFailsBeforeAnyProgress) {
    select(whisperBase);
    QFile notes(*media_ + QStringLiteral("/notes.mp3"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Remember to water the plants.\n");
    notes.close();
    const std::pair<QString, QString> cases[] = {
        {*media_ + QStringLiteral("/absent.wav"),
         QStringLiteral("Error: Could not read absent.wav: there is no such file.\n")},
        {notes.fileName(),
         QStringLiteral("Error: Could not read notes.mp3: it is not an audio or video file Tavo can read.\n")},
    };
    for (const auto& [file, error] : cases) {
        const test::ProcessResult result = transcribe(file);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(result.err), error);
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// A Linux file name is bytes: one that is not valid UTF-8 names a file all the same, under any
// locale, and the tool reads it. The name is handed over by a shell, byte for byte.
TEST_F(TranscribeFileToolTest, AFileWhoseNameIsNotUtf8IsTranscribed) {
    select(whisperBase);
    installStandInModel();
    const QString folder = test::makeScratchDir(QStringLiteral("bytes"));
    const QByteArray native = QFile::encodeName(folder) + "/take \xff\xfe.wav";
    ASSERT_TRUE(QFile::copy(*speech_, folder + QStringLiteral("/plain.wav")));
    ASSERT_EQ(::rename(QFile::encodeName(folder + QStringLiteral("/plain.wav")).constData(), native.constData()), 0);
    const test::RemovedAtEnd removeNative(native);
    for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
        SCOPED_TRACE(locale);
        const test::ProcessResult result = test::runProcess(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" --transcribe-file \"$(printf '%s/take \\377\\376.wav' "
                            "\"$1\")\""),
             test::tavoBinary(), folder},
            {QStringLiteral("XDG_CONFIG_HOME=") + home_ + QStringLiteral("/config"),
             QStringLiteral("XDG_DATA_HOME=") + home_ + QStringLiteral("/data"), QStringLiteral("LC_ALL=") + locale});
        ASSERT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.err.startsWith(audioLine(*speech_).toUtf8())) << result.err.toStdString();
        EXPECT_GT(result.out.size(), 1);
    }
}

// The model's stamp replaced by a pipe or a link to a device: the tool neither waits on it nor
// reads it without end, and checks the model again (the stand-in's bytes are not the published
// model's, so the check fails, which shows it was made).
TEST_F(TranscribeFileToolTest, AStampThatIsNoFileMeansTheModelIsCheckedAgain) {
    select(whisperBase);
    installStandInModel();
    for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
        SCOPED_TRACE(test::nameOf(kind));
        ASSERT_TRUE(test::putHostileFile(VerificationStamp::pathFor(modelPath()), kind));
        const test::ProcessResult result =
            test::runProcess(test::tavoBinary(), {QStringLiteral("--transcribe-file"), *speech_},
                             {QStringLiteral("XDG_CONFIG_HOME=") + home_ + QStringLiteral("/config"),
                              QStringLiteral("XDG_DATA_HOME=") + home_ + QStringLiteral("/data")},
                             std::chrono::seconds(60));
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(result.err)
                        .endsWith(QStringLiteral(
                            "Error: Selected Whisper model failed its integrity check. Download it again.\n")))
            << result.err.toStdString();
    }
}

// Skipped damaged frames are no silent loss: the tool says so and still transcribes.
TEST_F(TranscribeFileToolTest, DamagedFramesAreReportedOnAWarningLine) {
    select(whisperBase);
    installStandInModel();
    const QString mp3 = test::encodeWithFfmpeg(*speech_, *media_, QStringLiteral("talk.mp3"), {});
    ASSERT_FALSE(mp3.isEmpty());
    QFile file(mp3);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Two frame headers in the middle overwritten.
    qsizetype at = bytes.size() / 3;
    for (int i = 0; i < 2; ++i) {
        at = bytes.indexOf("\xFF\xF3", at);
        ASSERT_GE(at, 0);
        bytes.replace(at, 4, QByteArray(4, '\x55'));
        at += 400;
    }
    const QString damaged = *media_ + QStringLiteral("/damaged.mp3");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();

    const test::ProcessResult result = transcribe(damaged);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The frames after a broken one lean on it and may be lost with it: at least the two.
    const QStringList lines = QString::fromUtf8(result.err).split(u'\n');
    ASSERT_EQ(lines.size(), 4) << result.err.toStdString();
    EXPECT_EQ(lines[0] + u'\n', audioLine(damaged));
    const QRegularExpressionMatch warning =
        QRegularExpression(
            QStringLiteral(R"(^Warning: (\d+) damaged audio frames were skipped; the text may miss words there\.$)"))
            .match(lines[1]);
    ASSERT_TRUE(warning.hasMatch()) << lines[1].toStdString();
    EXPECT_GE(warning.captured(1).toInt(), 2);
    EXPECT_EQ(lines[2], QStringLiteral("Loading model: Whisper Base — English"));
    EXPECT_EQ(result.out.count('\n'), 1);
}

} // namespace
} // namespace tavo
