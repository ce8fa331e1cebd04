// The diagnostics modes of the option chain: which first argument selects which mode, and the
// self-tests and the benchmark run as a user runs them, as processes of the built program, with
// their exit status and lines, leaving the user's settings and files as they were.
#include "app/CommandTable.h"
#include "app/SettingsServicesForDesktop.h"
#include "diagnostics/DiagnosticCommands.h"
#include "support/MediaFixtures.h"
#include "support/SignalCatching.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace tavo {
namespace {

// Tests the option chain on two levels. The dispatch and page tests hand argument lists straight
// to matchCommand and the page parsers, or walk commandTable, without starting a process. The
// fixture tests launch the built program: SetUp fills a scratch home and records its contents, a
// launcher points the settings, data and temporary folders there, and afterwards the home must
// equal the record and the temporary folder must be empty. This helper turns a matched row into a
// list of its option spellings, with a null row giving an empty list, so that a match and a
// non-match compare in the same way.
QStringList options(const CommandRow* row) {
    return row ? QStringList(row->options.begin(), row->options.end()) : QStringList();
}

// The lists here start with the program name, so the option sits at index 1 and the count includes
// the name. With two entries --self-test-waveform-audio matches nothing; with three it matches.
// Surplus arguments do not prevent a match.
TEST(CommandDispatchTest, FirstArgumentAndMinimumCountSelectTheMode) {
    struct Case {
        QStringList arguments;
        QString mode; // empty: no mode, a normal start
    };
    const Case cases[] = {
        {{"tavo"}, {}},
        {{"tavo", "--self-test-features"}, "--self-test-features"},
        {{"tavo", "--self-test-features", "extra", "more"}, "--self-test-features"},
        {{"tavo", "--self-test-hud"}, "--self-test-hud"},
        {{"tavo", "--self-test-transient-hud"}, "--self-test-transient-hud"},
        {{"tavo", "--benchmark-postprocessing"}, "--benchmark-postprocessing"},
        {{"tavo", "--preview-file-transcription"}, "--preview-file-transcription"},
        {{"tavo", "--preview-file-transcription-empty"}, "--preview-file-transcription-empty"},
        {{"tavo", "--preview-meeting"}, "--preview-meeting"},
        {{"tavo", "--preview-meeting-speakers"}, "--preview-meeting-speakers"},
        {{"tavo", "--preview-waveform"}, "--preview-waveform"},
        {{"tavo", "--preview-signal-meter"}, "--preview-signal-meter"},
        {{"tavo", "--preview-full-transcript"}, "--preview-full-transcript"},
        {{"tavo", "--preview-model-preparation", "loading"}, "--preview-model-preparation"},
        {{"tavo", "--preview-settings"}, "--preview-settings"},
        {{"tavo", "--preview-settings", "2"}, "--preview-settings"},
        {{"tavo", "--preview-history"}, "--preview-history"},
        {{"tavo", "--preview-personalization"}, "--preview-personalization"},
        {{"tavo", "--preview-personalization", "3"}, "--preview-personalization"},
        {{"tavo", "--preview-dictionary", "extra"}, "--preview-dictionary"},
        {{"tavo", "--self-test-waveform-audio", "voice.wav"}, "--self-test-waveform-audio"},
        {{"tavo", "--self-test-splash-artwork", "splash.png"}, "--self-test-splash-artwork"},
        {{"tavo", "--self-test-voice-studio-hero", "hero.png", "extra"}, "--self-test-voice-studio-hero"},
        {{"tavo", "--self-test-voice-enrollment", "passage.txt"}, "--self-test-voice-enrollment"},
        // A required argument missing: not recognised, never an error.
        {{"tavo", "--self-test-waveform-audio"}, {}},
        {{"tavo", "--self-test-splash-artwork"}, {}},
        {{"tavo", "--self-test-voice-studio-hero"}, {}},
        {{"tavo", "--self-test-voice-enrollment"}, {}},
        {{"tavo", "--transcribe-file"}, {}},
        // Exact, case-sensitive, and only the first argument counts.
        {{"tavo", "--Self-Test-Features"}, {}},
        {{"tavo", "--self-test-features="}, {}},
        {{"tavo", "voice.wav", "--self-test-features"}, {}},
        {{"tavo", "--preview-workbench"}, {}},
        {{"tavo", "--no-such-option"}, {}},
    };
    for (const Case& c : cases) {
        // Comparing the full list of spellings, not just the first, means that a row expected here
        // must carry exactly one option. An alias added to such a row makes this test fail.
        const QStringList found = options(matchCommand(c.arguments, commandTable()));
        // The empty mode must become an empty list. QStringList{c.mode} would then hold one empty
        // string, which does not equal the empty list that options gives for a null row.
        EXPECT_EQ(found, c.mode.isEmpty() ? QStringList() : QStringList{c.mode}) << c.arguments.join(' ').toStdString();
    }
}

// The page is read from index 2 and the whole text has to be a number, so a leading space or a
// decimal point gives no page. 99999999999 does not fit a 32-bit int and gives no page instead of
// a wrapped value. The parser does no range check of its own: -1 comes back as -1.
TEST(CommandDispatchTest, PersonalizationPreviewPageIsASignedDecimalOrNothing) {
    const struct {
        QStringList arguments;
        std::optional<int> page;
    } cases[] = {{{"tavo", "--preview-personalization"}, std::nullopt},
                 {{"tavo", "--preview-personalization", "3"}, 3},
                 {{"tavo", "--preview-personalization", "+2"}, 2},
                 {{"tavo", "--preview-personalization", "-1"}, -1},
                 {{"tavo", "--preview-personalization", ""}, std::nullopt},
                 {{"tavo", "--preview-personalization", "three"}, std::nullopt},
                 {{"tavo", "--preview-personalization", " 3"}, std::nullopt},
                 {{"tavo", "--preview-personalization", "3.0"}, std::nullopt},
                 {{"tavo", "--preview-personalization", "99999999999"}, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(previewPageArgument(c.arguments), c.page) << c.arguments.join(' ').toStdString();
}

TEST(CommandDispatchTest, RowsKeepTheirOrderAndPreviewsAndSelfTestsRunIsolated) {
    // The whole chain in order; this build has a part of it.
    const QStringList chain{"--analyze-voice-consistency",
                            "--preview-ready-home",
                            "--preview-dictation",
                            "--preview-voice-studio",
                            "--preview-file-transcription",
                            "--preview-file-transcription-empty",
                            "--preview-meeting",
                            "--preview-meeting-speakers",
                            "--preview-personalization",
                            "--preview-history",
                            "--preview-dictionary",
                            "--self-test-splash-artwork",
                            "--self-test-voice-studio-hero",
                            "--self-test-voice-enrollment",
                            "--self-test-waveform-audio",
                            "--create-local-voice-profile",
                            "--download-local-voice-model",
                            "--synthesize-local-voice",
                            "--self-test-features",
                            "--preview-waveform",
                            "--preview-signal-meter",
                            "--preview-full-transcript",
                            "--preview-model-preparation",
                            "--self-test-voice-generation-routing",
                            "--preview-checkup-model-preparation",
                            "--self-test-hud",
                            "--self-test-transient-hud",
                            "--preview-settings",
                            "--benchmark-postprocessing",
                            "--transcribe-live-file",
                            "--transcribe-file"};
    // Starts below the first valid index, so a table whose first row is at index 0 of the chain
    // still passes the comparison.
    qsizetype previous = -1;
    // Gaps are allowed, because a build may hold only some of the modes: positions 4, 5, 9 pass,
    // while 4, 9, 5 fail at the last one.
    for (const CommandRow& row : commandTable()) {
        // A row is placed by its first spelling alone. indexOf gives -1 for an option that the
        // chain does not list.
        const qsizetype at = chain.indexOf(row.options.front());
        // Fatal, since a position of -1 would also spoil the order comparison for the rows that
        // follow. A new option therefore has to be added to the chain above as well as to the
        // table.
        ASSERT_GE(at, 0) << row.options.front().toStdString();
        // Strictly greater, so a second row with the same first option fails just as a misplaced
        // one does.
        EXPECT_GT(at, previous) << row.options.front().toStdString();
        previous = at;
        // Only these two kinds are required to be isolated. Rows of other kinds pass whatever
        // their flag says.
        if (row.kind == CommandKind::preview || row.kind == CommandKind::selfTest) {
            EXPECT_TRUE(row.isolated) << row.options.front().toStdString();
        }
    }
}

// Creates the parent folders first, because QFile does not create them on opening. The file is
// closed when the function returns, which flushes it, so a snapshot taken afterwards sees all the
// bytes. The return type has to stay void for ASSERT_TRUE to compile.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// GoogleTest builds a new fixture object for each test, so the folders and the snapshot belong to
// one test. Within a test, however, successive launches share them, and a change made by one run
// is still there for the next.
class DiagnosticModesTest : public ::testing::Test {
protected:
    // The order matters: the snapshot is taken last, after every file has been written. Taken
    // earlier, it would lack some of them and each later comparison would fail.
    void SetUp() override {
        home = test::makeScratchDir(QStringLiteral("home"));
        temp = test::makeScratchDir(QStringLiteral("tmp"));
        // A user with settings that would change the verdicts, and files of their own.
        write(home + QStringLiteral("/config/Tavo/Tavo.conf"),
              "[General]\nuseContextVocabulary=false\nactivationMode=toggle\nappearanceMode=light\n"
              "transcriptionModel=whisperBaseEnglish\n");
        // These data files are there to be left alone. The learning file is broken JSON on
        // purpose: a mode that opened it and saved a repaired or empty version would change its
        // bytes and show up in the snapshot.
        write(home + QStringLiteral("/data/Tavo/history.json"), R"([{"text": "my own words"}])");
        write(home + QStringLiteral("/data/Tavo/learning.json"), "{broken");
        write(home + QStringLiteral("/data/Tavo/footprints.json"), R"({"days": {}})");
        before = test::folderSnapshot(home);
    }

    // Launches the program with the fixture's folders and hands back its exit code, both output
    // streams and the crash and timeout flags. Unlike the lists given to matchCommand, the
    // arguments here leave out the program name, which the process receives by itself.
    test::ProcessResult run(const QStringList& arguments) const {
        // Qt takes its temporary path from TMPDIR on Unix, so scratch folders that a mode makes
        // there land in temp, where the caller can look for leftovers. The two XDG variables send
        // settings and data to the prepared home instead of the real user's.
        return test::runProcess(test::tavoBinary(), arguments,
                                // A screen big enough for the window checks.
                                {QStringLiteral("QT_QPA_PLATFORM=offscreen:configfile=") +
                                     test::sourcePath(QStringLiteral("tests/workbench/offscreen-screen.json")),
                                 QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"),
                                 QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/data"),
                                 QStringLiteral("TMPDIR=") + temp});
    }
    void previewRunsUntilEndedFromOutside(const QStringList& arguments);

    QString home, temp;
    // Map equality covers added and missing entries as well as changed bytes.
    std::map<QString, QByteArray> before;
};

TEST_F(DiagnosticModesTest, SelfTestsAndBenchmarkAsProcesses) {
    // The recording is made once and kept in a folder of its own. Placed in home or temp, it would
    // upset the checks that those folders are unchanged and empty.
    const QString speech = test::speakToWav(test::makeScratchDir(QStringLiteral("voice")), QStringLiteral("voice.wav"),
                                            QStringLiteral("Please send the quarterly report to the whole team."));
    // Fatal, because an empty path would turn the waveform case below into a test of a bad
    // argument.
    ASSERT_FALSE(speech.isEmpty());
    // This file is not created anywhere, so the case that uses it exercises the failure path: exit
    // code 1, nothing on standard output and an error line that names the file.
    const QString missing = home + QStringLiteral("/missing.wav");
    // The two patterns treat empty differently. An empty out demands that standard output be
    // empty, while an empty err skips the check.
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out; // a pattern for the whole of standard output
        QString err; // a pattern for the whole of standard error ("" : anything)
    };
    // Fixed lines are escaped because out is compiled as a regular expression. Without that, the
    // parentheses or full stops in such a line would act as operators.
    const QString featuresPassed = QRegularExpression::escape(
        "Tavo feature diagnostics passed: checkup, undo/retry, privacy, support, Footprints, selection, learning, "
        "meetings, voice halo, signal meter, and Voice Studio\n");
    // The second row shows that an unknown extra argument does not disturb a mode already
    // selected. The benchmark accepts any time with two decimals, since the figure depends on the
    // machine. In the last row (?s) lets the dot match line breaks, so other output may come
    // before the error line, which must still be the last.
    const Case cases[] = {
        {{"--self-test-features"}, 0, featuresPassed, {}},
        {{"--self-test-features", "--no-such-option"}, 0, featuresPassed, {}},
        {{"--self-test-hud"},
         0,
         QRegularExpression::escape("Tavo listening displays passed: model download, model loading, transcript, "
                                    "voice halo, signal meter, hidden\n"),
         {}},
        {{"--self-test-transient-hud"},
         0,
         QRegularExpression::escape("Tavo paste fallback HUD dismissed after its deadline\n"),
         {}},
        {{"--benchmark-postprocessing"},
         0,
         R"(Average deterministic post-processing: \d+\.\d\d ms \(2,002 context terms\)\n)",
         {}},
        {{"--self-test-waveform-audio", speech},
         0,
         QRegularExpression::escape("Tavo real-voice waveform diagnostic passed\n"),
         {}},
        {{"--self-test-waveform-audio", missing},
         1,
         QString(),
         R"((?s).*Error: TavoError\(message: ".*missing\.wav.*"\)\n)"},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = run(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        // Checked apart from the exit code, which does not describe the mode's own verdict when
        // the process crashed or was stopped for running too long.
        EXPECT_FALSE(result.crashed || result.timedOut) << label;
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.err.toStdString();
        // Anchoring makes the pattern cover the complete output. A stray line before or after the
        // pass line fails, where an unanchored match would find the line and succeed.
        const QRegularExpression out(QRegularExpression::anchoredPattern(c.out));
        EXPECT_TRUE(out.match(QString::fromUtf8(result.out)).hasMatch()) << label << ": " << result.out.toStdString();
        if (!c.err.isEmpty()) {
            const QRegularExpression err(QRegularExpression::anchoredPattern(c.err));
            EXPECT_TRUE(err.match(QString::fromUtf8(result.err)).hasMatch())
                << label << ": " << result.err.toStdString();
        }
        // The user's settings and files are as they were, and no scratch folder is left behind.
        EXPECT_EQ(test::folderSnapshot(home), before) << label;
        // Nothing empties temp between cases, so a folder left by one case also fails the cases
        // after it. The first label reported is the one to look at.
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << label;
    }
}

// Runs a preview, checks it still runs after a while, ends it as a session would and checks
// that it ended cleanly without touching the user's files.
void DiagnosticModesTest::previewRunsUntilEndedFromOutside(const QStringList& arguments) {
    // A fatal assertion below returns while the preview may still be running. Destroying this
    // local QProcess then kills it, so it does not outlive the test.
    QProcess preview;
    // Starts from the inherited environment so that the program keeps what it needs to load and
    // run; the inserts below replace only the named variables. The plain offscreen platform is
    // used here, without the screen file that run passes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("TMPDIR"), temp);
    preview.setProcessEnvironment(environment);
    preview.start(test::tavoBinary(), arguments);
    ASSERT_TRUE(preview.waitForStarted(10000));
    // terminate sends SIGTERM on Unix, whose default action kills the process. Sent before the
    // program has its handler in place, it would be reported as a crash exit, so the test waits
    // for the handler first.
    ASSERT_TRUE(test::waitUntilCatching(preview.processId(), SIGTERM)) << arguments.join(' ').toStdString();
    // Still running after a few of its ticks.
    EXPECT_FALSE(preview.waitForFinished(1500)) << arguments.join(' ').toStdString();
    // Ended as a session ends it: cleanly, with its scratch folders gone.
    preview.terminate();
    // A preview that ignores the request for five seconds is killed, so that the test cannot hang.
    // A kill counts as a crash exit, so the checks below still report the failure.
    if (!preview.waitForFinished(5000)) {
        preview.kill();
        preview.waitForFinished(5000);
    }
    // Looked at before the exit code, which has a meaning only after a normal exit.
    EXPECT_EQ(preview.exitStatus(), QProcess::NormalExit) << arguments.join(' ').toStdString();
    EXPECT_EQ(preview.exitCode(), 0) << arguments.join(' ').toStdString();
    // Compared only once the process has ended, so that anything written during shutdown is
    // included.
    EXPECT_EQ(test::folderSnapshot(home), before) << arguments.join(' ').toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << arguments.join(' ').toStdString();
}

TEST_F(DiagnosticModesTest, OverlayPreviewsRunUntilEndedFromOutside) {
    for (const QStringList& arguments :
         {QStringList{"--preview-waveform"}, QStringList{"--preview-signal-meter"},
          QStringList{"--preview-full-transcript"}, QStringList{"--preview-model-preparation", "loading"}}) {
        // A fatal assertion inside the helper returns from the helper only, so the remaining
        // previews are still tried. Each one that behaves takes at least a second and a half,
        // about six seconds for these four.
        previewRunsUntilEndedFromOutside(arguments);
    }
}

// The seven launches run one after another on the same home and temporary folder, so each starts
// from what the previous one left.
TEST_F(DiagnosticModesTest, PagePreviewsRunUntilEndedFromOutside) {
    for (const char* option : {"--preview-file-transcription", "--preview-file-transcription-empty",
                               "--preview-meeting", "--preview-meeting-speakers"}) {
        previewRunsUntilEndedFromOutside({QString::fromLatin1(option)});
    }
    // The Settings window with no page, a page, and an argument that is no page.
    for (const QStringList& arguments : {QStringList{"--preview-settings"}, QStringList{"--preview-settings", "2"},
                                         QStringList{"--preview-settings", "models"}})
        previewRunsUntilEndedFromOutside(arguments);
}

// Follows the same rules as the personalization page: a sign is accepted, 2x is refused as a whole
// instead of being read as 2, and -1 passes through unchecked. The last number is too large even
// for 64 bits.
TEST(SettingsPreviewPageTest, ThirdArgumentIsADecimalPageOrNothing) {
    const std::pair<QStringList, std::optional<int>> cases[] = {
        {{"tavo", "--preview-settings"}, std::nullopt},
        {{"tavo", "--preview-settings", ""}, std::nullopt},
        {{"tavo", "--preview-settings", "2"}, 2},
        {{"tavo", "--preview-settings", "+3"}, 3},
        {{"tavo", "--preview-settings", "-1"}, -1},
        {{"tavo", "--preview-settings", "2x"}, std::nullopt},
        {{"tavo", "--preview-settings", " 2"}, std::nullopt},
        {{"tavo", "--preview-settings", "99999999999999999999"}, std::nullopt},
    };
    for (const auto& [arguments, page] : cases)
        EXPECT_EQ(previewSettingsPage(arguments), page) << arguments.join(' ').toStdString();
}

// These pages deal with the kind of data that SetUp put in home, such as the history, so the
// snapshot comparison matters most here: showing a page must not rewrite the user's files.
TEST_F(DiagnosticModesTest, LibraryPreviewsRunUntilEndedFromOutside) {
    for (const QStringList& arguments : {QStringList{"--preview-history"}, QStringList{"--preview-dictionary"},
                                         QStringList{"--preview-personalization", "3"}}) {
        previewRunsUntilEndedFromOutside(arguments);
    }
}

} // namespace
} // namespace tavo
