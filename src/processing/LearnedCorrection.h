#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavo {

// An approved correction rule: `heard` is replaced by `replacement` wherever it stands as a
// whole phrase, in every application or only in `bundleIdentifier`.
struct LearnedCorrection {
    QUuid id;
    QString heard;
    QString replacement;
    std::optional<QString> bundleIdentifier; // absent: everywhere
    QDateTime createdAt;
    qint64 useCount = 0;

    QJsonObject toJson() const;
    static std::optional<LearnedCorrection> fromJson(const QJsonObject& object);
    friend bool operator==(const LearnedCorrection&, const LearnedCorrection&) = default;
};

// A pending correction learned from the user's own edit of a pasted dictation.
struct CorrectionSuggestion {
    QUuid id;
    QString heard;
    QString replacement;
    std::optional<QString> bundleIdentifier; // the application the edit was seen in
    QDateTime createdAt;

    QJsonObject toJson() const;
    static std::optional<CorrectionSuggestion> fromJson(const QJsonObject& object);
    friend bool operator==(const CorrectionSuggestion&, const CorrectionSuggestion&) = default;
};

} // namespace tavo
