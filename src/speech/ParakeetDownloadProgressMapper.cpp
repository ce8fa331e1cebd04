/*
 * Counts listing reports to know which operation a download is in, and places each downloading
 * report on one bar that runs from 0 to 1.
 */
#include "speech/ParakeetDownloadProgressMapper.h"

#include <algorithm>
#include <cmath>

namespace tavo {

ParakeetDownloadProgressMapper::ParakeetDownloadProgressMapper(TranscriptionModelID model)
    : model_(model), operationCount_(operationCount(model)) {}

int ParakeetDownloadProgressMapper::operationCount(TranscriptionModelID model) {
    return model == TranscriptionModelID::parakeetMultilingual ? 3 : 4;
}

std::optional<ModelPreparationStatus> ParakeetDownloadProgressMapper::status(const ParakeetDownloadReport& report) {
    std::lock_guard guard(lock_);
    switch (report.phase) {
    case ParakeetDownloadReport::Phase::downloading: {
        if (report.totalFiles < 1) return std::nullopt;
        // Neither min nor max below would filter out a NaN, so it is made zero first.
        const double f = std::isnan(report.fraction) ? 0.0 : report.fraction;
        const double share = std::min(std::max(2.0 * f, 0.0), 1.0);
        // With four operations, a fraction of 0.25 in the second one (index 1) gives (0.5 + 1) / 4
        // = 0.375. The max covers a downloading report that comes before any listing.
        const double fraction = (share + std::max(operationIndex_, 0)) / operationCount_;
        return ModelPreparationStatus::downloading(model_, fraction);
    }
    case ParakeetDownloadReport::Phase::compiling: return ModelPreparationStatus::loading(model_);
    case ParakeetDownloadReport::Phase::listing:
        // Surplus listings stay on the last operation, which keeps the bar from passing 1.
        operationIndex_ = std::min(operationCount_ - 1, operationIndex_ + 1);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavo
