// Start to tray icon: how long from starting a program until its icon docks in the system tray,
// for Tavo and for the smallest Qt tray application, in turns, in the same run.
#include "BenchTool.h"
#include "TrayStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr const char* usage =
    R"(Start to tray icon: the time from starting a program until its icon docks in the system tray
(a stand-in tray on the test X server), for Tavo started as a desktop starts it and for the
smallest Qt 6 tray application, ten turns each, alternating. Also how many shared libraries each
has mapped once its icon is in the tray.
Goals: Tavo <= 200 ms, and <= 2x the bare Qt tray application.
  bench_startup [turns] [tavo]   (default: ten turns, the tavo of this build)
Run it like the tests:
  dbus-run-session -- scripts/with-test-services.sh build/bench/startup/bench_startup
)";

// One start of a program; ms stays -1 when no icon docked in time.
struct Turn {
    double ms = -1;
    int libraries = 0;
};

// Counts distinct files, since a library has one line in maps for each of its mapped segments. The
// process must still be running, as its /proc entry goes away with it; an unreadable file gives 0.
int sharedLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return 0;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf('/');
        // Anonymous memory and entries such as [heap] have no path.
        if (at < 0) continue;
        const QByteArray path = line.mid(at);
        // Looks for ".so" anywhere in the path, because versioned names such as libfoo.so.6 do not
        // end in it.
        if (path.contains(".so")) files.insert(path);
    }
    return int(files.size());
}

Turn startUntilDocked(TrayStandIn& tray, const QString& program, const QProcessEnvironment& environment) {
    const std::size_t before = tray.dockedIcons().size();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the process, so the cost of creating it belongs to the figure.
    clock.start();
    process.start(program, {});
    Turn turn;
    if (!process.waitForStarted(10000)) return turn;
    while (clock.elapsed() < 30000 && process.state() == QProcess::Running) {
        if (tray.dockedIcons().size() > before) {
            turn.ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        // The polling step bounds the error this loop adds to about 0.2 ms, little against a goal
        // of 200 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Counted after the time is taken but before the program is told to quit, while its maps can
    // still be read.
    if (turn.ms >= 0) turn.libraries = sharedLibraries(process.processId());
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // SIGTERM gets ten seconds to work before the process is killed.
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(5000);
    return turn;
}

// Summary of one program's turns; a median of -1 means that none of them docked, which main checks
// for.
struct Figures {
    double median = -1, lowest = -1, highest = -1;
    int libraries = 0;
};

// Takes the turns by value because it drops the failed ones and sorts the rest.
Figures summarise(std::vector<Turn> turns) {
    std::erase_if(turns, [](const Turn& t) { return t.ms < 0; });
    Figures figures;
    if (turns.empty()) return figures;
    std::sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.ms < b.ms; });
    figures.lowest = turns.front().ms;
    figures.highest = turns.back().ms;
    const std::size_t n = turns.size();
    // Ten turns give the mean of the fifth and sixth, three turns give the second.
    figures.median = n % 2 ? turns[n / 2].ms : (turns[n / 2 - 1].ms + turns[n / 2].ms) / 2;
    // The count comes from the fastest turn, as the list is sorted by time.
    figures.libraries = turns.front().libraries;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    if (!tavo::bench::hasDisplay("bench_startup")) return 2;
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max turns that into one turn.
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TrayStandIn tray;
    if (!tray.isRunning()) {
        std::fprintf(stderr, "Could not run a system tray on this display (another tray owns it?).\n");
        return 2;
    }

    // A home of its own for the started programs, so the user's settings and models do not
    // influence the times; it is removed when main returns.
    QTemporaryDir home;
    for (const char* folder : {"config/Tavo", "data/Tavo/models", "runtime"})
        QDir(home.path()).mkpath(QLatin1String(folder));
    // The XDG rules want a runtime directory that only its owner can access, and Qt warns about
    // wider permissions.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Begins with the caller's environment, so the display and the session bus still reach the
    // programs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    // Offline and without the news of a first start, as a user's second day.
    environment.insert(QStringLiteral("HF_ENDPOINT"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("TAVO_SUPPRESS_WHATS_NEW"), QStringLiteral("1"));

    const QString tavo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVO_BINARY_PATH);
    const QString bare = QStringLiteral(TAVO_BARE_TRAY_PATH);
    // One start of each first, so both find their files in the page cache.
    startUntilDocked(tray, tavo, environment);
    startUntilDocked(tray, bare, environment);
    std::vector<Turn> tavoTurns, bareTurns;
    for (int i = 0; i < turns; ++i) {
        tavoTurns.push_back(startUntilDocked(tray, tavo, environment));
        bareTurns.push_back(startUntilDocked(tray, bare, environment));
    }
    const Figures t = summarise(tavoTurns);
    const Figures b = summarise(bareTurns);
    std::printf("Start to tray icon, %d turns each (median, lowest-highest)\n", turns);
    std::printf("  %-26s %7.1f ms  (%.1f-%.1f)  %3d shared libraries\n", "tavo", t.median, t.lowest, t.highest,
                t.libraries);
    std::printf("  %-26s %7.1f ms  (%.1f-%.1f)  %3d shared libraries\n", "bare Qt tray application", b.median, b.lowest,
                b.highest, b.libraries);
    // Checked before the ratio, since two medians of -1 would give a ratio of 1 and look like a
    // good result.
    if (t.median < 0 || b.median < 0) {
        std::printf("  (an icon never docked)\n");
        return 1;
    }
    const double ratio = t.median / b.median;
    std::printf("  tavo <= 200 ms: %s; tavo / bare = %.2f (goal <= 2): %s\n", t.median <= 200 ? "yes" : "OVER", ratio,
                ratio <= 2 ? "yes" : "OVER");
    // A missed goal is only printed and does not change the exit code.
    return 0;
}
