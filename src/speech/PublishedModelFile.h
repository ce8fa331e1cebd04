#pragma once

#include "core/TranscriptionModel.h"

#include <QString>
#include <QUrl>

#include <cstdint>

namespace tavo {

// One published model file: where it comes from, where it goes, and what it must be.
struct PublishedModelFile {
    QUrl url;
    QString destination;   // local path in the models folder
    std::int64_t size = 0; // exact byte count
    QString sha256;        // 64 hexadecimal characters

    // The catalogue's file of `model`, fetched from `hub` (tests and mirrors pass their own)
    // into the models folder.
    static PublishedModelFile of(TranscriptionModelID model, const QUrl& hub = defaultModelHub());
};

// A byte count of a running download, reported on the main thread.
struct ModelDownloadProgress {
    std::int64_t completedBytes = 0;
    std::int64_t totalBytes = 0; // -1 when the server announces no length

    friend bool operator==(const ModelDownloadProgress&, const ModelDownloadProgress&) = default;
};

} // namespace tavo
