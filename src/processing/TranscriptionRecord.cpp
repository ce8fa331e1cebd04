/*
 * Converts one history record to a JSON object and back. Writing puts the fields under fixed keys;
 * reading first gathers the required keys and gives up as a whole when one of them is absent or
 * unusable, so a caller gets a complete record or nothing. The source travels as text, and
 * rawValue is the one table behind both directions.
 */
#include "processing/TranscriptionRecord.h"

#include "processing/StoreJson.h"

#include <cmath>

namespace tavo {

QString rawValue(TranscriptionSource source) {
    switch (source) {
    case TranscriptionSource::dictation: return QStringLiteral("dictation");
    case TranscriptionSource::file: return QStringLiteral("file");
    case TranscriptionSource::meeting: return QStringLiteral("meeting");
    }
    // With no default label above, the compiler can warn when a new enumerator lacks its case;
    // this line serves values outside the enumeration.
    return {};
}

// Matches through rawValue, case-sensitively, so "File" gives nothing. A new source also needs its
// entry in allTranscriptionSources: without it, records would be written but refused when read.
std::optional<TranscriptionSource> transcriptionSourceFromRaw(const QString& raw) {
    for (TranscriptionSource source : allTranscriptionSources) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

QJsonObject TranscriptionRecord::toJson() const {
    QJsonObject object{{QStringLiteral("id"), StoreJson::uuidText(id)},
                       {QStringLiteral("createdAt"), JsonDate::encode(createdAt, JsonDateForm::iso8601)},
                       {QStringLiteral("text"), text},
                       // JSON has no infinity or NaN: written as they are, they would come back as
                       // null and make the whole history unreadable.
                       {QStringLiteral("duration"), std::isfinite(duration) ? duration : 0.0},
                       {QStringLiteral("modelName"), modelName},
                       {QStringLiteral("source"), rawValue(source)},
                       {QStringLiteral("processedLocally"), processedLocally}};
    StoreJson::insertOptional(object, QStringLiteral("context"), context);
    return object;
}

std::optional<TranscriptionRecord> TranscriptionRecord::fromJson(const QJsonObject& object) {
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto createdAt = StoreJson::date(object, QStringLiteral("createdAt"), JsonDateForm::iso8601);
    const auto text = StoreJson::string(object, QStringLiteral("text"));
    const auto duration = StoreJson::number(object, QStringLiteral("duration"));
    const auto modelName = StoreJson::string(object, QStringLiteral("modelName"));
    const auto source = StoreJson::string(object, QStringLiteral("source"));
    const auto processedLocally = StoreJson::boolean(object, QStringLiteral("processedLocally"));
    if (!id || !createdAt || !text || !duration || !modelName || !source || !processedLocally) return std::nullopt;
    const auto knownSource = transcriptionSourceFromRaw(*source);
    if (!knownSource) return std::nullopt;
    // Starts with a random id and the current time from the member defaults; both are overwritten
    // below.
    TranscriptionRecord record;
    // The helper fills the context in place, and a false return refuses the whole record.
    if (!StoreJson::optionalString(object, QStringLiteral("context"), record.context)) return std::nullopt;
    record.id = *id;
    record.createdAt = *createdAt;
    record.text = *text;
    record.duration = *duration;
    record.modelName = *modelName;
    record.source = *knownSource;
    record.processedLocally = *processedLocally;
    return record;
}

} // namespace tavo
