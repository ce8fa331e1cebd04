#pragma once

#include "core/ModelPreparationStatus.h"
#include "core/TranscriptionModel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavo {

// What one model card shows, as a function of the stored model, whether the model's file is
// present and the last preparation status. Pure, so every case can be checked as a table.
struct ModelCardState {
    enum class Tone { secondary, tertiary, failure };

    bool selected = false;
    QString status;
    Tone tone = Tone::secondary;
    QString buttonTitle;
    bool buttonEnabled = true;
    bool buttonCancels = false; // the button stops the running download instead of asking for the model
    bool progressVisible = false;
    double progress = 0; // 0...1

    friend bool operator==(const ModelCardState&, const ModelCardState&) = default;

    // The card from the settings and the files alone. `installed` is whether the model's file is
    // there (the Whisper file at its published size, or the Parakeet engine's files).
    static ModelCardState base(TranscriptionModelID model, TranscriptionModelID selectedModel, bool installed);
    // The card once `status` is applied: a status of another model leaves it as it is.
    ModelCardState applying(TranscriptionModelID model, const ModelPreparationStatus& status) const;
    // The failed look with the given failure message.
    ModelCardState failing(const QString& message) const;

    // A download of `totalBytes` that went from `fromFraction` to `toFraction` in `seconds`: when
    // it has run long enough to tell and crawls, the sentence that says so; otherwise nothing.
    static std::optional<QString> slowDownload(std::int64_t totalBytes, double fromFraction, double toFraction,
                                               double seconds);
    // How long a download is watched before it is called slow, and the pace below which it is.
    static constexpr double slowAfterSeconds = 30;
    static constexpr double slowBytesPerSecond = 50'000;
};

// The card's fixed texts and sizes.
QString modelCardDescription(TranscriptionModelID model);
int modelCardHeight(TranscriptionModelID model);
int modelCardButtonWidth(TranscriptionModelID model);

} // namespace tavo
