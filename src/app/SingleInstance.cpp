/*
 * Makes this process the running instance or hands its launch to the one that is, over a one-line
 * exchange on a local socket. claim takes a lock file, lets knock try the socket as a client, and
 * calls listen only when nobody is there. From then on accept serves later launches from the event
 * loop. onReopen is read when a request arrives, so it may be set after claim.
 */
#include "app/SingleInstance.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

namespace tavo {
namespace {

// The newline belongs to the protocol: both sides wait for a complete line and compare it with its
// ending included.
constexpr char request[] = "reopen\n";
constexpr char answer[] = "ok\n";

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close(); // removes the socket file
}

QString SingleInstance::defaultSocketPath() { return AppPaths::runtimeDirectory() + QStringLiteral("/tavo.instance"); }

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds timeout) {
    // Two launches at once must not both decide they are first.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    // The lock lasts until claim returns, so that knock and listen form one step. A lock file
    // older than ten seconds may be treated as abandoned.
    lock.setStaleLockTime(std::chrono::seconds(10));
    lock.tryLock(timeout);
    switch (knock(timeout)) {
    case Knock::answered: return Claim::handedOver;
    case Knock::silent: return Claim::failed;
    case Knock::nobody: break;
    }
    // Without its socket the instance still runs; later launches then start instances of their own.
    listen();
    return Claim::primary;
}

// The timeout applies to each wait, not to the whole exchange: with the default of 3 s,
// connecting, writing and a reply in one piece may take about 9 s together.
SingleInstance::Knock SingleInstance::knock(std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // Only a failed connection counts as nobody. After that each failure is silent, which keeps
    // claim from going on to listen and removing the socket file of an instance that is there.
    if (!socket.waitForConnected(static_cast<int>(timeout.count()))) return Knock::nobody;
    socket.write(request);
    if (!socket.waitForBytesWritten(static_cast<int>(timeout.count()))) return Knock::silent;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(static_cast<int>(timeout.count()))) return Knock::silent;
    }
    return socket.readLine() == answer ? Knock::answered : Knock::silent;
}

bool SingleInstance::listen() {
    auto server = std::make_unique<QLocalServer>();
    // Limits the socket to the same user; it has to be set before listen to take effect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered: whatever socket file is there belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath_);
    if (!server->listen(socketPath_)) {
        Log::error(
            QStringLiteral("Launch"),
            QStringLiteral("Cannot listen for later launches on %1: %2").arg(socketPath_, server->errorString()));
        return false;
    }
    // Ownership passes to this object only after listening succeeded, so a non-null server_ means
    // the instance is listening.
    server->setParent(this);
    server_ = server.release();
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A request may arrive in pieces. An incomplete line waits for more, but beyond 64
            // bytes without a newline the connection is dropped.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const bool reopen = socket->readLine() == request;
            if (reopen) socket->write(answer);
            // Disconnecting lets the pending answer go out first. An unknown request is closed
            // without one, which the other side reads as silent.
            socket->disconnectFromServer();
            if (reopen && onReopen) onReopen();
        });
    }
}

} // namespace tavo
