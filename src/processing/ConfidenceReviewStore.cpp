/*
 * Keeps the list of confidence reviews in memory and in its JSON file, through one shared store. A
 * review found in the background enters the list at once, while removing and clearing go through
 * edits that count only once written. The blocking forms start the same edits and then wait for
 * the queue.
 */
#include "processing/ConfidenceReviewStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "processing/StoreJson.h"

#include <algorithm>

namespace tavo {

QString ConfidenceReviewStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("confidence-reviews.json"));
}

ConfidenceReviewStore& ConfidenceReviewStore::shared() {
    static ConfidenceReviewStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

// The file must be set up before the edits, which take it and load their first contents from it; a
// load that gives nothing starts an empty list.
ConfidenceReviewStore::ConfidenceReviewStore()
    : file_(std::make_shared<JsonStoreFile>(defaultFileURL())),
      edits_(
          file_, QStringLiteral("tavo.reviews"),
          [](const Reviews& reviews) { return QJsonDocument(StoreJson::encodeArray(reviews)); },
          file_
              ->load<Reviews>([](const QJsonDocument& document) {
                  return StoreJson::decodeArray<ConfidenceReview>(StoreJson::root(document),
                                                                  ConfidenceReview::fromJson);
              })
              .value_or(Reviews{})) {}

void ConfidenceReviewStore::insert(const ConfidenceReview& review) {
    // A review found in the background never waits for the disk; a failed write is told once.
    edits_.changeNow([&review](Reviews& reviews) {
        reviews.insert(reviews.begin(), review);
        // The newest is first, so the cut falls on the oldest: a full list of 100 grows to 101 and
        // loses its last.
        if (reviews.size() > maximumReviews) reviews.resize(maximumReviews);
    });
    NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
}

void ConfidenceReviewStore::removeLater(const QUuid& id, Done done) {
    changeWhenWritten(
        [id](Reviews& reviews) {
            // The id is captured by value because the edit may run after the caller has returned.
            // An unknown id erases nothing.
            std::erase_if(reviews, [&](const ConfidenceReview& review) { return review.id == id; });
        },
        std::move(done));
}

std::optional<QString> ConfidenceReviewStore::remove(const QUuid& id) {
    return waitFor([&](Done done) { removeLater(id, std::move(done)); });
}

void ConfidenceReviewStore::clearLater(Done done) {
    // What is cleared is what the user saw: a review found meanwhile stays.
    std::vector<QUuid> seen;
    for (const ConfidenceReview& review : reviews())
        seen.push_back(review.id);
    changeWhenWritten(
        [seen = std::move(seen)](Reviews& reviews) {
            // With A and B listed at the call and C inserted before this runs, A and B go and C
            // stays.
            std::erase_if(reviews, [&](const ConfidenceReview& review) {
                return std::find(seen.begin(), seen.end(), review.id) != seen.end();
            });
        },
        std::move(done));
}

std::optional<QString> ConfidenceReviewStore::clear() {
    return waitFor([&](Done done) { clearLater(std::move(done)); });
}

void ConfidenceReviewStore::changeWhenWritten(QueuedStoreEdits<Reviews>::Edit edit, Done done) {
    edits_.changeWhenWritten(std::move(edit), [done = std::move(done)](const std::optional<QString>& failure) {
        // Announced before the caller hears of it; a failed write changes nothing and is not
        // announced.
        if (!failure) NotificationCenter::shared().post(Notification::confidenceReviewsDidChange);
        if (done) done(failure);
    });
}

std::optional<QString> ConfidenceReviewStore::waitFor(const std::function<void(Done)>& change) {
    std::optional<QString> result;
    // Writes to a local by reference, so the wait below must come before the return: it ends only
    // when the change is answered.
    change([&result](const std::optional<QString>& failure) { result = failure; });
    waitForPendingWrites();
    return result;
}

} // namespace tavo
