/*
 * Tests what happens as the program starts: which command the arguments select, which folder
 * supplies the Metal shader, what the menu bar holds, and how a normal start ends. All but the
 * last group call the code inside the test process; the last runs the real binary and signals it.
 * The menu tests share process-wide menu state, so each one clears the Settings target before it
 * ends.
 */
#include "app/ApplicationMenu.h"
#include "app/CommandLine.h"
#include "app/MetalResources.h"
#include "support/SignalCatching.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>

using namespace tavo;

namespace {

// Puts a program path at index 0, as in a real argument list, so the minimum counts in the command
// table include it: argv({"--transcribe-file", "talk.wav"}) has three entries and meets a minimum
// of 3.
QStringList argv(std::initializer_list<const char*> items) {
    QStringList list{QStringLiteral("/usr/bin/tavo")};
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

TEST(CommandDispatchTest, OnlyTheFirstArgumentAndTheMinimumCountDecide) {
    // Each handler returns its own number, so the result tells which row was picked. The two
    // --transcribe-file rows differ only in their minimum, and the stricter one stands first: with
    // a file the result is 31, without one it is 32.
    const std::vector<CommandRow> table = {
        {{QStringLiteral("--analyze-voice-consistency")}, 5, CommandKind::task, [](const QStringList&) { return 1; }},
        {{QStringLiteral("--preview-dictation"), QStringLiteral("--preview-dictation-listening")},
         2,
         CommandKind::preview,
         [](const QStringList&) { return 3; }},
        {{QStringLiteral("--self-test-features")}, 2, CommandKind::selfTest, [](const QStringList&) { return 19; }},
        {{QStringLiteral("--transcribe-file")}, 3, CommandKind::inlineTool, [](const QStringList&) { return 31; }},
        {{QStringLiteral("--transcribe-file")}, 2, CommandKind::tool, [](const QStringList&) { return 32; }},
    };
    struct Case {
        QStringList arguments;
        int expected; // -1: normal start
    };
    // The last two cases sit on either side of a minimum of 5: "a.wav" and "1" make four entries
    // with the program path and option, so nothing matches; adding "2" makes five and gives 1.
    const Case cases[] = {
        {argv({}), -1},
        {argv({"--unknown"}), -1},
        {argv({"--self-test-features"}), 19},
        {argv({"--other", "--self-test-features"}), -1},
        {argv({"--SELF-TEST-FEATURES"}), -1},
        {argv({"--preview-dictation-listening"}), 3},
        {argv({"--preview-dictation"}), 3},
        {argv({"--transcribe-file", "talk.wav"}), 31},
        // Too few arguments skips the row as if it did not match; a later row may still match.
        {argv({"--transcribe-file"}), 32},
        {argv({"--analyze-voice-consistency", "a.wav", "1"}), -1},
        {argv({"--analyze-voice-consistency", "a.wav", "1", "2"}), 1},
    };
    for (const Case& c : cases) {
        // No match is a null row, not an error. No handler returns -1, so that value can stand for
        // a normal start.
        const CommandRow* row = matchCommand(c.arguments, table);
        const int got = row ? row->handler(c.arguments) : -1;
        EXPECT_EQ(got, c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

class MetalResourcesTest : public ::testing::Test {
protected:
    // Leaves an empty shader file, creating missing parent folders, so the search is tested on the
    // file's presence and not its content. A failed assertion here returns from this helper only;
    // the calling test goes on.
    static void touchShader(const QString& folder) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/ggml-metal.metal"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(MetalResourcesTest, SearchOrder) {
    const QString resources = test::makeScratchDir(QStringLiteral("resources"));
    const QString exe = test::makeScratchDir(QStringLiteral("exe"));
    EXPECT_FALSE(MetalResources::findShaderFolder(resources, exe).has_value());

    // Shaders are added from the lowest priority to the highest and none is removed. Each later
    // expectation therefore shows that the new place wins over those that still match.
    touchShader(exe + QStringLiteral("/engine.bundle"));
    EXPECT_EQ(MetalResources::findShaderFolder(resources, exe), exe + QStringLiteral("/engine.bundle"));
    touchShader(resources + QStringLiteral("/x.bundle"));
    EXPECT_EQ(MetalResources::findShaderFolder(resources, exe), resources + QStringLiteral("/x.bundle"));
    touchShader(resources);
    EXPECT_EQ(MetalResources::findShaderFolder(resources, exe), resources);
    // A folder that is not a ".bundle" is not searched.
    const QString other = test::makeScratchDir(QStringLiteral("other"));
    touchShader(other + QStringLiteral("/plain"));
    EXPECT_FALSE(MetalResources::findShaderFolder(other, QString()).has_value());
    EXPECT_TRUE(MetalResources::bundleSubdirectories(other + QStringLiteral("/missing")).isEmpty());
}

TEST_F(MetalResourcesTest, AnExistingValueIsKeptEvenWhenEmpty) {
    ::setenv(MetalResources::environmentVariable, "", 1);
    MetalResources::configure();
    // getenv gives null for an unset variable and "" for one set to nothing, and this comparison
    // tells the two apart.
    EXPECT_STREQ(std::getenv(MetalResources::environmentVariable), "");
    ::unsetenv(MetalResources::environmentVariable);
}

TEST(ApplicationMenuTest, MenusAndSettingsTarget) {
    ApplicationMenu::install();
    QMenuBar* bar = ApplicationMenu::mainMenu();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    // Flattens each menu into one string, with "-" for a separator, so a single comparison covers
    // titles, items and their order.
    for (QAction* top : bar->actions()) {
        QStringList items;
        for (QAction* item : top->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        titles << top->text() + QStringLiteral(": ") + items.join(QLatin1Char('|'));
    }
    EXPECT_EQ(
        titles,
        (QStringList{
            QStringLiteral("Tavo: About Tavo|-|Settings…|-|Services|-|Hide Tavo|Hide Others|Show All|-|Quit Tavo"),
            QStringLiteral("Edit: Undo|Redo|-|Cut|Copy|Paste|Select All"),
            QStringLiteral("Window: Minimize|Zoom|-|Bring All to Front"),
        }));

    QAction* settings = nullptr;
    for (QAction* item : bar->actions().first()->menu()->actions())
        if (item->text() == QStringLiteral("Settings…")) settings = item;
    ASSERT_NE(settings, nullptr);
    // Holds only while no target is set, which is why the tests here reset it to null.
    EXPECT_FALSE(settings->isEnabled());
    QObject target;
    ApplicationMenu::setSettingsTarget(&target);
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    ApplicationMenu::setSettingsTarget(nullptr);
}

// A normal start names the Settings target before it builds the menu (the menu waits until the
// tray icon is up): the menu built then opens Settings.
TEST(ApplicationMenuTest, ASettingsTargetNamedBeforeTheMenuIsBuiltIsTheMenus) {
    QObject target;
    ApplicationMenu::setSettingsTarget(&target);
    // Declared after the target, so it runs before the target is destroyed, even when an assertion
    // leaves the test early.
    const auto restore = qScopeGuard([] { ApplicationMenu::setSettingsTarget(nullptr); });
    ApplicationMenu::install();
    QAction* settings = nullptr;
    for (QAction* item : ApplicationMenu::mainMenu()->actions().first()->menu()->actions())
        if (item->text() == QStringLiteral("Settings…")) settings = item;
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isEnabled());
}

TEST(NormalStartTest, StaysUpAndExitsZeroOnSigterm) {
    QProcess tavo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavo.setProcessEnvironment(env);
    // An option that no command claims leads to a normal start.
    tavo.start(test::tavoBinary(), {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(tavo.waitForStarted(10000));
    // Until the program has its handler in place, SIGTERM would kill it by default and the exit
    // status below would not be normal.
    ASSERT_TRUE(test::waitUntilCatching(tavo.processId(), SIGTERM));
    // Running out of time is the success here: the program must still be up after 1.5 seconds.
    EXPECT_FALSE(tavo.waitForFinished(1500)) << tavo.readAllStandardError().constData();
    // A process that ended has no id, and kill(0) would end this test's whole process group (the
    // test runner with it).
    if (tavo.state() == QProcess::Running) ::kill(static_cast<pid_t>(tavo.processId()), SIGTERM);
    ASSERT_TRUE(tavo.waitForFinished(10000));
    // The exit code means something only after a normal exit, so the status is checked as well.
    EXPECT_EQ(tavo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavo.exitCode(), 0);
}

} // namespace
