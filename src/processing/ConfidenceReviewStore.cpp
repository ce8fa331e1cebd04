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

ConfidenceReviewStore::ConfidenceReviewStore()
    : file_(std::make_shared<JsonStoreFile>(defaultFileURL())),
      writer_(std::make_unique<QueuedStoreWriter>(file_, QStringLiteral("tavo.reviews"))) {
    auto loaded = file_->load<std::vector<ConfidenceReview>>([](const QJsonDocument& document) {
        return StoreJson::decodeArray<ConfidenceReview>(StoreJson::root(document), ConfidenceReview::fromJson);
    });
    if (loaded) reviews_ = std::move(*loaded);
}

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
    // The user's own change: its answer is awaited, after the reviews queued before it.
    std::optional<QString> result;
    writer_->write(QJsonDocument(StoreJson::encodeArray(reviews_)),
                   [&result](const std::optional<QString>& failure) { result = failure; });
    writer_->waitForPendingWrites();
    if (result) {
        reviews_ = std::move(before);
        return result;
    }
    NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
    return std::nullopt;
}

void ConfidenceReviewStore::save() {
    // A review found in the background never waits for the disk; a failed write is told once.
    writer_->write(QJsonDocument(StoreJson::encodeArray(reviews_)),
                   [file = file_](const std::optional<QString>& failure) {
                       if (failure) file->reportFailedSave(*failure);
                   });
    NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
}

} // namespace tavo
