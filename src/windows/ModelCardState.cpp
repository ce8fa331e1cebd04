/*
 * Works out what a model card shows as plain values, touching no widget and keeping no state
 * between calls. A card starts from the selection and the files in base(), a preparation status is
 * laid over that by applying(), and a failed status ends in the same retry look that failing()
 * gives to an error from elsewhere. The slow-download sentence is returned apart from the card
 * state, for the caller to place.
 */
#include "windows/ModelCardState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {

// Selection is checked before the files, so a selected model reads "Using" even when it is not
// installed. Fields not set here keep the struct's defaults: secondary tone, enabled button, no
// progress.
ModelCardState ModelCardState::base(TranscriptionModelID model, TranscriptionModelID selectedModel, bool installed) {
    ModelCardState state;
    state.selected = model == selectedModel;
    if (state.selected) {
        // This model's description names no size, unlike the others, so the status line does.
        state.status = model == TranscriptionModelID::parakeetEnglish ? QStringLiteral("About 500 MB.") : QString();
        state.buttonTitle = QStringLiteral("Using");
        state.buttonEnabled = false;
    } else if (installed) {
        state.status = QStringLiteral("Installed");
        state.buttonTitle = QStringLiteral("Use Model");
    } else {
        state.status = QStringLiteral("Downloads when selected");
        state.buttonTitle = QStringLiteral("Download & Use");
    }
    return state;
}

ModelCardState ModelCardState::applying(TranscriptionModelID model, const ModelPreparationStatus& status) const {
    if (status.model() != model) return *this;
    ModelCardState state = *this;
    state.progressVisible = false;
    using K = ModelPreparationStatus::Kind;
    switch (status.kind()) {
    case K::unavailable:
        state.status = status.modelsDetail();
        state.tone = Tone::tertiary;
        state.buttonTitle = QStringLiteral("Unavailable");
        state.buttonEnabled = false;
        break;
    case K::downloading: {
        const double fraction = status.fraction();
        state.progressVisible = true;
        // std::clamp passes NaN through, so it is turned into 0 first; 1.2 becomes 1.
        state.progress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
        state.status = status.modelsDetail();
        state.tone = Tone::secondary;
        // A download can crawl for hours: it can always be stopped.
        state.buttonTitle = QStringLiteral("Cancel");
        state.buttonEnabled = true;
        state.buttonCancels = true;
        break;
    }
    case K::loading:
        state.status = status.modelsDetail();
        state.tone = Tone::secondary;
        state.buttonTitle = QStringLiteral("Loading…");
        state.buttonEnabled = false;
        break;
    case K::ready: break;
    case K::failed: return state.failing(status.message());
    }
    return state;
}

ModelCardState ModelCardState::failing(const QString& message) const {
    ModelCardState state = *this;
    state.progressVisible = false;
    // Cleared so that "Try Again" asks for the model; left over from a download, it would make the
    // click a cancel.
    state.buttonCancels = false;
    state.status = QStringLiteral("Could not use model: ") + message;
    state.tone = Tone::failure;
    state.buttonTitle = QStringLiteral("Try Again");
    state.buttonEnabled = true;
    return state;
}

std::optional<QString> ModelCardState::slowDownload(std::int64_t totalBytes, double fromFraction, double toFraction,
                                                    double seconds) {
    // The minimum of 30 seconds also keeps the division below away from zero.
    if (totalBytes < 1 || seconds < slowAfterSeconds || std::isnan(fromFraction) || std::isnan(toFraction))
        return std::nullopt;
    const double from = std::clamp(fromFraction, 0.0, 1.0);
    const double to = std::clamp(toFraction, 0.0, 1.0);
    // A fraction that went backwards counts as no progress. Example: 500,000,000 bytes from 0.100
    // to 0.102 in 40 seconds is 25,000 bytes per second, so "about 25 KB/s"; the 449,000,000 left
    // take about 5 hours.
    const double pace = std::max(0.0, (to - from) * static_cast<double>(totalBytes) / seconds);
    if (pace >= slowBytesPerSecond || to >= 1.0) return std::nullopt;
    const QString speed = pace < 1000 ? QStringLiteral("less than 1 KB/s")
                                      : QStringLiteral("about %1 KB/s").arg(std::lround(pace / 1000));
    const double left = (1.0 - to) * static_cast<double>(totalBytes);
    const double hours = pace > 0 ? left / pace / 3600 : std::numeric_limits<double>::infinity();
    // Infinity from a pace of zero is caught by the first test, so it never reaches the cast to
    // int. From 1.5 hours the figure is rounded, 1.5 to 2.
    const QString remaining = hours > 48     ? QStringLiteral("days")
                              : hours >= 1.5 ? QStringLiteral("about %1 hours").arg(static_cast<int>(std::round(hours)))
                                             : QStringLiteral("about an hour or less");
    return QStringLiteral("The download is very slow (%1); at this pace it needs %2 more. Cancel it and try again "
                          "later, or place the file by hand.")
        .arg(speed, remaining);
}

QString modelCardDescription(TranscriptionModelID model) {
    switch (model) {
    case TranscriptionModelID::parakeetEnglish:
        return QStringLiteral("Best speed and accuracy for English on this computer.");
    case TranscriptionModelID::parakeetMultilingual:
        return QStringLiteral("Fast local transcription across 25 European languages. About 500 MB.");
    case TranscriptionModelID::whisperLargeTurbo:
        return QStringLiteral("Highest Whisper accuracy, but slower and memory-heavy. About 1.5 GB.");
    case TranscriptionModelID::whisperSmallEnglish:
        return QStringLiteral("Balanced Whisper fallback for most computers. About 465 MB.");
    case TranscriptionModelID::whisperBaseEnglish:
        return QStringLiteral("Fastest lightweight fallback for older hardware. About 142 MB.");
    }
    return {};
}

// A starting height and lower limit: the card view grows past it when its text needs more.
int modelCardHeight(TranscriptionModelID model) { return model == TranscriptionModelID::parakeetEnglish ? 109 : 99; }

int modelCardButtonWidth(TranscriptionModelID model) {
    switch (model) {
    case TranscriptionModelID::parakeetEnglish: return 65;
    case TranscriptionModelID::parakeetMultilingual: return 78;
    default: return 101;
    }
}

} // namespace tavo
