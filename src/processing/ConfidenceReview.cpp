/*
 * Turns a confidence review into a JSON object and back, for the store that keeps the list in a
 * file. Both directions use the same keys, so a key changed in one must change in the other.
 * Reading is strict: one required value that cannot be read gives no review at all, not a
 * half-filled one.
 */
#include "processing/ConfidenceReview.h"

#include "core/JsonDate.h"
#include "processing/StoreJson.h"

namespace tavo {

QJsonObject ConfidenceReview::toJson() const {
    QJsonObject object{{QStringLiteral("id"), StoreJson::uuidText(id)},
                       {QStringLiteral("createdAt"), JsonDate::encode(createdAt)},
                       {QStringLiteral("primaryText"), primaryText},
                       {QStringLiteral("alternateText"), alternateText},
                       {QStringLiteral("similarity"), similarity}};
    StoreJson::insertOptional(object, QStringLiteral("context"), context);
    return object;
}

std::optional<ConfidenceReview> ConfidenceReview::fromJson(const QJsonObject& object) {
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto createdAt = StoreJson::date(object, QStringLiteral("createdAt"));
    const auto primaryText = StoreJson::string(object, QStringLiteral("primaryText"));
    const auto alternateText = StoreJson::string(object, QStringLiteral("alternateText"));
    const auto similarity = StoreJson::number(object, QStringLiteral("similarity"));
    if (!id || !createdAt || !primaryText || !alternateText || !similarity) return std::nullopt;
    // Starts with a new id and the current time; both are overwritten below, so a review keeps its
    // stored id.
    ConfidenceReview review;
    if (!StoreJson::optionalString(object, QStringLiteral("context"), review.context)) return std::nullopt;
    review.id = *id;
    review.createdAt = *createdAt;
    review.primaryText = *primaryText;
    review.alternateText = *alternateText;
    review.similarity = *similarity;
    return review;
}

} // namespace tavo
