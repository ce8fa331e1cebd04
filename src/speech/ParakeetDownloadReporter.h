#pragma once

#include "speech/ParakeetEngine.h"

#include <cstdint>

namespace tavo {

// Describes the fetch of a version's single model file in the engine's report phases, so
// that the preparation's bar follows the bytes: the file is cut into as many equal shares as
// the progress mapping has operations; each share opens with a listing report and fills with
// downloading reports whose fraction runs from 0 to 0.5 (the mapping doubles it); the end of
// the transfer is a compiling report, which stands for verifying and loading the file.
class ParakeetDownloadReporter {
public:
    ParakeetDownloadReporter(int operationCount, std::int64_t expectedBytes, ParakeetEngine::ProgressHandler handler);

    // Bytes received so far out of `totalBytes` (the expected size stands in when the
    // server announces none).
    void bytes(std::int64_t completed, std::int64_t totalBytes);
    void compiling(const QString& modelName);

    static int operationCount(ParakeetModelVersion version) { return version == ParakeetModelVersion::v3 ? 3 : 4; }

private:
    void send(double fraction, ParakeetDownloadReport::Phase phase, int completedFiles);

    const int operationCount_;
    const std::int64_t expectedBytes_;
    ParakeetEngine::ProgressHandler handler_;
    int listed_ = -1;
};

} // namespace tavo
