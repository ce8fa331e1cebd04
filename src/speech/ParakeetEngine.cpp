#include "speech/ParakeetEngine.h"

namespace tavo {

std::optional<ParakeetModelVersion> parakeetVersion(TranscriptionModelID model) {
    switch (model) {
    case TranscriptionModelID::parakeetEnglish: return ParakeetModelVersion::v2;
    case TranscriptionModelID::parakeetMultilingual: return ParakeetModelVersion::v3;
    default: return std::nullopt;
    }
}

} // namespace tavo
