#include "processing/ConfidenceReviewStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "processing/StoreJson.h"

namespace tavo {

QString ConfidenceReviewStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("confidence-reviews.json"));
}

ConfidenceReviewStore& ConfidenceReviewStore::shared() {
    static ConfidenceReviewStore store;
    return store;
}

ConfidenceReviewStore::ConfidenceReviewStore() : file_(defaultFileURL()), reviews_(file_.load()) {}

void ConfidenceReviewStore::insert(const ConfidenceReview& review) {
    reviews_.insert(reviews_.begin(), review);
    if (reviews_.size() > maximumReviews) reviews_.resize(maximumReviews);
    save();
}

std::optional<QString> ConfidenceReviewStore::remove(const QUuid& id) {
    std::vector<ConfidenceReview> before = reviews_;
    std::erase_if(reviews_, [&](const ConfidenceReview& review) { return review.id == id; });
    return saveOrUndo(std::move(before));
}

std::optional<QString> ConfidenceReviewStore::clear() {
    std::vector<ConfidenceReview> before = std::move(reviews_);
    reviews_.clear();
    return saveOrUndo(std::move(before));
}

std::optional<QString> ConfidenceReviewStore::saveOrUndo(std::vector<ConfidenceReview> before) {
    if (std::optional<QString> failure = file_.saveOrUndo(reviews_, std::move(before))) return failure;
    NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
    return std::nullopt;
}

void ConfidenceReviewStore::save() {
    file_.save(reviews_);
    NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
}

} // namespace tavo
