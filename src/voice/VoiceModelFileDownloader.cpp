/*
 * Adapts the shared model downloader to the voice model: the constructor gives the base class one
 * set of user-facing messages, and download() passes a request on with the idle limit filled in
 * and no limit on the whole. The transfer itself stays with the base class.
 */
#include "voice/VoiceModelFileDownloader.h"

namespace tavo {
namespace {

ModelTransferWording voiceWording() {
    const QString incomplete = QStringLiteral("The local voice model download was incomplete. Please try again.");
    // The strings are matched to the wording's members by position, so a swapped pair would still
    // compile and show the wrong message.
    return {
        VoiceModelFileDownloader::cancellationMessage(),
        QStringLiteral("Voice-model download failed with HTTP %1."),
        QStringLiteral("Tavo could not save the voice-model download: %1."),
        incomplete,
        QStringLiteral("The server did not send the voice-model file. Please try again later."),
        QStringLiteral("Voice-model download failed."),
        QStringLiteral("Tavo is already downloading this voice-model file."),
        incomplete, // more than the published file: it is not that file
        QStringLiteral("The server sent another part of the voice-model file than Tavo asked for. Please try again "
                       "later."),
    };
}

} // namespace

const QString& VoiceModelFileDownloader::cancellationMessage() {
    static const QString message = QStringLiteral("The voice-model download was cancelled.");
    return message;
}

VoiceModelFileDownloader::VoiceModelFileDownloader(QObject* parent) : ModelFileDownloader(voiceWording(), parent) {}

void VoiceModelFileDownloader::download(const QUrl& from, const QString& destination, std::int64_t expectedSize,
                                        ProgressHandler progress, Completion completion) {
    // The base's name is spelled out because this method hides the inherited download().
    ModelFileDownloader::download({from, destination, expectedSize, idleTimeout, std::nullopt}, std::move(progress),
                                  std::move(completion));
}

} // namespace tavo
