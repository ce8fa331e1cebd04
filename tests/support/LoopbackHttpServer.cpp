/*
 * Serves canned responses over plain HTTP on the loopback address and records the path and Range
 * header of each request it answers. A new connection goes to accept(), which gathers bytes until
 * the blank line that ends the headers, then hands them to answer(), which looks up the response
 * by path, applies a range if asked and writes the reply. Each connection gets one answer at most.
 * Everything runs from socket signals, so the thread that owns the server must run its event loop.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace tavo::test {

// The same size and seed give the same bytes again, so expected content can be rebuilt instead of
// kept.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

namespace {

// The value of one request header, matched without regard to case.
QByteArray headerValue(const QByteArray& request, const QByteArray& name) {
    // Splitting at '\n' leaves a '\r' on each line; trimming the value removes it. The first match
    // wins, and a missing header gives an empty value.
    for (const QByteArray& line : request.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 416: return "Range Not Satisfiable";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port, which base() reads back.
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
    // One signal can stand for several waiting connections, so the queue is drained.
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

    const QByteArray range = headerValue(request, "Range");
    // Added even when empty, so that ranges_ and paths_ keep matching indexes.
    ranges_.append(range);

    Response response = responses_.value(path, Response{404, QByteArrayLiteral("Not Found"), true, {}, false});
    QByteArray contentRange;
    // Only an open-ended range such as "bytes=400-" is honoured; "bytes=0-99" gets the whole body
    // with status 200.
    if (response.acceptsRanges && response.status == 200 && range.startsWith("bytes=") && range.endsWith('-')) {
        const qint64 from = response.rangeFromStart ? 0 : range.mid(6, range.size() - 7).toLongLong();
        const qint64 whole = response.body.size();
        if (from >= whole) {
            response = Response{416, QByteArray(), true, {}, false};
            contentRange = "bytes */" + QByteArray::number(whole);
        } else {
            contentRange = "bytes " + QByteArray::number(from) + '-' + QByteArray::number(whole - 1) + '/' +
                           QByteArray::number(whole);
            // For 1000 bytes and "bytes=400-", the header says "bytes 400-999/1000" and 600 bytes
            // remain.
            response.status = 206;
            response.body = response.body.mid(from);
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (!contentRange.isEmpty()) head += "Content-Range: " + contentRange + "\r\n";
    // Counted before cutAfter applies, so a cut body falls short of the length announced.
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
