#include "meetings/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

namespace tavo {

namespace {

// QJsonDocument writes only whole arrays or objects; a one-element array gives the exact
// escaping and number form of a single value.
QByteArray valueJson(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

} // namespace

void OrderedJson::add(const char* key, const QString& value) { addRaw(key, string(value)); }

void OrderedJson::add(const char* key, double value) { addRaw(key, valueJson(QJsonValue(value))); }

void OrderedJson::addRaw(const char* key, const QByteArray& json) {
    if (!m_body.isEmpty()) m_body += ',';
    m_body += string(QString::fromLatin1(key)) + ':' + json;
}

QByteArray OrderedJson::finished() const { return '{' + m_body + '}'; }

QByteArray OrderedJson::array(const QList<QByteArray>& jsonValues) { return '[' + jsonValues.join(',') + ']'; }

QByteArray OrderedJson::string(const QString& value) { return valueJson(QJsonValue(value)); }

QString OrderedJson::uuid(const QUuid& value) { return value.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> OrderedJson::uuidFrom(const QString& text) {
    const QUuid value = QUuid::fromString(text);
    // fromString answers the nil identifier for text it cannot read, yet the nil identifier
    // itself is a valid value.
    if (value.isNull() && text.compare(uuid(QUuid()), Qt::CaseInsensitive) != 0) return std::nullopt;
    return value;
}

double OrderedJson::referenceSeconds(const QDateTime& date) {
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

std::optional<QDateTime> OrderedJson::fromReferenceSeconds(double seconds) {
    // Far beyond any real date; keeps the millisecond conversion in range.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e12) return std::nullopt;
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

} // namespace tavo
