#pragma once

#include "core/JsonDate.h"
#include "core/PrivateSessionPolicy.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <optional>

namespace tavo {

// The target of one dictation: the application and text field that had the focus when the
// recording started. Taken once and carried with the recording through transcription,
// post-processing, insertion, history and learning. An immutable value; copy it freely.
// Capturing it from the desktop belongs to the platform layer.
struct AppContextSnapshot {
    qint32 processIdentifier = 0;            // 0 when no application had the focus
    std::optional<QString> bundleIdentifier; // the application's identifier (lower-case WM_CLASS class)
    std::optional<QString> applicationName;
    QDateTime capturedAt;
    bool isSecureField = false;        // the focused field was a password field
    bool privateSessionActive = false; // a private session was on at capture
    quint64 windowID = 0;              // X window of the focus; 0 when unknown
    std::optional<QRect> caretRect;    // caret or selection bounds in screen coordinates, if known

    // Computed on every read: a private list changed after capture counts.
    PrivateSessionPolicy privacyPolicy() const { return PrivateSessionPolicy::of(*this); }

    // JSON with the field names as keys; the two names, the window id (when known) and the caret
    // rectangle (when known) are left out when absent. The date takes the form of the embedding document.
    QJsonObject toJson(JsonDateForm dateForm) const;
    // Nothing when a required key (processIdentifier, capturedAt, isSecureField,
    // privateSessionActive) is missing or any key has the wrong type.
    static std::optional<AppContextSnapshot> fromJson(const QJsonObject& object, JsonDateForm dateForm);

    friend bool operator==(const AppContextSnapshot&, const AppContextSnapshot&) = default;
};

} // namespace tavo
