#pragma once

#include "core/JsonDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tavo {

// Reading and writing the records of the personal stores: identifiers as canonical
// upper-case UUID text, dates as seconds since 2001 unless a store says otherwise, optional
// fields left out when absent. Each decoder answers nothing when a required field is missing
// or has the wrong type, and a store that meets one such record keeps none of the file.
namespace StoreJson {

QString uuidText(const QUuid& id);
// A value of a record's object; nothing when it is missing or of another type.
std::optional<QUuid> uuid(const QJsonObject& object, const QString& key);
std::optional<QString> string(const QJsonObject& object, const QString& key);
std::optional<qint64> integer(const QJsonObject& object, const QString& key);
std::optional<double> number(const QJsonObject& object, const QString& key);
std::optional<bool> boolean(const QJsonObject& object, const QString& key);
std::optional<QDateTime> date(const QJsonObject& object, const QString& key,
                              JsonDateForm form = JsonDateForm::referenceSeconds);
// An optional string: absent or null is fine (out stays empty); false for any other type.
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);

// The document's top-level array or object; undefined for an empty document.
QJsonValue root(const QJsonDocument& document);

// Every element through `decode` (a callable from QJsonObject to std::optional<T>); nothing
// when the value is no array or any element fails.
template <class T, class Decode> std::optional<std::vector<T>> decodeArray(const QJsonValue& value, Decode decode) {
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    std::vector<T> result;
    result.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isObject()) return std::nullopt;
        std::optional<T> record = decode(element.toObject());
        if (!record) return std::nullopt;
        result.push_back(std::move(*record));
    }
    return result;
}

// Every element's toJson(), in order.
template <class T> QJsonArray encodeArray(const std::vector<T>& records) {
    QJsonArray array;
    for (const T& record : records)
        array.append(record.toJson());
    return array;
}

} // namespace StoreJson
} // namespace tavo
