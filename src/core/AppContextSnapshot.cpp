/*
 * Turns a snapshot into JSON and back for the documents that embed it. Writing leaves out what is
 * unknown; reading is strict and all or nothing, so one bad value rejects the whole snapshot
 * rather than yielding a half-filled one. Both directions must agree on the keys, on the text form
 * of the window id, on the order of the caret numbers and on the date form the caller passes.
 */
#include "core/AppContextSnapshot.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace tavo {
namespace {

// Accepts a whole number within the limits, both included: 3.0 passes, 3.5 does not. NaN fails the
// comparison with its truncation and infinity fails the range, so the cast is defined for whatever
// gets that far.
std::optional<qint64> integer(const QJsonValue& value, double min, double max) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < min || number > max) return std::nullopt;
    return static_cast<qint64>(number);
}

// An optional string: absent or null gives nothing; any other type is a decoding error.
bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    // An absent key leaves `out` untouched, so the caller must pass one that is still empty. An
    // empty string counts as present.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

} // namespace

QJsonObject AppContextSnapshot::toJson(JsonDateForm dateForm) const {
    QJsonObject object;
    object.insert(QStringLiteral("processIdentifier"), processIdentifier);
    if (bundleIdentifier) object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    if (applicationName) object.insert(QStringLiteral("applicationName"), *applicationName);
    object.insert(QStringLiteral("capturedAt"), JsonDate::encode(capturedAt, dateForm));
    object.insert(QStringLiteral("isSecureField"), isSecureField);
    object.insert(QStringLiteral("privateSessionActive"), privateSessionActive);
    // Window ids exceed what a JSON number holds exactly, so they travel as text.
    if (windowID != 0) object.insert(QStringLiteral("windowID"), QString::number(windowID));
    if (caretRect) {
        object.insert(QStringLiteral("caretRect"),
                      QJsonArray{caretRect->x(), caretRect->y(), caretRect->width(), caretRect->height()});
    }
    return object;
}

std::optional<AppContextSnapshot> AppContextSnapshot::fromJson(const QJsonObject& object, JsonDateForm dateForm) {
    AppContextSnapshot snapshot;
    // The limits are those of the 32-bit field, which a double holds exactly, so the narrowing
    // below loses nothing.
    const auto pid = integer(object.value(QStringLiteral("processIdentifier")), std::numeric_limits<qint32>::min(),
                             std::numeric_limits<qint32>::max());
    if (!pid) return std::nullopt;
    snapshot.processIdentifier = static_cast<qint32>(*pid);
    if (!optionalString(object, QStringLiteral("bundleIdentifier"), snapshot.bundleIdentifier)) return std::nullopt;
    if (!optionalString(object, QStringLiteral("applicationName"), snapshot.applicationName)) return std::nullopt;
    const auto date = JsonDate::decode(object.value(QStringLiteral("capturedAt")), dateForm);
    if (!date) return std::nullopt;
    snapshot.capturedAt = *date;
    const QJsonValue secure = object.value(QStringLiteral("isSecureField"));
    const QJsonValue session = object.value(QStringLiteral("privateSessionActive"));
    // `toBool` would read a missing or mistyped value as false and so turn a password field into
    // an ordinary one; the types are checked first.
    if (!secure.isBool() || !session.isBool()) return std::nullopt;
    snapshot.isSecureField = secure.toBool();
    snapshot.privateSessionActive = session.toBool();

    // Absent or null keeps the default 0, meaning unknown. A JSON number is refused even when it
    // is small, because the writer stores text.
    const QJsonValue window = object.value(QStringLiteral("windowID"));
    if (window.isString()) {
        bool ok = false;
        snapshot.windowID = window.toString().toULongLong(&ok);
        // Text that is no unsigned 64-bit number, the empty string included, rejects the snapshot.
        if (!ok) return std::nullopt;
    } else if (!window.isUndefined() && !window.isNull()) {
        return std::nullopt;
    }
    const QJsonValue caret = object.value(QStringLiteral("caretRect"));
    if (caret.isArray()) {
        const QJsonArray parts = caret.toArray();
        if (parts.size() != 4) return std::nullopt;
        int numbers[4] = {};
        for (int i = 0; i < 4; ++i) {
            const auto n = integer(parts.at(i), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            if (!n) return std::nullopt;
            numbers[i] = static_cast<int>(*n);
        }
        // The order is x, y, width, height, as `toJson` writes it: [100, 200, 2, 18] is a caret 2
        // wide and 18 high, not a pair of corners.
        snapshot.caretRect = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    } else if (!caret.isUndefined() && !caret.isNull()) {
        return std::nullopt;
    }
    return snapshot;
}

} // namespace tavo
