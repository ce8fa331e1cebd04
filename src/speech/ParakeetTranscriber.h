#pragma once

#include "core/ModelPreparationStatus.h"
#include "core/TavoError.h"
#include "speech/ParakeetEngine.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <variant>

namespace tavo {

// A loaded Parakeet model with the recogniser that performs final transcriptions. Live
// sessions build their own recognisers over the same models.
class ParakeetTranscriber {
public:
    using PreparationHandler = std::function<void(const ModelPreparationStatus&)>;

    // Fetches the model's version when it is not in place, loads it and creates the
    // recogniser. Blocks, so it runs off the main thread. Statuses reach
    // `onPreparationChange` on the main thread in the order they were posted, and
    // loading(model) has been delivered before the models load. Download and load errors
    // are thrown unchanged; RecognitionCancelled once `stop` is requested.
    static std::unique_ptr<ParakeetTranscriber> load(TranscriptionModelID model, ParakeetEngine& engine,
                                                     PreparationHandler onPreparationChange = {},
                                                     std::stop_token stop = {});
    // Whether the engine has the model's version in its folder.
    static bool isInstalled(TranscriptionModelID model, const ParakeetEngine& engine);

    // The cleaned text of a whole recording; the empty text on any failure. Blocks.
    QString transcribe(std::span<const float> samples);
    // The same, with a failure given as the engine's error instead of as empty text.
    // RecognitionCancelled is thrown soon after `stop` is requested.
    std::variant<QString, TavoError> tryTranscribe(std::span<const float> samples, std::stop_token stop = {});

    const std::shared_ptr<ParakeetModels>& models() const { return models_; }

private:
    // Only load() can make this key, so only load() makes a transcriber.
    struct Loaded {
        explicit Loaded() = default;
    };

public:
    ParakeetTranscriber(Loaded, std::shared_ptr<ParakeetModels> models, std::unique_ptr<ParakeetRecognizer> manager);

private:
    std::shared_ptr<ParakeetModels> models_;
    std::unique_ptr<ParakeetRecognizer> manager_;
};

} // namespace tavo
