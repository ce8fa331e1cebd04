#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavo {

// Writes one compact JSON object whose keys keep the order they were added in (QJsonObject
// sorts them), for records whose layout names a key order.
class OrderedJson {
public:
    void add(const char* key, const QString& value);
    void add(const char* key, double value);
    // A value that is already JSON text (a nested object or array).
    void addRaw(const char* key, const QByteArray& json);
    QByteArray finished() const;

    static QByteArray array(const QList<QByteArray>& jsonValues);
    static QByteArray string(const QString& value);
    // Canonical upper-case form with hyphens, as the stores write identifiers.
    static QString uuid(const QUuid& value);
    static std::optional<QUuid> uuidFrom(const QString& text);
    // Seconds since 2001-01-01 00:00:00 UTC, the stores' date representation.
    static double referenceSeconds(const QDateTime& date);
    static std::optional<QDateTime> fromReferenceSeconds(double seconds);

private:
    QByteArray m_body;
};

} // namespace tavo
