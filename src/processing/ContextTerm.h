#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace tavo {

// Where a vocabulary term came from; stored as its case name.
enum class ContextTermSource { contacts, calendar, project, manual };

inline constexpr std::array allContextTermSources{ContextTermSource::contacts, ContextTermSource::calendar,
                                                  ContextTermSource::project, ContextTermSource::manual};

QString rawValue(ContextTermSource source);
std::optional<ContextTermSource> contextTermSourceFromRaw(const QString& raw);

// One name or phrase of the user's context vocabulary.
struct ContextTerm {
    QUuid id;
    QString value; // cleaned: 4 to 80 characters, at least one letter
    ContextTermSource source = ContextTermSource::manual;
    std::optional<QString> bundleIdentifier; // absent: every application
    QDateTime createdAt;

    QJsonObject toJson() const;
    static std::optional<ContextTerm> fromJson(const QJsonObject& object);
    friend bool operator==(const ContextTerm&, const ContextTerm&) = default;
};

} // namespace tavo
