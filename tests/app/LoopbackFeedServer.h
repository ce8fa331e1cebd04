/*
 * Serves canned HTTP answers to a client under test, driven by socket signals, so the thread that
 * owns it must run an event loop. A test sets the status and body, requests the address from
 * url(), and reads the counter afterwards.
 */
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A one-route HTTP server on 127.0.0.1 that answers every request with a fixed status and body.
class LoopbackFeedServer : public QTcpServer {
public:
    LoopbackFeedServer() {
        // With no port given the system picks a free one, which url() reads back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    // A request may arrive in pieces, so nothing is answered until the blank line
                    // that ends the headers.
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    request_.clear();
                    const QByteArray reason = status == 200 ? "OK" : "Error";
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending answer has been written out.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(serverPort())); }

    int status = 200;
    QByteArray body;
    int requests = 0;

private:
    QByteArray request_;
};
