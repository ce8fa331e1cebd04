/*
 * Supplies a second opinion source made of two functions: one names the active model file, the
 * other turns such a path into an engine. Loading matches the path to a known model, checks the
 * file against that model's size and hash, and only then builds the transcriber. Every refusal on
 * that way is a null engine.
 */
#include "dictation/WhisperSecondOpinion.h"

#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/ParakeetRecognizer.h"
#include "speech/WhisperTranscriber.h"

#include <QFileInfo>

namespace tavo {
namespace {

class WhisperOpinion final : public SecondOpinionEngine {
public:
    explicit WhisperOpinion(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    QString transcribe(const std::vector<float>& samples, std::stop_token stop) override {
        try {
            // The result holds either text or something else; anything but text, like a
            // cancellation, comes back as an empty string.
            const auto result = transcriber_->tryTranscribe(samples, std::move(stop));
            const QString* text = std::get_if<QString>(&result);
            return text ? *text : QString();
        } catch (const RecognitionCancelled&) {
            return {};
        }
    }

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

// Matches on the file name alone, whatever the folder, and skips Parakeet models. The match is
// needed for the expected size and hash; a name outside the catalogue gives nothing, and so no
// engine.
std::optional<TranscriptionModelID> catalogueModelOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (TranscriptionModelID model : allTranscriptionModels)
        if (!isParakeet(model) && fileName(model) == name) return model;
    return std::nullopt;
}

} // namespace

SecondOpinionSource whisperSecondOpinion() {
    SecondOpinionSource source;
    source.activeModelPath = [] { return ModelStore::activeModelURL(); };
    source.load = [](const QString& path, const QString& language,
                     std::stop_token stop) -> std::unique_ptr<SecondOpinionEngine> {
        // Only a published file, checked, ever reaches the engine.
        const auto model = catalogueModelOf(path);
        if (!model) return nullptr;
        const auto file = ModelFileIntegrity::verified(path, expectedSize(*model), expectedSHA256(*model));
        // The check may have hashed the whole file: a quit meanwhile loads nothing more.
        if (!file || stop.stop_requested()) return nullptr;
        return std::make_unique<WhisperOpinion>(std::make_unique<WhisperTranscriber>(*file, language));
    };
    return source;
}

} // namespace tavo
