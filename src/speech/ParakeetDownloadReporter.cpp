/*
 * Turns a running byte count into listing and downloading reports, with listed_ remembering which
 * share is open between calls.
 */
#include "speech/ParakeetDownloadReporter.h"

#include <algorithm>

namespace tavo {

ParakeetDownloadReporter::ParakeetDownloadReporter(int operationCount, std::int64_t expectedBytes,
                                                   ParakeetEngine::ProgressHandler handler)
    : operationCount_(operationCount), expectedBytes_(expectedBytes), handler_(std::move(handler)) {}

void ParakeetDownloadReporter::send(double fraction, ParakeetDownloadReport::Phase phase, int completedFiles) {
    // A downloading report must count one file in total, because the mapper drops those with none.
    if (handler_)
        handler_({fraction, phase, completedFiles, phase == ParakeetDownloadReport::Phase::listing ? 0 : 1, {}});
}

void ParakeetDownloadReporter::bytes(std::int64_t completed, std::int64_t totalBytes) {
    using Phase = ParakeetDownloadReport::Phase;
    const std::int64_t total = totalBytes > 0 ? totalBytes : expectedBytes_;
    const double done = total > 0 ? std::clamp(double(completed) / double(total), 0.0, 1.0) : 0.0;
    const double position = done * operationCount_; // 0 ... operationCount
    // At the last byte the position equals operationCount_, one past the last share, hence the
    // cap.
    const int share = std::min(int(position), operationCount_ - 1);
    if (listed_ < 0) {
        send(0, Phase::listing, 0);
        listed_ = 0;
    }
    // A report may jump over whole shares: fill each one before opening the next.
    while (listed_ < share) {
        // With four operations and share 0 open, a jump to 60% gives position 2.4: shares 0 and 1
        // are filled, share 2 opens, and 0.2 is sent below.
        send(0.5, Phase::downloading, 1);
        send(0, Phase::listing, 0);
        ++listed_;
    }
    // A byte count that falls back gives 0 here, since an opened share is not reopened.
    const double within = std::clamp(position - listed_, 0.0, 1.0);
    send(0.5 * within, Phase::downloading, within >= 1.0 ? 1 : 0);
}

void ParakeetDownloadReporter::compiling(const QString& modelName) {
    if (handler_) handler_({1.0, ParakeetDownloadReport::Phase::compiling, 0, 0, modelName});
}

} // namespace tavo
