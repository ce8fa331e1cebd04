// Silences the system output and is killed before it can restore it, as Tavo would be by a crash
// or `kill -9`. Exits with 1 when it could not silence.
#include "platform/SoundServer.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto silencer = tavo::SoundServer::makeOutputSilencer();
    if (!silencer->silence()) return 1;
    std::raise(SIGKILL);
    return 2;
}
