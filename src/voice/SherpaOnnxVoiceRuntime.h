#pragma once

#include "voice/VoiceSynthesisRuntime.h"

#include <QString>

namespace tavo {

// The real voice runtime: Kyutai's Pocket TTS run by the sherpa-onnx C library, opened at
// run time. Loading a model opens the library first, so Tavo runs without it and says the
// voice engine is unavailable. Of the sampling settings the model has only a temperature and
// a seed; top-p, top-k, min-p, the penalties, the prefill step, the token limit and the
// streaming interval do not apply to it and are ignored. Generation streams the library's
// audio chunks (about 1.2 s each) as audio events, with one token event per latent frame
// (12.5 per second of audio); cancelling takes effect between chunks. The model exposes no
// speaker embedding.
class SherpaOnnxVoiceRuntime : public VoiceSynthesisRuntime {
public:
    explicit SherpaOnnxVoiceRuntime(QString libraryPath = {});
    std::unique_ptr<VoiceModel> loadModel(const QString& folder) override;

private:
    QString libraryPath_;
};

} // namespace tavo
