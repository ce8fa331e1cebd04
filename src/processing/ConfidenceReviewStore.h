#pragma once

#include "processing/ConfidenceReview.h"
#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreEdits.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The stored confidence reviews ("confidence-reviews.json"), newest first, at most 100. There
// is exactly one store, on its default file. Lives on the main thread; every change is written
// on the store's own queue ("tavo.reviews"), in order, and announced with
// "TavoConfidenceReviewsDidChange". A review found in the background is kept at once, also when
// its write fails; the user's own changes are kept once written.
class ConfidenceReviewStore {
public:
    static constexpr std::size_t maximumReviews = 100;

    // Why a change could not be saved; nothing when it was.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    static QString defaultFileURL();
    static ConfidenceReviewStore& shared();

    ConfidenceReviewStore(const ConfidenceReviewStore&) = delete;
    ConfidenceReviewStore& operator=(const ConfidenceReviewStore&) = delete;

    const std::vector<ConfidenceReview>& reviews() const { return edits_.contents(); }
    const QString& storageURL() const { return file_->path(); }

    // Puts the review first and drops the oldest beyond the cap. Made in the background: a
    // failure to save it is told to the user once.
    void insert(const ConfidenceReview& review);
    // The user's own changes: `done` hears, on the main thread, why one could not be saved (the
    // reviews then being as they were), or nothing once it was kept and announced. The forms
    // without `done` wait for the write (tools and tests; the page never waits).
    void removeLater(const QUuid& id, Done done);
    std::optional<QString> remove(const QUuid& id);
    void clearLater(Done done);
    std::optional<QString> clear();

    // Blocks until every change made so far is written and answered.
    void waitForPendingWrites() { edits_.waitForPendingWrites(); }

private:
    using Reviews = std::vector<ConfidenceReview>;
    ConfidenceReviewStore();
    void changeWhenWritten(QueuedStoreEdits<Reviews>::Edit edit, Done done);
    std::optional<QString> waitFor(const std::function<void(Done)>& change);

    std::shared_ptr<JsonStoreFile> file_;
    QueuedStoreEdits<Reviews> edits_;
};

} // namespace tavo
