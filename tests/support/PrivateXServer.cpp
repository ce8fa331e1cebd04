#include "support/PrivateXServer.h"

#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo::test {

namespace {

// A display number nobody holds: no lock file, and no socket of that name even in the abstract
// namespace, which X servers of other sessions on this machine may share with us.
bool isFree(int display) {
    if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) return false;
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly)) return true;
    const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(display);
    for (const QByteArray& line : sockets.readAll().split('\n')) {
        if (line.endsWith(name)) return false;
    }
    return true;
}

// Starts Xvfb on `display`; its process id once it accepts clients, or -1. `notification` is
// the read end of the pipe the server reports on.
pid_t startServer(int display, const QByteArray& screen, int& notification) {
    int fds[2];
    // Other children of the test (the programs under test) inherit neither end.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        fcntl(fds[1], F_SETFD, 0); // the server's end survives exec
        // The server goes with the test, however it ends, and keeps none of the runner's pipes open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string name = ":" + std::to_string(display);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server writes its number once it accepts clients (nothing when it
        // cannot hold the display); -noreset: it keeps accepting them while one program after
        // another comes and goes.
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.constData(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : -1;
    // The first read may return before the server has finished writing its report, and a
    // server whose write fails ends itself: the pipe stays open as long as the server runs.
    notification = fds[0];
    if (n > 0) return pid;
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    notification = -1;
    return -1;
}

} // namespace

PrivateXServer::PrivateXServer(const QString& screen) {
    // Far above the numbers desktops and the test services use, and spread out, so that test
    // programs starting at the same moment rarely reach for the same one.
    for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
        const int display = 200 + int(QRandomGenerator::global()->bounded(800));
        if (!isFree(display)) continue;
        pid_ = startServer(display, screen.toLatin1(), notification_);
        if (pid_ > 0) display_ = QStringLiteral(":%1").arg(display);
    }
}

PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (notification_ >= 0) close(notification_);
}

QStringList PrivateXServer::environment() const {
    return {QStringLiteral("DISPLAY=") + display_, QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("QT_FONT_DPI=96")};
}

} // namespace tavo::test
