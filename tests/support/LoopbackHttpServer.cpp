#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tavo::test {
namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

QUrl LoopbackHttpServer::url(const QString& path) const {
    QUrl url = base();
    url.setPath(path);
    return url;
}

void LoopbackHttpServer::serve(const QString& path, Response response) { responses_.insert(path, std::move(response)); }

void LoopbackHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) return;
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            answer(socket, *buffer);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const QByteArray& request) {
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
    ++requests_;
    paths_.append(path);

    const Response response = responses_.value(path, Response{404, QByteArrayLiteral("Not Found"), true, {}, false});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (response.announceLength) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    const qint64 sent =
        response.cutAfter ? std::min<qint64>(*response.cutAfter, response.body.size()) : response.body.size();
    socket->write(response.body.constData(), sent);
    if (response.cutAfter && response.hangAfterCut) return;
    socket->disconnectFromHost(); // after the buffered bytes are written
}

} // namespace tavo::test
