// What the Checkup costs while it listens to a silent microphone: Tavo's CPU time and wake-ups,
// and the sound server's CPU time, over ten seconds.
#include "BenchTool.h"
#include "core/Settings.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "workbench/TavoCheckupWindowController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace tavo;

constexpr const char* usage =
    R"(The Checkup shown with a silent microphone: the share of one core Tavo's process uses, its
context switches (wake-ups) a second, and the share of a core the sound server uses, over ten
seconds. Once as the Checkup listens (blocks of 100 ms) and once with the recorder's 20 ms
blocks, for comparison. Goal: Tavo under 0.5 % of a core.
Run it like the tests (their virtual microphone is silent):
  dbus-run-session -- scripts/with-test-services.sh build/bench/startup/bench_checkup_idle
)";

// Length of the measured window; the printed rates divide by this figure, not by a measured time.
constexpr int seconds = 10;

// Waits with the event loop running instead of sleeping, so the window's timers, painting and
// queued calls go on and their cost falls into the measurement.
void turnEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Running totals since the process started; only the difference between two of them says anything
// about a window.
struct Usage {
    double cpuSeconds = 0;
    long switches = 0;
};

// Adds voluntary switches (a thread waits) and involuntary ones (a thread is preempted), so a busy
// machine can raise the wake-up figure too.
Usage ownUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw + usage.ru_nivcsw};
}

// The CPU seconds of the test's sound server so far; negative when unknown.
double serverCpuSeconds() {
    const QByteArray pid = qgetenv("TAVO_TEST_PULSE_PID");
    if (pid.isEmpty()) return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The process name in parentheses may itself hold spaces or parentheses, so the split starts
    // two characters after the last one; fields[0] is then field 3 of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    // utime and stime, fields 14 and 15 of the line (11 and 12 after the name).
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Makes a new controller and recorder for each call, and both live only inside it, so the two runs
// share neither.
void measure(const char* what, const std::function<std::unique_ptr<AudioCapture>()>& makeCapture) {
    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(makeCapture()),
                                        &VoiceLevelMeter::normalizedLevel);
    checkup.window()->show();
    checkup.startInputMonitor();
    turnEventLoop(2000); // the stream settles
    const Usage before = ownUsage();
    const double serverBefore = serverCpuSeconds();
    turnEventLoop(seconds * 1000);
    // Read before the monitor stops, so that stopping it is not counted.
    const Usage after = ownUsage();
    const double serverAfter = serverCpuSeconds();
    checkup.stopInputMonitor();
    // The goal of 0.5 % is 0.05 s of CPU time in ten seconds.
    const double share = (after.cpuSeconds - before.cpuSeconds) / seconds * 100;
    std::printf("  %-22s tavo %5.2f %% of a core, %5.1f wake-ups/s", what, share,
                double(after.switches - before.switches) / seconds);
    // Left out when either reading was -1, as a difference with it would mean nothing.
    if (serverBefore >= 0 && serverAfter >= 0)
        std::printf("; sound server %5.2f %% of a core", (serverAfter - serverBefore) / seconds * 100);
    std::printf("%s\n", share < 0.5 ? "" : "  (goal < 0.5 %)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    // Has to come before QApplication, which aborts the process when it cannot reach a display.
    if (!tavo::bench::hasDisplay("bench_checkup_idle")) return 2;
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    // Set before the first controller exists, so the runs use a settings file in the scratch
    // directory.
    UserDefaults::useFile(scratch.filePath(QStringLiteral("Tavo.conf")));
    std::printf("The Checkup listening to a silent microphone, %d s each\n", seconds);
    measure("Checkup (meter blocks)", &SoundServer::makeMeterCapture);
    measure("20 ms blocks", [] { return SoundServer::makeCapture(); });
    return 0;
}
