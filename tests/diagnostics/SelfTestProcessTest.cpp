// The feature self-test and the reference-file options as a user or a build machine runs them: the
// built program as a child process, on an X server of the test's own with a 1920 x 1080 screen,
// over scratch home and data folders that must come out as they went in.
#include "support/PrivateXServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace tavo {
namespace {

// The path comes back whether or not the file could be opened, and existing content is replaced
// because WriteOnly truncates.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QString reference(const char* name) {
    return test::sourcePath(QStringLiteral("resources/reference/") + QString::fromLatin1(name));
}

// Each test gets a fresh fixture, so the server, the folders and the snapshot are never shared
// between tests.
class SelfTestProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without a server no
        // child process is started.
        ASSERT_TRUE(server.isRunning()) << "Xvfb could not be started";
        home = test::makeScratchDir(QStringLiteral("home"));
        temp = test::makeScratchDir(QStringLiteral("tmp"));
        runtime = test::makeScratchDir(QStringLiteral("runtime"));
        // The runtime folder is limited to its owner (mode 0700), as the XDG base directory rules
        // demand. Qt complains about a runtime folder with wider permissions, which would add
        // noise to standard error.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A user with settings that would change verdicts and files of their own.
        QDir().mkpath(home + QStringLiteral("/.config/Tavo"));
        QDir().mkpath(home + QStringLiteral("/.local/share/Tavo"));
        // These lines are in the INI form that QSettings reads, where keys without a group of
        // their own belong to General.
        writeFile(home + QStringLiteral("/.config/Tavo"), QStringLiteral("Tavo.conf"),
                  "[General]\nappearanceMode=light\nactivationMode=toggle\nuseContextVocabulary=false\n");
        writeFile(home + QStringLiteral("/.local/share/Tavo"), QStringLiteral("history.json"),
                  R"([{"text": "my own words"}])");
        // The snapshot comes last, after the settings and history are written, so that these files
        // count as part of the state to be preserved.
        before = test::folderSnapshot(home);
    }

    // The environment starts from the server's own, which leads the child to the private display,
    // and then points every user folder at scratch space. The config, data and cache folders all
    // lie below home, the folder the snapshot is taken of.
    test::ProcessResult run(const QStringList& arguments) const {
        QStringList environment = server.environment();
        environment << QStringLiteral("HOME=") + home << QStringLiteral("XDG_CONFIG_HOME=") + home + "/.config"
                    << QStringLiteral("XDG_DATA_HOME=") + home + "/.local/share"
                    << QStringLiteral("XDG_CACHE_HOME=") + home + "/.cache"
                    << QStringLiteral("XDG_RUNTIME_DIR=") + runtime << QStringLiteral("TMPDIR=") + temp;
        return test::runProcess(test::tavoBinary(), arguments, environment, std::chrono::minutes(4));
    }

    // The user's files are as they were and nothing is left in the temporary folder.
    void expectUntouched(const std::string& label) const {
        EXPECT_EQ(test::folderSnapshot(home), before) << label;
        // The listing leaves out only the dot entries, so a leftover subfolder fails this as much
        // as a leftover file.
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << label;
    }

    test::PrivateXServer server;
    QString home, temp, runtime;
    std::map<QString, QByteArray> before;
};

TEST_F(SelfTestProcessTest, FeatureRunPassesEveryCheckOnAFullHdScreen) {
    const test::ProcessResult result = run({QStringLiteral("--self-test-features")});
    // A crash or timeout is checked apart from the exit code, which says nothing useful about a
    // process that did not end by itself.
    EXPECT_FALSE(result.crashed || result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out),
              QStringLiteral("Tavo feature diagnostics passed: checkup, undo/retry, privacy, support, Footprints, "
                             "selection, learning, meetings, voice halo, signal meter, and Voice Studio\n"));
    expectUntouched("--self-test-features");
}

TEST_F(SelfTestProcessTest, ReferenceOptionsPassWithTheDeliveredFilesOnly) {
    // The altered files go into a folder of their own, since home and the temporary folder are
    // compared after each run and must not change.
    const QString scratch = test::makeScratchDir(QStringLiteral("references"));
    QFile passage(reference("full-enrollment-script.txt"));
    ASSERT_TRUE(passage.open(QIODevice::ReadOnly));
    // Trimming first means that the space added below is the only difference from the delivered
    // passage, whatever line ending the file has.
    const QByteArray text = passage.readAll().trimmed();
    const QString trailingSpace = writeFile(scratch, QStringLiteral("space.txt"), text + " \n");
    const QString notAnImage = writeFile(scratch, QStringLiteral("artwork.png"), "not an image");
    // Builds the line the program prints for a failed check: the promise inside the printed form
    // of a TavoError, closed by a line feed.
    const auto failure = [](const char* promise) {
        return QStringLiteral("Error: TavoError(message: \"Feature diagnostic failed: ") + QString::fromUtf8(promise) +
               QStringLiteral("\")\n");
    };
    // The wrong files come in two kinds with different verdicts. A readable picture that is the
    // wrong one fails as "artwork", while a file that cannot be decoded fails as "artwork
    // reference".
    const struct {
        QStringList arguments;
        int exitCode;
        QString out;
        QString errEnd; // the last line of standard error; empty when anything goes
    } cases[] = {
        {{"--self-test-splash-artwork", reference("SplashArtwork.png")},
         0,
         "Tavo splash artwork diagnostic passed\n",
         {}},
        {{"--self-test-voice-studio-hero", reference("VoiceStudioHero.png")},
         0,
         "Tavo Voice Studio hero diagnostic passed\n",
         {}},
        {{"--self-test-voice-enrollment", reference("full-enrollment-script.txt")},
         0,
         "Tavo voice enrollment diagnostic passed\n",
         {}},
        {{"--self-test-splash-artwork", reference("VoiceStudioHero.png")}, 1, {}, failure("splash artwork")},
        {{"--self-test-voice-studio-hero", reference("SplashArtwork.png")},
         1,
         {},
         failure("voice studio hero artwork")},
        {{"--self-test-voice-enrollment", trailingSpace}, 1, {}, failure("full voice enrollment script")},
        {{"--self-test-splash-artwork", notAnImage}, 1, {}, failure("splash artwork reference")},
        {{"--self-test-voice-studio-hero", notAnImage}, 1, {}, failure("voice studio hero reference")},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.join(' ').toStdString();
        const test::ProcessResult result = run(c.arguments);
        EXPECT_FALSE(result.crashed || result.timedOut) << label;
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.err.toStdString();
        // Standard output is compared in full for failures too: their expected text is a null
        // QString, which equals an empty one, so a failed run must print nothing there.
        EXPECT_EQ(QString::fromUtf8(result.out), c.out) << label;
        if (!c.errEnd.isEmpty()) {
            // Only the end is compared, because other messages may come before the verdict on
            // standard error.
            EXPECT_TRUE(QString::fromUtf8(result.err).endsWith(c.errEnd)) << label << ": " << result.err.toStdString();
        }
        // All cases share one home and one snapshot, so checking after each run ties a change to
        // the option that first made it.
        expectUntouched(label);
    }
}

} // namespace
} // namespace tavo
