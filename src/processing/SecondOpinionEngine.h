#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavo {

// What the confidence verifier needs of a recognition engine: one loaded model that turns a
// recording (16 kHz mono samples) into cleaned text, empty when it heard nothing, failed or was
// stopped. It gives up soon after `stop` is requested. Used on one thread at a time.
class SecondOpinionEngine {
public:
    virtual ~SecondOpinionEngine() = default;
    virtual QString transcribe(const std::vector<float>& samples, std::stop_token stop) = 0;
};

// Where the verifier finds its engine: the Whisper model file to use (nothing when none is
// installed; asked on the main thread), and how to load an engine for a model file and a
// language (called on the verifier's queue; throws TavoError, or gives nothing, when the
// model cannot be loaded; may give up, with nothing, once `stop` is requested). The application
// installs the Whisper engine and the model store.
struct SecondOpinionSource {
    std::function<std::optional<QString>()> activeModelPath;
    std::function<std::unique_ptr<SecondOpinionEngine>(const QString& modelPath, const QString& language,
                                                       std::stop_token stop)>
        load;
};

} // namespace tavo
