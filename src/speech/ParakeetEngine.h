#pragma once

#include "core/TranscriptionModel.h"
#include "speech/ParakeetRecognizer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavo {

// Parakeet TDT versions: 2 is English only, 3 multilingual.
enum class ParakeetModelVersion { v2, v3 };

// The version of a Parakeet model; nothing for a Whisper model.
std::optional<ParakeetModelVersion> parakeetVersion(TranscriptionModelID model);
TranscriptionModelID parakeetModel(ParakeetModelVersion version);

// One progress report of a model download.
struct ParakeetDownloadReport {
    enum class Phase {
        listing,     // the files of the next part of the download are being listed
        downloading, // bytes are arriving; completedFiles of totalFiles are done
        compiling,   // the files are in place and the model is being prepared for use
    };
    double fraction = 0;
    Phase phase = Phase::listing;
    int completedFiles = 0;
    int totalFiles = 0;
    QString modelName; // compiling only
};

// The on-device speech recogniser for Parakeet models: fetches a version into its folder,
// tells whether it is there, and loads it.
class ParakeetEngine {
public:
    using ProgressHandler = std::function<void(const ParakeetDownloadReport&)>;

    virtual ~ParakeetEngine() = default;

    // The folder where the engine keeps a version.
    virtual QString defaultFolder(ParakeetModelVersion version) const = 0;
    // Makes sure the version's files lie verified in its default folder, fetching them when
    // they do not; returns that folder. Reports arrive on any thread. Throws on failure,
    // RecognitionCancelled when `stop` is requested.
    virtual QString download(ParakeetModelVersion version, const ProgressHandler& progress,
                             std::stop_token stop = {}) = 0;
    // Cheap: whether the version's files are present in `folder`.
    virtual bool modelsPresent(ParakeetModelVersion version, const QString& folder) const = 0;
    // Loads the version from `folder`; throws when the files are missing, unverified or unloadable.
    virtual std::shared_ptr<ParakeetModels> loadModels(ParakeetModelVersion version, const QString& folder) = 0;
};

} // namespace tavo
