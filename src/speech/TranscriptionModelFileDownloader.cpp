/*
 * Gives the shared model downloader the messages and time limits of speech models; the transfer
 * itself runs in the base class. The constructor hands over the wording once, and download() adds
 * the two timeouts to the caller's address, destination and size.
 */
#include "speech/TranscriptionModelFileDownloader.h"

namespace tavo {
namespace {

// The strings fill the wording by position, so swapping two would still compile and show the wrong
// message.
ModelTransferWording speechWording() {
    return {
        QStringLiteral("Operation canceled"),
        QStringLiteral("Model download failed with HTTP %1."),
        QStringLiteral("Could not save the downloaded model: %1."),
        TranscriptionModelFileDownloader::integrityFailure(),
        QStringLiteral("The server did not send the model file. Please try again later."),
        QStringLiteral("Model download failed."),
        QStringLiteral("Tavo is already downloading this model."),
        QStringLiteral("The server sent more than the model's published size of %1 bytes, so Tavo stopped the "
                       "download."),
        QStringLiteral("The server sent another part of the model than Tavo asked for. Please try again later."),
    };
}

} // namespace

// One string, built on first use, serves this accessor and the wording above.
const QString& TranscriptionModelFileDownloader::integrityFailure() {
    static const QString message =
        QStringLiteral("The downloaded model failed its integrity check. Tavo removed it so you can try again.");
    return message;
}

TranscriptionModelFileDownloader::TranscriptionModelFileDownloader(QObject* parent)
    : ModelFileDownloader(speechWording(), parent) {}

void TranscriptionModelFileDownloader::download(const QUrl& from, const QString& destination, std::int64_t size,
                                                ProgressHandler progress, Completion completion) {
    // The qualified name is needed: this class's download() hides the one it inherits.
    ModelFileDownloader::download({from, destination, size, requestTimeout, resourceTimeout}, std::move(progress),
                                  std::move(completion));
}

} // namespace tavo
