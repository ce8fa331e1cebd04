#include "support/PrivateXServer.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo::test {

PrivateXServer::PrivateXServer(const QString& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const QByteArray screenText = screen.toLatin1();
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The server goes with the test, however it ends, and keeps none of the runner's pipes open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server picks a free display number and writes it once it accepts clients;
        // -noreset: it keeps accepting them while one program after another comes and goes.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screenText.constData(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], buffer, sizeof buffer - 1) : -1;
    close(fds[0]);
    if (n > 0) display_ = QStringLiteral(":") + QString::fromLatin1(buffer, int(n)).trimmed();
}

PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

QStringList PrivateXServer::environment() const {
    return {QStringLiteral("DISPLAY=") + display_, QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("QT_FONT_DPI=96")};
}

} // namespace tavo::test
