#pragma once

#include "speech/ParakeetEngine.h"
#include "speech/PublishedModelFile.h"

#include <QUrl>

#include <functional>

namespace tavo {

// The Parakeet engine on whisper.cpp: each version is one published ggml file, fetched and
// verified (size and SHA-256) by the same machinery as the Whisper files, into the same
// models folder, and loaded only once verified.
class GgmlParakeetEngine : public ParakeetEngine {
public:
    using FileSource = std::function<PublishedModelFile(ParakeetModelVersion)>;

    explicit GgmlParakeetEngine(FileSource files);
    // The catalogue's files from `hub`.
    static std::unique_ptr<GgmlParakeetEngine> forCatalogue(const QUrl& hub = defaultModelHub());

    QString defaultFolder(ParakeetModelVersion version) const override;
    // Blocks until the file is in place; never call it on the main thread, whose event loop
    // runs the transfer. Reports are delivered on the main thread.
    QString download(ParakeetModelVersion version, const ProgressHandler& progress, std::stop_token stop) override;
    bool modelsPresent(ParakeetModelVersion version, const QString& folder) const override;
    std::shared_ptr<ParakeetModels> loadModels(ParakeetModelVersion version, const QString& folder) override;

private:
    QString pathIn(ParakeetModelVersion version, const QString& folder) const;

    FileSource files_;
};

} // namespace tavo
