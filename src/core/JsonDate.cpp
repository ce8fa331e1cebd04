#include "core/JsonDate.h"

#include <QRegularExpression>

#include <cmath>

namespace tavo::JsonDate {
namespace {

// 2001-01-01T00:00:00Z as seconds since the Unix epoch.
constexpr double referenceEpoch = 978307200.0;

// A full date and time with an explicit zone ("Z" or an offset). Qt alone would also take a
// bare date or a time without a zone and read it in the machine's own time zone.
bool isInternetDateTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    return form.match(text).hasMatch();
}

} // namespace

QJsonValue encode(const QDateTime& date, JsonDateForm form) {
    if (form == JsonDateForm::iso8601) return date.toUTC().toString(Qt::ISODate);
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceEpoch;
}

std::optional<QDateTime> decode(const QJsonValue& value, JsonDateForm form) {
    if (form == JsonDateForm::iso8601) {
        if (!value.isString() || !isInternetDateTime(value.toString())) return std::nullopt;
        QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!date.isValid()) return std::nullopt;
        return date.toUTC();
    }
    if (!value.isDouble()) return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds)) return std::nullopt;
    const double msecs = std::round((seconds + referenceEpoch) * 1000.0);
    // Beyond what a QDateTime holds, the number is no date.
    if (std::fabs(msecs) > 8.0e15) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), Qt::UTC);
}

} // namespace tavo::JsonDate
