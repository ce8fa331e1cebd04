/*
 * Translates between the catalogue's model identifiers and Parakeet versions; the empty result for
 * other models lets callers turn them away before they reach the engine.
 */
#include "speech/ParakeetEngine.h"

namespace tavo {

std::optional<ParakeetModelVersion> parakeetVersion(TranscriptionModelID model) {
    switch (model) {
    case TranscriptionModelID::parakeetEnglish: return ParakeetModelVersion::v2;
    case TranscriptionModelID::parakeetMultilingual: return ParakeetModelVersion::v3;
    default: return std::nullopt;
    }
}

// Needs no empty case, since both versions have a model.
TranscriptionModelID parakeetModel(ParakeetModelVersion version) {
    return version == ParakeetModelVersion::v3 ? TranscriptionModelID::parakeetMultilingual
                                               : TranscriptionModelID::parakeetEnglish;
}

} // namespace tavo
