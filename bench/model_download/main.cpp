// A model download as the Models page makes it, beside curl and sha256sum fetching and hashing
// the same file from the same local server: how long the GUI thread goes without answering,
// what the download costs in processor time, and how soon a quit at any moment ends the process.
#include "speech/ModelDownload.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "BenchTool.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {
// Told (with a byte) when the download starts to sync its finished part, so a quit can come
// right then; -1 where nobody listens.
int syncNotice = -1;
} // namespace

// Every fsync of Tavo's code in this program comes here first.
extern "C" int fsync(int descriptor) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (syncNotice >= 0 && length > 5 && std::strncmp(target + length - 5, ".part", 5) == 0) {
        // Nobody listens any more once the quit came before the sync.
        const char byte = 1;
        [[maybe_unused]] const ssize_t told = ::write(syncNotice, &byte, 1);
    }
    return real(descriptor);
}

namespace {

constexpr const char* usage =
    R"(A model download from a local server (the model hub's stand-in, serving with sendfile from
another process), beside curl and sha256sum on the same file from the same server:
  - the longest time the GUI thread goes without turning its event loop during the download,
    with a progress bar and a label showing each report (goal: 50 ms or less);
  - the processor time of the download (every thread of the process) against curl's and
    sha256sum's together (goal: at most twice theirs);
  - how long the process takes to end after a quit at 10, 50 and 90 % of the transfer and while
    the finished part is synced (goal: a second or less).
Beside them: the longest gap of the same probe in 3 s with nothing running, the machine's own
noise (a loaded machine delays the GUI thread whatever it does).
The file is made in the temporary folder ($TMPDIR or /tmp) and removed afterwards.
  bench_model_download [megabytes]   (default: 1600)
)";

double seconds(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

double processorSeconds(const rusage& usage) { return seconds(usage.ru_utime) + seconds(usage.ru_stime); }

double processorSecondsNow() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return processorSeconds(usage);
}

std::int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Bytes no compression or pattern makes special, written fast.
bool makeFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<std::uint64_t> block(4 * 1024 * 1024 / 8);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    bool ok = true;
    for (std::int64_t left = size; left > 0 && ok;) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t(block.size() * 8)));
        ok = ::write(fd, block.data(), count) == ssize_t(count);
        left -= std::int64_t(count);
    }
    return ::close(fd) == 0 && ok;
}

// The local server: answers every GET with the whole file, one connection after the other,
// until it is killed. Runs in a process of its own, so its work is not counted as Tavo's.
pid_t startServer(const std::string& file, std::int64_t size, int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(listener);
        return pid;
    }
    ::signal(SIGPIPE, SIG_IGN);
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0) break;
            request.append(buffer, std::size_t(count));
        }
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
            "\r\nConnection: close\r\n\r\n";
        if (::write(connection, head.data(), head.size()) == ssize_t(head.size())) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            off_t offset = 0;
            while (fd >= 0 && offset < size) {
                if (::sendfile(connection, fd, &offset, std::size_t(size - offset)) <= 0) break;
            }
            if (fd >= 0) ::close(fd);
        }
        ::shutdown(connection, SHUT_WR);
        while (::read(connection, buffer, sizeof buffer) > 0) {
        }
        ::close(connection);
    }
}

struct Run {
    bool ok = false;
    double wallSeconds = 0;
    double processorSeconds = 0;
};

// Runs a command with its standard output in `output` (or nowhere).
Run runCommand(std::vector<std::string> arguments, const std::string& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::int64_t start = monotonicNs();
    pid_t pid = 0;
    Run run;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.processorSeconds = processorSeconds(usage);
        }
    }
    run.wallSeconds = double(monotonicNs() - start) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

struct Setting {
    QUrl url;
    QString destination;
    std::int64_t size = 0;
    QString sha256;
};

struct Measured {
    bool ok = false;
    QString error;
    double wallSeconds = 0;
    double processorSeconds = 0;
    double longestBlockMs = 0;
    double longestBlockAt = 0;    // seconds after the download started
    double longestBlockRanMs = 0; // of which the GUI thread ran
    int blocksOver20Ms = 0;
    double idleBlockMs = 0; // the longest gap while nothing ran
    int reports = 0;
};

// A timer ticking every millisecond on the GUI thread: the longest gap between two ticks is the
// longest time the thread did not answer.
class Probe {
public:
    Probe() {
        clock_.start();
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
        ticker_.start();
    }
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        timespec ran{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran);
        const std::int64_t running = std::int64_t(ran.tv_sec) * 1000000000 + ran.tv_nsec;
        if (now - last_ > 20000000) ++over20Ms_;
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestAt_ = last_;
            longestRan_ = last_ > 0 ? running - lastRunning_ : 0;
        }
        last_ = now;
        lastRunning_ = running;
    }
    double longestMs() const { return double(longest_) / 1e6; }
    double longestAtSeconds() const { return double(longestAt_) / 1e9; }
    int over20Ms() const { return over20Ms_; }
    // How long the GUI thread itself ran during the longest gap: the rest it waited, for the
    // processor (a loaded machine) or for something else.
    double longestRanMs() const { return double(longestRan_) / 1e6; }

private:
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 longestAt_ = 0;
    std::int64_t lastRunning_ = 0;
    std::int64_t longestRan_ = 0;
    int over20Ms_ = 0;
};

// The download with the Models page's share of the work: a progress bar and a label that show
// every report. A timer ticking every millisecond measures the GUI thread's longest gap.
Measured download(const Setting& setting) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Downloading…"));
    auto* bar = new QProgressBar;
    layout->addWidget(label);
    layout->addWidget(bar);
    window.show();
    // The window's first paint (fonts, the X server's answers) is not the download's.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    // The machine's own noise first: the same probe while nothing runs.
    Measured measured;
    {
        Probe idle;
        QEventLoop wait;
        QTimer::singleShot(3000, &wait, &QEventLoop::quit);
        wait.exec();
        idle.tick();
        measured.idleBlockMs = idle.longestMs();
    }
    Probe probe;
    QEventLoop loop;
    const double processorBefore = processorSecondsNow();
    const std::int64_t startedAt = monotonicNs();
    tavo::ModelDownload job(tavo::PublishedModelFile{setting.url, setting.destination, setting.size, setting.sha256});
    job.start(
        [&](tavo::ModelDownloadProgress progress) {
            ++measured.reports;
            const double share =
                progress.totalBytes > 0 ? double(progress.completedBytes) / double(progress.totalBytes) : 0;
            bar->setValue(int(share * 100));
            label->setText(QStringLiteral("Downloading… %1 of %2 MB")
                               .arg(progress.completedBytes / 1000000)
                               .arg(progress.totalBytes / 1000000));
        },
        [&](std::optional<tavo::TavoError> error) {
            measured.ok = !error;
            if (error) measured.error = error->message();
            loop.quit();
        });
    probe.tick();
    loop.exec();
    probe.tick();
    measured.wallSeconds = double(monotonicNs() - startedAt) / 1e9;
    measured.processorSeconds = processorSecondsNow() - processorBefore;
    measured.longestBlockMs = probe.longestMs();
    measured.longestBlockAt = probe.longestAtSeconds();
    measured.longestBlockRanMs = probe.longestRanMs();
    measured.blocksOver20Ms = probe.over20Ms();
    return measured;
}

int quitRequest = -1; // written by the SIGTERM handler of a download's process

// In a process of its own: a download that is quit with SIGTERM (as a logout does) and ends as
// Tavo's quit does, by returning from the event loop and letting everything go.
[[noreturn]] void downloadUntilQuit(const Setting& setting, int argc, char** argv) {
    int requests[2];
    if (::pipe2(requests, O_CLOEXEC | O_NONBLOCK) != 0) std::_Exit(3);
    quitRequest = requests[1];
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(quitRequest, &byte, 1);
    };
    ::sigaction(SIGTERM, &action, nullptr);
    int count = argc;
    {
        QApplication app(count, argv);
        QSocketNotifier heard(requests[0], QSocketNotifier::Read);
        QObject::connect(&heard, &QSocketNotifier::activated, &app, &QApplication::quit);
        tavo::ModelDownload job(
            tavo::PublishedModelFile{setting.url, setting.destination, setting.size, setting.sha256});
        job.start({}, [](std::optional<tavo::TavoError>) {});
        QApplication::exec();
    }
    std::exit(0);
}

// Milliseconds from SIGTERM to the end of the download's process, sent once the part holds
// `share` of the file (above 1: once the finished part is being synced); negative on failure.
double quitTime(const Setting& setting, double share, int argc, char** argv) {
    const QString part = tavo::ModelFileDownloader::stagingPathFor(setting.destination);
    QFile::remove(setting.destination);
    QFile::remove(part);
    QFile::remove(setting.destination + QStringLiteral(".tavo-verified"));
    int syncing[2];
    if (::pipe2(syncing, O_CLOEXEC) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(syncing[0]);
        syncNotice = syncing[1];
        downloadUntilQuit(setting, argc, argv);
    }
    ::close(syncing[1]);
    const QByteArray partPath = QFile::encodeName(part);
    bool reached = false;
    for (int waited = 0; !reached && waited < 600000; ++waited) {
        pollfd notice{syncing[0], POLLIN, 0};
        const bool synced = ::poll(&notice, 1, 1) > 0 && (notice.revents & POLLIN);
        struct stat status {};
        if (share > 1)
            reached = synced;
        else
            reached =
                ::stat(partPath.constData(), &status) == 0 && double(status.st_size) >= share * double(setting.size);
        if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
    }
    ::close(syncing[0]);
    if (!reached) return -1;
    const std::int64_t quitAt = monotonicNs();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::int64_t goneAt = monotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(goneAt - quitAt) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    if (!tavo::bench::hasDisplay("bench_model_download")) return 1;
    const std::int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1600;
    if (megabytes <= 0) {
        std::fputs(usage, stderr);
        return 1;
    }
    const std::int64_t size = megabytes * 1000 * 1000;

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavo-bench-download-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string served = folder + "/served.bin";
    const std::string fetched = folder + "/curl.bin";
    const std::string digestFile = folder + "/sha256.txt";
    std::printf("Making a file of %lld MB in %s...\n", static_cast<long long>(megabytes), folder.c_str());
    std::fflush(stdout);
    int port = 0;
    pid_t server = -1;
    const auto cleanUp = [&] {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        runCommand({"rm", "-rf", folder});
    };
    if (!makeFile(served, size) || (server = startServer(served, size, port)) < 0) {
        std::fprintf(stderr, "could not make the file or start the server\n");
        cleanUp();
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/model.bin";

    const Run curl = runCommand({"curl", "-s", "-f", "-o", fetched, url});
    const Run sum = runCommand({"sha256sum", fetched}, digestFile);
    std::string digest;
    if (FILE* file = std::fopen(digestFile.c_str(), "r")) {
        char hex[65] = {};
        if (std::fscanf(file, "%64s", hex) == 1) digest = hex;
        std::fclose(file);
    }
    ::unlink(fetched.c_str());
    if (!curl.ok || !sum.ok || digest.size() != 64) {
        std::fprintf(stderr, "curl or sha256sum failed\n");
        cleanUp();
        return 1;
    }

    const Setting setting{QUrl(QString::fromStdString(url)), QString::fromStdString(folder + "/model.bin"), size,
                          QString::fromStdString(digest)};
    // The quits first, each in a process forked before this one made any thread of its own.
    struct Moment {
        const char* name;
        double share;
    };
    const Moment moments[] = {{"at 10 % of the transfer", 0.1},
                              {"at 50 % of the transfer", 0.5},
                              {"at 90 % of the transfer", 0.9},
                              {"while the finished part is synced", 2}};
    std::vector<double> quits;
    for (const Moment& moment : moments)
        quits.push_back(quitTime(setting, moment.share, argc, argv));
    QFile::remove(setting.destination);
    QFile::remove(tavo::ModelFileDownloader::stagingPathFor(setting.destination));
    QFile::remove(setting.destination + QStringLiteral(".tavo-verified"));

    Measured tavo;
    {
        QApplication app(argc, argv);
        tavo = download(setting);
    }
    cleanUp();

    const double theirs = curl.processorSeconds + sum.processorSeconds;
    std::printf("\n%-46s %8s %8s\n", "", "wall s", "cpu s");
    std::printf("%-46s %8.2f %8.2f\n", "curl (to a file)", curl.wallSeconds, curl.processorSeconds);
    std::printf("%-46s %8.2f %8.2f\n", "sha256sum (of that file)", sum.wallSeconds, sum.processorSeconds);
    std::printf("%-46s %8.2f %8.2f\n", "curl + sha256sum", curl.wallSeconds + sum.wallSeconds, theirs);
    if (!tavo.ok) {
        std::printf("Tavo's download failed: %s\n", qPrintable(tavo.error));
        return 1;
    }
    const double ratio = tavo.processorSeconds / theirs;
    std::printf("%-46s %8.2f %8.2f  (%.2fx theirs; goal <= 2x)%s\n", "Tavo's download (transfer, hash, sync, place)",
                tavo.wallSeconds, tavo.processorSeconds, ratio, ratio <= 2 ? "" : "  OVER");
    std::printf("\n%-46s %8.1f ms  (goal <= 50 ms)%s\n", "longest GUI block during the download", tavo.longestBlockMs,
                tavo.longestBlockMs <= 50 ? "" : "  OVER");
    std::printf("%-46s %8.1f ms  (%.2f s after the start)\n", "  of which the GUI thread ran", tavo.longestBlockRanMs,
                tavo.longestBlockAt);
    std::printf("%-46s %8d\n", "GUI blocks over 20 ms", tavo.blocksOver20Ms);
    std::printf("%-46s %8.1f ms  (the machine's own noise)\n", "longest GUI gap in 3 s with nothing running",
                tavo.idleBlockMs);
    std::printf("%-46s %8d\n", "progress reports shown", tavo.reports);
    for (std::size_t i = 0; i < quits.size(); ++i) {
        const std::string what = std::string("quit ") + moments[i].name + ", gone in";
        if (quits[i] < 0)
            std::printf("%-46s   failed\n", what.c_str());
        else
            std::printf("%-46s %8.1f ms  (goal <= 1000 ms)%s\n", what.c_str(), quits[i],
                        quits[i] <= 1000 ? "" : "  OVER");
    }
    return 0;
}
