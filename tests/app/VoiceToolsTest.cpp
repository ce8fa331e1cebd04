// The voice tools of the command line: as processes where the real wiring matters, and in
// process on the synthetic voice runtime where a real model would be needed.
#include "app/VoiceTools.h"
#include "speech/VerificationStamp.h"
#include "support/HostileFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/MediaFixtures.h"
#include "support/SyntheticVoiceRuntime.h"
#include "support/TestSupport.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavo {
namespace {

// A tool's two streams, written to temporary files and read back.
struct CapturedOutput {
    // Both streams are files owned by this object, so it has to outlive the tool call that writes
    // to them.
    test::CapturedStream out;
    test::CapturedStream err;
    ToolOutput tool() const { return {out.stream(), err.stream()}; }
    // The names end in an underscore because stdout and stderr are macros in <cstdio>.
    QString stdout_() const { return out.text(); }
    QString stderr_() const { return err.text(); }
};

// The complete line as the tools print it, quotes and line end included: the message "No" becomes
// Error: TavoError(message: "No"). Comparing all of stderr with it also proves that nothing else
// was printed there.
QString errorLine(const QString& message) { return QStringLiteral("Error: TavoError(message: \"%1\")\n").arg(message); }

class VoiceToolsTest : public ::testing::Test {
protected:
    // The two roots are set in this process too, so that VoiceProfileStore and VoiceModelStore,
    // called directly by a test, look at the same folders as the tool started by tavo(). The
    // profile folder is not created here, so saving the first profile has to make it.
    void SetUp() override {
        home_ = test::makeScratchDir(QStringLiteral("home"));
        profileRoot_ = home_ + QStringLiteral("/profile");
        modelRoot_ = home_ + QStringLiteral("/model");
        QDir().mkpath(modelRoot_);
        qputenv("TAVO_VOICE_PROFILE_ROOT", profileRoot_.toUtf8());
        qputenv("TAVO_VOICE_MODEL_ROOT", modelRoot_.toUtf8());
    }
    void TearDown() override {
        // The variables belong to the whole test process; left in place they would point later
        // tests at this test's folders.
        qunsetenv("TAVO_VOICE_PROFILE_ROOT");
        qunsetenv("TAVO_VOICE_MODEL_ROOT");
    }
    QStringList environment() const {
        // The XDG folders move along with the roots, so a child process does not read or write the
        // settings and data of the person running the tests.
        return {QStringLiteral("XDG_CONFIG_HOME=") + home_, QStringLiteral("XDG_DATA_HOME=") + home_,
                QStringLiteral("TAVO_VOICE_PROFILE_ROOT=") + profileRoot_,
                QStringLiteral("TAVO_VOICE_MODEL_ROOT=") + modelRoot_};
    }
    test::ProcessResult tavo(const QStringList& arguments, QStringList extra = {}) const {
        return test::runProcess(test::tavoBinary(), arguments, environment() + extra);
    }
    // A steady tone of `seconds` (16 kHz mono WAV) made by the ffmpeg tool.
    QString tone(double seconds) const {
        // The length is part of the name, so tone(21) and tone(5) of one test do not overwrite
        // each other.
        const QString path = home_ + QStringLiteral("/tone-%1.wav").arg(seconds);
        // EXPECT and not ASSERT: gtest's fatal checks return without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(
            test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=220:duration=%1").arg(seconds), QStringLiteral("-ar"),
                             QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"), path}));
        return path;
    }
    // Every model file at its exact size with the stamp a past verification would have left.
    void installStandInModel() {
        for (const VoiceModelFile& file : VoiceModelStore::files()) {
            const QString path = VoiceModelStore::pathOf(file);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Gives the file its full length without writing data, so even a large model costs
            // hardly any time or disk space.
            ASSERT_TRUE(f.resize(file.size));
            f.close();
            // Read after close(), when size and modification time are final. A stamp with an older
            // time would no longer describe the file.
            const auto identity = FileIdentity::of(path);
            ASSERT_TRUE(identity);
            // The second pair of parentheses is needed: the preprocessor does not group by braces
            // and would split the initializer at its commas into several macro arguments.
            ASSERT_TRUE((
                VerificationStamp{file.size, identity->modifiedAt, identity->fileIdentifier, file.sha256}.write(path)));
        }
    }

    QString home_;
    QString profileRoot_;
    QString modelRoot_;
};

TEST_F(VoiceToolsTest, CreatingAProfileNeedsConsentAndNeverReplacesSilently) {
    const QString take = tone(21);
    const QString reference = profileRoot_ + QStringLiteral("/my-voice-reference.wav");
    const QString consent =
        QStringLiteral("Only the owner of a voice may clone it. If this recording is your own voice, "
                       "run the command again with --confirm-own-voice.");

    // Without the consent flag the tool must stop before it stores anything, so both the message
    // and the absence of the reference file count.
    auto run = tavo({QStringLiteral("--create-local-voice-profile"), take});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err), errorLine(consent));
    EXPECT_FALSE(QFileInfo::exists(reference));

    run = tavo({QStringLiteral("--create-local-voice-profile"), take, QStringLiteral("--confirm-own-voice")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("Saved My Voice to ") + reference + QLatin1Char('\n'));
    // Loaded in the test process from the folder the child has just written, which works because
    // both use the same profile root.
    std::optional<TavoVoiceProfile> saved = VoiceProfileStore::load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->consentSource, QStringLiteral("commandLine"));
    EXPECT_DOUBLE_EQ(saved->duration, 18.0); // the first 18 s of the 21 s take

    // Consent alone does not allow overwriting; that takes a second flag.
    run = tavo({QStringLiteral("--create-local-voice-profile"), take, QStringLiteral("Ann"),
                QStringLiteral("--confirm-own-voice")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err),
              errorLine(QStringLiteral("A voice profile is already saved. Add --replace to replace it.")));

    // The name stands between the two flags here and after the recording above: options are
    // recognized wherever they stand, and what remains is the name.
    run = tavo({QStringLiteral("--create-local-voice-profile"), take, QStringLiteral("--replace"),
                QStringLiteral("Ann"), QStringLiteral("--confirm-own-voice")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("Saved Ann to ") + reference + QLatin1Char('\n'));

    // Five seconds are below the minimum of eight. The take is refused in spite of --replace, and
    // the profile named Ann survives, so the length must be checked before the old voice is given
    // up.
    run = tavo({QStringLiteral("--create-local-voice-profile"), tone(5), QStringLiteral("--confirm-own-voice"),
                QStringLiteral("--replace")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err),
              errorLine(QStringLiteral("Keep reading—the recording needs at least 8 seconds.")));
    EXPECT_EQ(VoiceProfileStore::load()->name, QStringLiteral("Ann"));
}

// A recording whose file name is not valid UTF-8 (Linux names are bytes) is read all the same;
// the name is handed over by a shell, byte for byte.
TEST_F(VoiceToolsTest, ARecordingWhoseNameIsNotUtf8MakesAProfile) {
    // The byte 0xFF never occurs in valid UTF-8, so this path cannot be decoded to a QString and
    // encoded back unchanged.
    const QByteArray native = QFile::encodeName(home_) + "/take \xff.wav";
    // Renamed with the C function, which takes the bytes as they are; the Qt file functions want a
    // QString.
    ASSERT_EQ(::rename(QFile::encodeName(tone(9)).constData(), native.constData()), 0);
    const test::RemovedAtEnd removeNative(native);
    // The argument list is made of QStrings and cannot carry the raw byte either, so the shell's
    // printf produces it from the octal escape 377. $0 is the tool and $1 the folder. Thanks to
    // exec the tool replaces the shell, and the exit code below is its own.
    const test::ProcessResult run = test::runProcess(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" --create-local-voice-profile \"$(printf '%s/take \\377.wav' \"$1\")\" "
                        "--confirm-own-voice"),
         test::tavoBinary(), home_},
        environment());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_TRUE(VoiceProfileStore::load());
    EXPECT_NEAR(VoiceProfileStore::load()->duration, 9.0, 0.1);
}

// A description that no longer reads leaves the recording the user's voice: it is refused
// without --replace, and replacing it keeps the unreadable description aside.
TEST_F(VoiceToolsTest, ADamagedProfileStillGuardsItsRecording) {
    const QString take = tone(9);
    auto run = tavo({QStringLiteral("--create-local-voice-profile"), take, QStringLiteral("--confirm-own-voice")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString reference = VoiceProfileStore::referencePath();
    QFile recording(reference);
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    // Kept to prove later that the refused run did not touch a single byte of the recording.
    const QByteArray recorded = recording.readAll();
    recording.close();
    const QByteArray damaged = "{\"name\": \"Ann\", \"dur";
    QFile json(VoiceProfileStore::profilePath());
    ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
    json.write(damaged);
    json.close();
    // Makes sure that the damage works: were the description still readable, the rest would test
    // an ordinary profile.
    ASSERT_FALSE(VoiceProfileStore::load());

    // Twelve seconds against the stored nine, so an overwritten recording could not pass for the
    // old one.
    run = tavo({QStringLiteral("--create-local-voice-profile"), tone(12), QStringLiteral("--confirm-own-voice")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err),
              errorLine(QStringLiteral("A voice profile is already saved. Add --replace to replace it.")));
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    EXPECT_EQ(recording.readAll(), recorded);
    recording.close();

    run = tavo({QStringLiteral("--create-local-voice-profile"), tone(12), QStringLiteral("--confirm-own-voice"),
                QStringLiteral("--replace")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_TRUE(VoiceProfileStore::load());
    // The file set aside has a varying end to its name, hence the pattern; exactly one is
    // expected, as one replacement met one damaged description.
    const QStringList aside =
        QDir(profileRoot_).entryList({QStringLiteral("my-voice.json.corrupt-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    QFile kept(profileRoot_ + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
}

TEST_F(VoiceToolsTest, DownloadPercentagesArePrintedEveryFivePercent) {
    // Traced through the list: 0 and 3 print nothing, 4 gives the first line, 8 is just four
    // further and is skipped, 9 is five further and is printed. 100 is printed once, and its
    // repetition gives nothing.
    VoiceDownloadPercentPrinter printer;
    QStringList printed;
    for (const int percent : {0, 3, 4, 8, 9, 100, 100})
        if (const auto line = printer.lineFor(percent, 100)) printed << *line;
    EXPECT_EQ(printed, (QStringList{QStringLiteral("Local voice model: 4%"), QStringLiteral("Local voice model: 9%"),
                                    QStringLiteral("Local voice model: 100%")}));
    // A total of zero must not lead to a division. The same printer then still answers normally
    // once a real total is known.
    VoiceDownloadPercentPrinter empty;
    EXPECT_FALSE(empty.lineFor(50, 0)); // no total counts as 0 %
    EXPECT_EQ(empty.lineFor(5, 100), QStringLiteral("Local voice model: 5%"));
}

TEST_F(VoiceToolsTest, DownloadingAnInstalledModelOnlyVerifiesIt) {
    // The files hold no model data, so it is their stamps that let them count as verified. The run
    // must succeed although the download address given to it is of no use.
    installStandInModel();
    const auto run = tavo({QStringLiteral("--download-local-voice-model")},
                          {QStringLiteral("HF_ENDPOINT=http://127.0.0.1:9")}); // nothing may be fetched
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // Pins the complete output, uneven steps included. A change to the list of model files or
    // their sizes can change these percentages.
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("Local voice model: 5%\nLocal voice model: 44%\nLocal voice model: 80%\n"
                             "Local voice model: 92%\nLocal voice model: 100%\nLocal voice model ready at ") +
                  modelRoot_ + QLatin1Char('\n'));
}

TEST_F(VoiceToolsTest, AFailedDownloadIsTheErrorLine) {
    installStandInModel();
    // One file is missing and the others keep their stamps, so the tool has exactly one thing to
    // fetch.
    QFile::remove(VoiceModelStore::pathOf(VoiceModelStore::files()[3]));
    test::LoopbackHttpServer hub; // answers 404 to everything
    // The hub lives in this process, so its events must be served while the tool runs; waiting
    // without them would leave the request unanswered.
    const auto run =
        test::runProcessServingEvents(test::tavoBinary(), {QStringLiteral("--download-local-voice-model")},
                                      environment() << QStringLiteral("HF_ENDPOINT=") + hub.base().toString());
    EXPECT_EQ(run.exitCode, 1);
    // Compares the end of stderr, which leaves room for other output before the error.
    EXPECT_TRUE(run.err.endsWith(errorLine(QStringLiteral("Voice-model download failed with HTTP 404.")).toUtf8()))
        << run.err.constData();
    // A single request, for the file that was removed: the installed files are not fetched again,
    // and the 404 is not tried a second time.
    EXPECT_EQ(hub.requestedPaths(), QList<QString>{QStringLiteral("/csukuangfj2/sherpa-onnx-pocket-tts-int8-2026-01-26/"
                                                                  "resolve/main/decoder.int8.onnx?download=true")});
}

TEST_F(VoiceToolsTest, SynthesisReportsWhatIsMissing) {
    // Voice and model are both missing at this point; the message shows that the voice is looked
    // for first.
    auto run = tavo({QStringLiteral("--synthesize-local-voice"), QStringLiteral("Hello there.")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err), errorLine(QStringLiteral("No local Tavo voice profile is installed.")));

    // A voice and files of the model's sizes: the real runtime opens, and refuses the stand-in files.
    ASSERT_EQ(tavo({QStringLiteral("--create-local-voice-profile"), tone(10), QStringLiteral("--confirm-own-voice")})
                  .exitCode,
              0);
    installStandInModel();
    run = tavo({QStringLiteral("--synthesize-local-voice"), QStringLiteral("Hello there.")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(
        errorLine(QStringLiteral("The local voice model in %1 could not be loaded.").arg(modelRoot_)).toUtf8()))
        << run.err.constData();
    // The failed run must not leave a sound file behind. A folder that was never created lists as
    // empty and passes as well.
    EXPECT_TRUE(QDir(profileRoot_ + QStringLiteral("/Generated")).entryList(QDir::Files).isEmpty());
}

TEST_F(VoiceToolsTest, SectionTimesMustBeFiniteAndAscending) {
    const QString take = tone(4);
    const QString message = QStringLiteral("Section times must be finite numbers of seconds in ascending order.");
    // One pair runs backwards, the others hold "inf" and "nan", which Qt reads as numbers. NaN
    // compares false with everything, so a test of the order alone could let it through.
    for (const QStringList& times : {QStringList{QStringLiteral("3"), QStringLiteral("1")},
                                     QStringList{QStringLiteral("1"), QStringLiteral("inf")},
                                     QStringList{QStringLiteral("nan"), QStringLiteral("2")}}) {
        SCOPED_TRACE(times.join(QLatin1Char(' ')).toStdString());
        const auto run = tavo(QStringList{QStringLiteral("--analyze-voice-consistency"), take} + times);
        EXPECT_EQ(run.exitCode, 1);
        // Checked apart from the exit code, so that a crash is not mistaken for an orderly
        // refusal.
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(QString::fromUtf8(run.err), errorLine(message));
    }
}

TEST_F(VoiceToolsTest, RoutingDiagnosticTimesOneGeneration) {
    const auto runtime = std::make_shared<test::SyntheticVoiceRuntime>();
    // The sentence has 31 characters with its space, so 60 of them make 1860, enough for the two
    // sections that "Progress 2/2" expects below.
    const QStringList arguments{QStringLiteral("tavo"), QStringLiteral("--self-test-voice-generation-routing"),
                                QString(QStringLiteral("Sections are timed one by one. ")).repeated(60)};
    // Run before any profile is saved, on the same arguments and runtime as the good run, so the
    // missing voice is the sole reason for the failure.
    CapturedOutput missing;
    EXPECT_EQ(runSelfTestVoiceGenerationRouting(arguments, runtime, missing.tool()), 1);
    EXPECT_EQ(missing.stderr_(),
              errorLine(QStringLiteral("No saved voice profile is available for the routing diagnostic.")));

    // Ten seconds at 16 kHz: a 130 Hz sine with a peak of 0.1, long enough for the eight-second
    // minimum and not silent.
    std::vector<float> voice(10 * 16000);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = 0.1f * std::sin(static_cast<float>(i) * 2.0f * 3.14159265f * 130.0f / 16000.0f);
    VoiceProfileStore::save(voice, {}, VoiceEnrollmentMode::quick);
    installStandInModel();
    CapturedOutput output;
    ASSERT_EQ(runSelfTestVoiceGenerationRouting(arguments, runtime, output.tool()), 0)
        << output.stderr_().toStdString();
    const QStringList lines = output.stderr_().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fatal, because lines.last() below must not be called on an empty list.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Progress 2/2"))) << output.stderr_().toStdString();
    // The exponent characters admit a very short time, which may be printed in a form such as
    // 1.5e-05.
    static const QRegularExpression elapsed(QStringLiteral("^Elapsed: [0-9.e+-]+s$"));
    EXPECT_TRUE(elapsed.match(lines.last()).hasMatch()) << lines.last().toStdString();
    // Progress and timing go to stderr, so stdout holds nothing but the path and can be used as a
    // file name once the line end is trimmed.
    const QString file = output.stdout_().trimmed();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".wav")) && QFileInfo::exists(file)) << file.toStdString();
}

class VoiceConsistencyTest : public VoiceToolsTest {
protected:
    // Speech of three sections from the synthesis engine on the synthetic runtime.
    QString generate() {
        const auto take = VoiceProfileStore::save(std::vector<float>(10 * 16000, 0.0f), {}, VoiceEnrollmentMode::quick);
        std::vector<float> voice(10 * 16000);
        for (std::size_t i = 0; i < voice.size(); ++i)
            voice[i] = 0.1f * std::sin(static_cast<float>(i) * 2.0f * 3.14159265f * 130.0f / 16000.0f);
        const auto profile = VoiceProfileStore::save(voice, {}, VoiceEnrollmentMode::quick);
        // The files get their exact sizes but no stamps here, and that is enough for the engine on
        // the synthetic runtime.
        for (const VoiceModelFile& file : VoiceModelStore::files()) {
            QFile f(VoiceModelStore::pathOf(file));
            f.open(QIODevice::WriteOnly);
            f.resize(file.size);
        }
        LocalVoiceSynthesisEngine engine(runtime_);
        // Kept apart from `done`, since a failed synthesis also calls back, with no file. The wait
        // ends in both cases, and the empty string returned then stops SetUp.
        std::optional<QString> result;
        bool done = false;
        engine.synthesize(
            QString(QStringLiteral("A much longer script still needs safe processing sections. ")).repeated(50),
            profile, {}, [&](std::optional<QString> file, std::optional<TavoError>) {
                result = file;
                done = true;
            });
        // The callback writes to locals of this function, so they must stay alive until it has
        // run.
        EXPECT_TRUE(test::waitUntil([&] { return done; }, std::chrono::seconds(60)));
        return result.value_or(QString());
    }
    // Runs the tool in this process on the generated file. The times are the places where the
    // analysis cuts it: n usable times give n + 1 sections.
    int analyze(const QStringList& times, CapturedOutput& output) {
        return runAnalyzeVoiceConsistency(
            QStringList{QStringLiteral("tavo"), QStringLiteral("--analyze-voice-consistency"), file_} + times, runtime_,
            output.tool());
    }
    void SetUp() override {
        // The base class comes first, because generate() saves its profile and model files under
        // the roots set there.
        VoiceToolsTest::SetUp();
        file_ = generate();
        ASSERT_FALSE(file_.isEmpty());
    }
    // Shared by the generation and the analysis, so the sections are judged by the same synthetic
    // runtime that made them.
    std::shared_ptr<test::SyntheticVoiceRuntime> runtime_ = std::make_shared<test::SyntheticVoiceRuntime>();
    QString file_;
};

TEST_F(VoiceConsistencyTest, GeneratedSectionsPassTogether) {
    CapturedOutput output;
    // "x" is not a number and is passed over, which leaves cuts at 20 s and 45 s: sections 0-20,
    // 20-45 and 45 to the end.
    EXPECT_EQ(analyze({QStringLiteral("20"), QStringLiteral("x"), QStringLiteral("45")}, output), 0)
        << output.stderr_().toStdString();
    const QStringList lines = output.stdout_().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three levels, two comparisons of neighbours, the spread and the verdict: 3 + 2 + 1 + 1 = 7.
    ASSERT_EQ(lines.size(), 7) << output.stdout_().toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("section %1: -").arg(i + 1)) &&
                    lines[i].endsWith(QStringLiteral(" dBFS")));
    // Two forms, because a likeness just below one is rounded to 1.000 and then no longer starts
    // with 0.9.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("voice 1-2: 0.9")) ||
                lines[3] == QStringLiteral("voice 1-2: 1.000"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("voice 2-3: ")));
    // The leading "0." means that the loudest and the quietest section differ by less than 1 dB.
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("level spread: 0.")));
    EXPECT_EQ(lines[6], QStringLiteral("PASS: generated sections are acoustically consistent"));
    EXPECT_TRUE(output.stderr_().isEmpty());

    CapturedOutput whole;
    // With no usable time the file is one section: one level, no neighbour to compare, the spread
    // and the verdict make three lines. The spread of a single section is zero, and it passes.
    EXPECT_EQ(analyze({QStringLiteral("x"), QStringLiteral("y")}, whole), 0);
    const QStringList one = whole.stdout_().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[1], QStringLiteral("level spread: 0.0 dB"));
}

TEST_F(VoiceConsistencyTest, AnEmptyLastSectionFails) {
    CapturedOutput output;
    // The second cut lies far behind the end of the file, so section 3 has no samples. It must be
    // reported and fail the check, not crash it or be left out.
    EXPECT_EQ(analyze({QStringLiteral("10"), QStringLiteral("100000")}, output), 1);
    // An empty section gets the finite level -240.0 and not minus infinity or NaN, so the line
    // keeps its form.
    EXPECT_TRUE(output.stdout_().contains(QStringLiteral("section 3: -240.0 dBFS\n")));
    // The failing verdict goes to stderr, while the measurements stay on stdout for whoever wants
    // to see why.
    EXPECT_EQ(output.stderr_(), QStringLiteral("FAIL: generated sections are acoustically inconsistent\n"));
}

} // namespace
} // namespace tavo
