#include "dictation/WhisperSecondOpinion.h"

#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/WhisperTranscriber.h"

#include <QFileInfo>

namespace tavo {
namespace {

class WhisperOpinion final : public SecondOpinionEngine {
public:
    explicit WhisperOpinion(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    QString transcribe(const std::vector<float>& samples) override { return transcriber_->transcribe(samples); }

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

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
    source.load = [](const QString& path, const QString& language) -> std::unique_ptr<SecondOpinionEngine> {
        // Only a published file, checked, ever reaches the engine.
        const auto model = catalogueModelOf(path);
        if (!model) return nullptr;
        const auto file = ModelFileIntegrity::verified(path, expectedSize(*model), expectedSHA256(*model));
        if (!file) return nullptr;
        return std::make_unique<WhisperOpinion>(std::make_unique<WhisperTranscriber>(*file, language));
    };
    return source;
}

} // namespace tavo
