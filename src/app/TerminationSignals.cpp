#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tavo {
namespace {

int signalPipe[2] = {-1, -1};
bool quitting = false;

void onSignal(int) {
    // Only async-signal-safe work here: wake the event loop. The interrupted code may be about to
    // read errno, and a full socket (a flood of signals before the loop reads them) must neither
    // block the handler nor leave its EAGAIN behind: one byte waiting is wake-up enough.
    const int interrupted = errno;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[0], &byte, 1);
    errno = interrupted;
}

} // namespace

void catchTerminationSignals() {
    if (signalPipe[0] != -1) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void quitOnTerminationSignals() {
    catchTerminationSignals();
    if (signalPipe[0] == -1 || quitting) return;
    quitting = true;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[64];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        // Not quit(): that asks every window first, and one that refuses (a meeting still
        // recording, which the end of the session must keep, not lose) would hold the
        // session's end back until it kills Tavo. exit() also ends a dialog's loop.
        QCoreApplication::exit(0);
    });
}

} // namespace tavo
