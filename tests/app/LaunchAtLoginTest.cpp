/*
 * Tests switching the start at login on and off through a real desktop entry file, and the text
 * rules of that entry. The fixture points XDG_CONFIG_HOME at a scratch folder, so the static
 * controller calls resolve to a file that a test can read, replace or block. Tests set up a state
 * by writing bytes there, then check both the reported status and what is left on disk. The switch
 * test goes through a Changes object and waits for its answers. The AutostartEntry tests at the
 * end touch no files.
 */
#include "app/AutostartEntry.h"
#include "app/LaunchAtLoginController.h"
#include "core/TavoError.h"
#include "support/DiskSyncs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <vector>

using namespace tavo;
using Status = LaunchAtLoginController::Status;

namespace {

class LaunchAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the setenv below replaces it, as the old value could not be recovered
        // afterwards.
        saved_ = qgetenv("XDG_CONFIG_HOME");
        config_ = test::makeScratchDir(QStringLiteral("config"));
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config_).constData(), 1);
    }
    void TearDown() override { ::setenv("XDG_CONFIG_HOME", saved_.constData(), 1); }

    QString entryPath() const { return config_ + QStringLiteral("/autostart/tavo.desktop"); }
    // Makes the autostart folder first, because a fresh scratch folder has none and the open would
    // fail. WriteOnly truncates, so a second call replaces the earlier entry whole, and the file
    // is closed on return, before the controller looks at it.
    void writeEntry(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(entryPath()).absolutePath());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray saved_;
    QString config_;
};

TEST_F(LaunchAtLoginTest, WrittenReadBackAndRemoved) {
    EXPECT_EQ(LaunchAtLoginController::autostartFilePath(), entryPath());
    EXPECT_EQ(LaunchAtLoginController::status(), Status::notRegistered);

    LaunchAtLoginController::setEnabled(true);
    EXPECT_EQ(LaunchAtLoginController::status(), Status::enabled);
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n"));
    // The newlines on both sides make this match a whole line: the path has to be quoted and
    // nothing may follow it.
    EXPECT_TRUE(written.contains("\nExec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n"));
    EXPECT_TRUE(written.contains("\nType=Application\n"));

    LaunchAtLoginController::setEnabled(false);
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(LaunchAtLoginController::status(), Status::notRegistered);
    // Switching off with no entry present is a success, not an error.
    EXPECT_NO_THROW(LaunchAtLoginController::setEnabled(false));
}

TEST_F(LaunchAtLoginTest, NothingChangesWhenTheStatusAlreadyMatches) {
    // Enabled by hand with another command: enabling again leaves the user's entry alone.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=Tavo\nExec=tavo --quiet\n";
    writeEntry(own);
    LaunchAtLoginController::setEnabled(true);
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing all bytes catches a rewrite that would still report enabled, such as one that
    // drops --quiet.
    EXPECT_EQ(file.readAll(), own);

    // Turned off in the session's settings: disabling does not touch it, enabling turns it on.
    writeEntry("[Desktop Entry]\nType=Application\nName=Tavo\nExec=tavo\nHidden=true\n");
    // The entry exists but carries Hidden=true, which is reported apart from notRegistered, where
    // there is no file.
    EXPECT_EQ(LaunchAtLoginController::status(), Status::disabled);
    LaunchAtLoginController::setEnabled(false);
    EXPECT_TRUE(QFile::exists(entryPath()));
    LaunchAtLoginController::setEnabled(true);
    EXPECT_EQ(LaunchAtLoginController::status(), Status::enabled);
}

TEST_F(LaunchAtLoginTest, AnUnwritableFolderIsAnError) {
    // A file where the autostart folder should be.
    QFile blocker(config_ + QStringLiteral("/autostart"));
    // Opening for writing creates an empty file under the folder's name, so the folder cannot be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        LaunchAtLoginController::setEnabled(true);
        FAIL() << "no error";
    } catch (const TavoError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("autostart"))) << error.message().toStdString();
    }
    EXPECT_EQ(LaunchAtLoginController::status(), Status::notRegistered);
}

// The switch on the Settings page: the entry is written and synced off the window's thread, the
// changes land in the order the user made them, and a failure comes back with its reason.
TEST_F(LaunchAtLoginTest, TheSwitchIsWrittenOffTheWindowsThreadInTheOrderAsked) {
    test::forgetDiskSyncs();
    // An empty optional means success, a filled one holds the reason. The callbacks capture this
    // vector by reference, so it is declared outside the block to outlive the Changes object.
    std::vector<std::optional<QString>> answers;
    {
        LaunchAtLoginController::Changes changes;
        for (const bool on : {true, false, true})
            changes.setEnabled(on, [&](const std::optional<QString>& failure) { answers.push_back(failure); });
        ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 3; }));
    }
    // Three value-initialized optionals are all empty, so this checks that each of the three
    // changes succeeded.
    EXPECT_EQ(answers, std::vector<std::optional<QString>>(3));
    EXPECT_EQ(LaunchAtLoginController::status(), Status::enabled);
    int entrySyncs = 0;
    for (const auto& [path, onMainThread] : test::diskSyncs()) {
        // Other recorded syncs are skipped. The name is matched with contains, so a file whose
        // name merely includes tavo.desktop counts too.
        if (!QFileInfo(path).fileName().contains(QStringLiteral("tavo.desktop"))) continue;
        ++entrySyncs;
        EXPECT_FALSE(onMainThread) << path.toStdString();
    }
    // On, off, on writes the entry twice. The removal in between adds no sync of the entry, and
    // merging the three changes into one would give fewer than two.
    EXPECT_EQ(entrySyncs, 2);

    // A file where the autostart folder should be.
    ASSERT_TRUE(QFile::remove(entryPath()));
    // The folder has to go before a plain file can take its name.
    ASSERT_TRUE(QDir(config_ + QStringLiteral("/autostart")).removeRecursively());
    QFile blocker(config_ + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answers.clear();
    LaunchAtLoginController::Changes changes;
    changes.setEnabled(true, [&](const std::optional<QString>& failure) { answers.push_back(failure); });
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 1; }));
    ASSERT_TRUE(answers.front().has_value());
    EXPECT_TRUE(answers.front()->contains(QStringLiteral("autostart"))) << answers.front()->toStdString();
}

TEST(AutostartEntryTest, StatesTheSessionWouldSee) {
    struct Case {
        const char* contents;
        AutostartEntry::State state;
    };
    using S = AutostartEntry::State;
    // Keys count only inside the [Desktop Entry] group: Hidden=true under a later group leaves the
    // entry active, and keys with no group header at all make it invalid. Comments and blank lines
    // may come before the header.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=tavo\n", S::active},
        {"# comment\n\n[Desktop Entry]\nExec=tavo\nHidden=false\n", S::active},
        {"[Desktop Entry]\nExec=tavo\nHidden=true\n", S::disabled},
        {"[Desktop Entry]\nExec=tavo\nX-GNOME-Autostart-enabled=false\n", S::disabled},
        {"[Desktop Entry]\nExec=tavo\n[Desktop Action x]\nHidden=true\n", S::active},
        {"", S::invalid},
        {"Exec=tavo\nHidden=true\n", S::invalid},
        {"\x89PNG\r\n\x1a\n", S::invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::state(QByteArray(c.contents)), c.state) << c.contents;
}

TEST(AutostartEntryTest, ExecArgumentQuotesEverythingSpecial) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two layers of escaping add up. A dollar sign gets one backslash for the quoted argument, and
    // the entry's string escaping doubles it to two. A single backslash becomes two, then four. A
    // percent sign is doubled because it starts a field code in Exec, while spaces and semicolons
    // need only the quotes.
    const Case cases[] = {
        {"/usr/bin/tavo", R"("/usr/bin/tavo")"},
        {"/home/ann/My Apps/tavo", R"("/home/ann/My Apps/tavo")"},
        {"/opt/$HOME/`id`/tavo", R"("/opt/\\$HOME/\\`id\\`/tavo")"},
        {"/opt/a\"b/tavo", R"("/opt/a\\"b/tavo")"},
        {"/opt/back\\slash/tavo", R"("/opt/back\\\\slash/tavo")"},
        {"/opt/100%/tavo", R"("/opt/100%%/tavo")"},
        {"/opt/a;rm -rf ~/tavo", R"("/opt/a;rm -rf ~/tavo")"},
        {"/opt/line\nbreak/tavo", R"("/opt/line\nbreak/tavo")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
    // Whatever the path, the entry stays one Exec line in one group.
    const QByteArray entry = AutostartEntry::contents(QStringLiteral("/opt/x\n[Other]\nExec=evil"));
    // The path carries its own line breaks, a group header and an Exec line. The real header
    // stands at the very start with no newline before it, so the expected count of group headers
    // after a newline is zero.
    EXPECT_EQ(entry.count("\nExec="), 1);
    EXPECT_EQ(entry.count("\n["), 0);
}

} // namespace
