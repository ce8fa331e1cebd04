#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <optional>

namespace tavo {

// How a JSON document writes its dates. Most stores write a number of seconds since
// 1 January 2001 00:00:00 UTC; the history writes ISO 8601 text.
enum class JsonDateForm { referenceSeconds, iso8601 };

namespace JsonDate {

QJsonValue encode(const QDateTime& date, JsonDateForm form = JsonDateForm::referenceSeconds);
// Nothing when the value is not a date of that form.
std::optional<QDateTime> decode(const QJsonValue& value, JsonDateForm form = JsonDateForm::referenceSeconds);

} // namespace JsonDate
} // namespace tavo
