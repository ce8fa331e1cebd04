#include "core/ProcessorLoad.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <chrono>
#include <thread>

using namespace tavo;

namespace {

// Writes kernel-style counters: four processors, this process's user and system ticks.
void writeCounters(const QString& folder, unsigned long user, unsigned long idle, unsigned long steal,
                   unsigned long ownUser, unsigned long ownSystem) {
    QFile machine(folder + QStringLiteral("/stat"));
    machine.open(QIODevice::WriteOnly | QIODevice::Truncate);
    machine.write(QStringLiteral("cpu  %1 0 0 %2 0 0 0 %3 0 0\ncpu0 1 0 0 1 0 0 0 0 0 0\ncpu1 1 0 0 1 0 0 0 0 0 0\n"
                                 "cpu2 1 0 0 1 0 0 0 0 0 0\ncpu3 1 0 0 1 0 0 0 0 0 0\nintr 1 2 3\n")
                      .arg(user)
                      .arg(idle)
                      .arg(steal)
                      .toUtf8());
    QFile self(folder + QStringLiteral("/self"));
    self.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The command name may hold spaces and parentheses.
    self.write(QStringLiteral("42 (tavo (x) y) S 1 1 1 0 -1 0 0 0 0 0 %1 %2 0 0 20 0 9 0 1 1 1\n")
                   .arg(ownUser)
                   .arg(ownSystem)
                   .toUtf8());
}

} // namespace

TEST(ProcessorLoadTest, CountsOtherProgramsWorkInCores) {
    const QString folder = test::makeScratchDir(QStringLiteral("load"));
    ProcessorLoad::Sources sources{(folder + QStringLiteral("/stat")).toStdString(),
                                   (folder + QStringLiteral("/self")).toStdString(), std::chrono::milliseconds(0)};
    writeCounters(folder, 1000, 1000, 0, 100, 0);
    ProcessorLoad load(sources);
    struct Case {
        unsigned long user, idle, steal, ownUser, ownSystem;
        double others;
    };
    // Each row follows the one before: 400 ticks are one second of four processors.
    const Case cases[] = {
        {1200, 1200, 0, 300, 0, 0.0},    // all the busy time was ours
        {1400, 1300, 0, 350, 0, 2.0},    // 200 busy, 50 of them ours: 150 of 300 ticks, half of four
        {1400, 1500, 200, 350, 0, 2.0},  // time another machine took counts as busy
        {1500, 1800, 200, 500, 50, 0.0}, // counters that disagree never go negative
    };
    for (const Case& c : cases) {
        writeCounters(folder, c.user, c.idle, c.steal, c.ownUser, c.ownSystem);
        EXPECT_NEAR(load.otherBusyCores(), c.others, 1e-9) << c.user;
    }
    // Unreadable counters leave the last figure; readings resume from the next good one.
    QFile::remove(folder + QStringLiteral("/stat"));
    EXPECT_NEAR(load.otherBusyCores(), 0.0, 1e-9);
    writeCounters(folder, 1500, 2000, 200, 350, 50);
    load.otherBusyCores();
    writeCounters(folder, 1700, 2200, 200, 350, 50);
    EXPECT_NEAR(load.otherBusyCores(), 2.0, 1e-9);
}

TEST(ProcessorLoadTest, ReadingsCloserThanTheSpanRepeatTheFigure) {
    const QString folder = test::makeScratchDir(QStringLiteral("load"));
    writeCounters(folder, 1000, 1000, 0, 0, 0);
    ProcessorLoad load({(folder + QStringLiteral("/stat")).toStdString(),
                        (folder + QStringLiteral("/self")).toStdString(), std::chrono::hours(1)});
    writeCounters(folder, 1400, 1000, 0, 0, 0);
    EXPECT_EQ(load.otherBusyCores(), 0.0);
}

TEST(ProcessorLoadTest, SeesABusyProgramButNotItsOwnThreads) {
    ProcessorLoad load;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    load.otherBusyCores();
    QProcess busy;
    busy.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    ASSERT_TRUE(busy.waitForStarted());
    // A program that never rests keeps a core busy, however busy the rest of the machine is; a
    // machine busy elsewhere may take a while to give it its share.
    EXPECT_TRUE(test::waitUntil([&] { return load.otherBusyCores() > 0.5; }, std::chrono::seconds(20)));
    busy.kill();
    busy.waitForFinished();
}
