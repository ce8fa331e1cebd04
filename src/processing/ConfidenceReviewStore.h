#pragma once

#include "processing/ConfidenceReview.h"
#include "processing/JsonListFile.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace tavo {

// The stored confidence reviews ("confidence-reviews.json"), newest first, at most 100. There
// is exactly one store, on its default file. Lives on the main thread; every change is saved
// at once and announced with "TavoConfidenceReviewsDidChange", also when the write failed.
class ConfidenceReviewStore {
public:
    static constexpr std::size_t maximumReviews = 100;

    static QString defaultFileURL();
    static ConfidenceReviewStore& shared();

    ConfidenceReviewStore(const ConfidenceReviewStore&) = delete;
    ConfidenceReviewStore& operator=(const ConfidenceReviewStore&) = delete;

    const std::vector<ConfidenceReview>& reviews() const { return reviews_; }
    const QString& storageURL() const { return file_.path(); }

    // Puts the review first and drops the oldest beyond the cap. Made in the background: a
    // failure to save it is told to the user once.
    void insert(const ConfidenceReview& review);
    // The user's own changes answer why they could not be saved, the reviews then being as they were.
    std::optional<QString> remove(const QUuid& id);
    std::optional<QString> clear();

private:
    ConfidenceReviewStore();
    void save();
    std::optional<QString> saveOrUndo(std::vector<ConfidenceReview> before);

    JsonListFile<ConfidenceReview> file_;
    std::vector<ConfidenceReview> reviews_;
};

} // namespace tavo
