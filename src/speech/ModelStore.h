#pragma once

#include "core/TranscriptionModel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavo {

// Where Whisper model files live and which of them are present. No state of its own: the
// folder is recomputed on every call and what lies on disk is the only record. Paths are
// local file paths.
class ModelStore {
public:
    // The catalogue's Whisper files, in the order in which activeModelURL picks one when the user
    // default "model" names none of them.
    static const QStringList& preferredOrder();

    // "$XDG_DATA_HOME/Tavo/models".
    static QString modelsDirectory();
    // Creates the models folder with every missing parent; throws TavoError when it cannot.
    static void ensureDirectory();
    // The installed Whisper files ("ggml-*.bin"), in ascending order; empty when unlistable.
    static QStringList installedModels();
    // Where the model's file is placed, whether or not it is there.
    static QString destinationPath(TranscriptionModelID model);
    // The catalogue file of a Whisper model when it is among installedModels(); never for a
    // Parakeet model. Neither its size nor its content is checked here.
    static std::optional<QString> modelURL(TranscriptionModelID model);
    // The Whisper file to use when no particular model is asked for: the user default "model"
    // when it names an installed catalogue file, else the first installed one of preferredOrder.
    // Other files in the folder are never chosen.
    static std::optional<QString> activeModelURL();
    // Whether a Whisper model's file has exactly its published size (no hashing); false for Parakeet.
    static bool isWhisperModelInstalled(TranscriptionModelID model);
};

} // namespace tavo
