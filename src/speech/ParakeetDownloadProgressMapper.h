#pragma once

#include "core/ModelPreparationStatus.h"
#include "speech/ParakeetEngine.h"

#include <mutex>
#include <optional>

namespace tavo {

// Turns the engine's download reports into preparation statuses. A download runs as 3
// operations (multilingual) or 4 (English); each listing report starts the next one, and
// the download of each fills an equal share of the bar with its report's fraction doubled.
// Reports may come from any thread; each is mapped under the lock.
class ParakeetDownloadProgressMapper {
public:
    explicit ParakeetDownloadProgressMapper(TranscriptionModelID model);

    std::optional<ModelPreparationStatus> status(const ParakeetDownloadReport& report);

    static int operationCount(TranscriptionModelID model);

private:
    std::mutex lock_;
    const TranscriptionModelID model_;
    const int operationCount_;
    int operationIndex_ = -1;
};

} // namespace tavo
