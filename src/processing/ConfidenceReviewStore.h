#pragma once

#include "processing/ConfidenceReview.h"
#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreWriter.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace tavo {

// The stored confidence reviews ("confidence-reviews.json"), newest first, at most 100. There
// is exactly one store, on its default file. Lives on the main thread; every change is saved
// at once, on the store's own queue ("tavo.reviews"), and announced with
// "TavoConfidenceReviewsDidChange", also when the write failed.
class ConfidenceReviewStore {
public:
    static constexpr std::size_t maximumReviews = 100;

    static QString defaultFileURL();
    static ConfidenceReviewStore& shared();

    ConfidenceReviewStore(const ConfidenceReviewStore&) = delete;
    ConfidenceReviewStore& operator=(const ConfidenceReviewStore&) = delete;

    const std::vector<ConfidenceReview>& reviews() const { return reviews_; }
    const QString& storageURL() const { return file_->path(); }

    // Puts the review first and drops the oldest beyond the cap. Made in the background: a
    // failure to save it is told to the user once.
    void insert(const ConfidenceReview& review);
    // The user's own changes answer why they could not be saved, the reviews then being as they were.
    std::optional<QString> remove(const QUuid& id);
    std::optional<QString> clear();

    // Blocks until every change made so far is written (or its failure told).
    void waitForPendingWrites() { writer_->waitForPendingWrites(); }

private:
    ConfidenceReviewStore();
    void save();
    std::optional<QString> saveOrUndo(std::vector<ConfidenceReview> before);

    std::shared_ptr<JsonStoreFile> file_;
    std::vector<ConfidenceReview> reviews_;
    std::unique_ptr<QueuedStoreWriter> writer_;
};

} // namespace tavo
