#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavo {

// A dictation whose second transcript differed too much from the inserted text.
struct ConfidenceReview {
    QUuid id = QUuid::createUuid();
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    QString primaryText;            // as inserted, after post-processing
    QString alternateText;          // the second transcript
    std::optional<QString> context; // the target application's name, else its identifier
    double similarity = 0;          // word-set similarity of the two texts, 0 to 1

    QJsonObject toJson() const;
    static std::optional<ConfidenceReview> fromJson(const QJsonObject& object);
    friend bool operator==(const ConfidenceReview&, const ConfidenceReview&) = default;
};

} // namespace tavo
