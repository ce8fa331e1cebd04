#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <optional>
#include <vector>

class QTcpSocket;

namespace tavo {
class TavoError;
}

namespace tavo::test {

// Bytes for a server to serve that no chance pattern makes special; the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// What one download reported: its progress reports and, once it completed, its error or none.
template <typename Progress, typename Error = TavoError> struct DownloadOutcome {
    std::vector<Progress> reports;
    std::optional<std::optional<Error>> result; // set once completed
    bool completed() const { return result.has_value(); }
    QString error() const { return result && *result ? (*result)->message() : QString(); }
};

// A small HTTP/1.1 server on 127.0.0.1 for download tests: each path answers with a canned
// response; everything else gets 404. It counts the requests it served.
class LoopbackHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool announceLength = true;     // send Content-Length (else the closed connection ends the body)
        std::optional<qint64> cutAfter; // send only this many bytes of the body, then...
        bool hangAfterCut = false;      // ...keep the connection open without sending more (else close)
        bool acceptsRanges = false;     // answer "Range: bytes=N-" with 206 and the rest of the body
        bool rangeFromStart = false;    // ...but with 206 and the whole body, as a broken mirror does
        QByteArray contentType = "application/octet-stream";
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    bool listening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port>"
    QUrl base() const;
    QUrl url(const QString& path) const;
    void serve(const QString& path, Response response);
    int requestCount() const { return requests_; }
    QList<QString> requestedPaths() const { return paths_; }
    // The Range header of each request, empty where there was none.
    QList<QByteArray> requestedRanges() const { return ranges_; }

private:
    void accept();
    void answer(QTcpSocket* socket, const QByteArray& request);

    QTcpServer server_;
    QHash<QString, Response> responses_;
    int requests_ = 0;
    QList<QString> paths_;
    QList<QByteArray> ranges_;
};

} // namespace tavo::test
