/*
 * Turns correction rules and suggestions into JSON objects and back, using the same keys in both
 * directions. Decoding is all or nothing: the required fields are gathered as optionals first, and
 * the record is filled only once they are all there. A required key renamed on one side alone
 * would make records that were just saved undecodable.
 */
#include "processing/LearnedCorrection.h"

#include "processing/StoreJson.h"

namespace tavo {

QJsonObject LearnedCorrection::toJson() const {
    QJsonObject object{{QStringLiteral("id"), StoreJson::uuidText(id)},
                       {QStringLiteral("heard"), heard},
                       {QStringLiteral("replacement"), replacement},
                       {QStringLiteral("createdAt"), JsonDate::encode(createdAt)},
                       {QStringLiteral("useCount"), useCount}};
    // An absent identifier leaves the key out, and fromJson reads a missing key back as absent, so
    // the round trip keeps a rule without an application as it is.
    StoreJson::insertOptional(object, QStringLiteral("bundleIdentifier"), bundleIdentifier);
    return object;
}

std::optional<LearnedCorrection> LearnedCorrection::fromJson(const QJsonObject& object) {
    LearnedCorrection rule;
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto heard = StoreJson::string(object, QStringLiteral("heard"));
    const auto replacement = StoreJson::string(object, QStringLiteral("replacement"));
    const auto createdAt = StoreJson::date(object, QStringLiteral("createdAt"));
    const auto useCount = StoreJson::integer(object, QStringLiteral("useCount"));
    // The use count is required although the struct defaults it to 0: an object without it, or
    // with 1.5, is refused.
    if (!id || !heard || !replacement || !createdAt || !useCount) return std::nullopt;
    // Absent and null both pass and leave the field empty. A value of another type, such as a
    // number, refuses the record instead of quietly turning the rule into one for every
    // application.
    if (!StoreJson::optionalString(object, QStringLiteral("bundleIdentifier"), rule.bundleIdentifier))
        return std::nullopt;
    rule.id = *id;
    rule.heard = *heard;
    rule.replacement = *replacement;
    rule.createdAt = *createdAt;
    rule.useCount = *useCount;
    return rule;
}

QJsonObject CorrectionSuggestion::toJson() const {
    QJsonObject object{{QStringLiteral("id"), StoreJson::uuidText(id)},
                       {QStringLiteral("heard"), heard},
                       {QStringLiteral("replacement"), replacement},
                       {QStringLiteral("createdAt"), JsonDate::encode(createdAt)}};
    StoreJson::insertOptional(object, QStringLiteral("bundleIdentifier"), bundleIdentifier);
    return object;
}

std::optional<CorrectionSuggestion> CorrectionSuggestion::fromJson(const QJsonObject& object) {
    CorrectionSuggestion suggestion;
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto heard = StoreJson::string(object, QStringLiteral("heard"));
    const auto replacement = StoreJson::string(object, QStringLiteral("replacement"));
    const auto createdAt = StoreJson::date(object, QStringLiteral("createdAt"));
    // A suggestion carries no use count, so four fields are enough here.
    if (!id || !heard || !replacement || !createdAt) return std::nullopt;
    if (!StoreJson::optionalString(object, QStringLiteral("bundleIdentifier"), suggestion.bundleIdentifier))
        return std::nullopt;
    suggestion.id = *id;
    suggestion.heard = *heard;
    suggestion.replacement = *replacement;
    suggestion.createdAt = *createdAt;
    return suggestion;
}

} // namespace tavo
