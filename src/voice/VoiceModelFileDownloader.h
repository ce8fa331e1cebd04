#pragma once

#include "core/TavoError.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QNetworkReply;

namespace tavo {

// One HTTP transfer of a voice-model file into its staging file ("<destination>.part"). A
// staging file left by an interrupted transfer is continued with a Range request; a server
// that answers with the whole body instead starts it over. The transfer never writes more
// than the expected size and never writes an error page. What it leaves is unverified: the
// caller checks size and digest before moving it into place. Lives on the main thread; the
// completion always arrives later through the event loop.
class VoiceModelFileDownloader : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(std::int64_t written, std::int64_t expected)>;
    using Completion = std::function<void(std::optional<TavoError> error)>;

    // No data for this long ends the transfer. There is no limit on the whole transfer: a
    // slow connection may take as long as it needs.
    static constexpr std::chrono::seconds idleTimeout{120};

    static QString stagingPathFor(const QString& destination);
    static const QString& cancellationMessage();

    explicit VoiceModelFileDownloader(QObject* parent = nullptr);
    // A running transfer is dropped without its completion; the staging file stays for resuming.
    ~VoiceModelFileDownloader() override;

    // `written` counts the staged bytes, including those kept from earlier; `expected` is
    // what the staging file will hold when the server's answer is complete, or -1 unknown.
    void download(const QUrl& from, const QString& destination, std::int64_t expectedSize, ProgressHandler progress,
                  Completion completion);
    // Ends a running transfer; its completion reports the cancellation. The staged part stays.
    void cancel();
    bool isRunning() const { return reply_ != nullptr; }

private:
    void receive();
    bool acceptAnswer();
    // Why a success answer cannot be the file still missing, judged by its announced type
    // and length; nothing when it can.
    std::optional<TavoError> refusal(int status) const;
    void finish();
    std::optional<TavoError> outcome();
    void fail(TavoError error, bool discardStaging, bool stopTransfer = true);
    void complete(std::optional<TavoError> error);
    void dropReply();

    QNetworkAccessManager network_;
    QNetworkReply* reply_ = nullptr;
    QFile staging_;
    std::int64_t expectedSize_ = 0;
    std::int64_t offset_ = 0;      // bytes kept from an earlier transfer
    std::int64_t answerStart_ = 0; // where the accepted answer's body begins in the staging file
    ProgressHandler progress_;
    Completion completion_;
    std::optional<TavoError> error_;
    bool answerAccepted_ = false;
    bool cancelled_ = false;
};

} // namespace tavo
