/*
 * Reads typed values out of JSON objects and writes the matching forms. Each reader checks the
 * JSON type before converting, because Qt's conversions return a default on a mismatch, which
 * would make a wrong field look like an empty text, a zero or false.
 */
#include "processing/StoreJson.h"

#include <cmath>

namespace tavo::StoreJson {
namespace {

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

} // namespace

QJsonValue root(const QJsonDocument& document) {
    if (document.isArray()) return document.array();
    if (document.isObject()) return document.object();
    // Undefined is no array, so decodeArray refuses it.
    return QJsonValue(QJsonValue::Undefined);
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuid(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Hyphens must stand at these four places and nowhere else, giving groups of 8, 4, 4, 4
        // and 12 digits. The check comes first because QUuid::fromString answers bad text with a
        // null id, not an error. Lower-case digits are accepted.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen != (text[i] == u'-')) return std::nullopt;
        if (!hyphen && !isHexDigit(text[i])) return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<QString> string(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes as 3, while 3.5 is refused. The bound lies just under 2^53, up to which a double
    // holds every integer exactly, and keeps the cast within range.
    if (number != std::trunc(number) || std::fabs(number) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<double> number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

std::optional<bool> boolean(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<QDateTime> date(const QJsonObject& object, const QString& key, JsonDateForm form) {
    return JsonDate::decode(object.value(key), form);
}

bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    const QJsonValue value = object.value(key);
    // `out` is not cleared here, so the caller must pass it in empty.
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value) object.insert(key, *value);
}

} // namespace tavo::StoreJson
