#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <span>

namespace tavo {

// Which passage the user read for the saved voice.
enum class VoiceEnrollmentMode { quick, full };

QString rawValue(VoiceEnrollmentMode mode);
std::optional<VoiceEnrollmentMode> voiceEnrollmentModeFromRaw(const QString& raw);

// The user's saved reference voice, as described by "my-voice.json".
struct TavoVoiceProfile {
    QString name;
    QString transcript;
    double duration = 0; // seconds of reference audio
    QDateTime createdAt; // a new value for every recording: the synthesis engine's cache key
    int consentVersion = 1;
    std::optional<VoiceEnrollmentMode> enrollmentMode;
    // Where the owner's consent to clone this voice was given, when not on the Voice Studio
    // page: "commandLine" for the profile tool. Written only when set.
    std::optional<QString> consentSource;

    // Pretty-printed JSON with sorted keys; "createdAt" in seconds since 2001-01-01 UTC.
    QByteArray toJson() const;
    // Nothing when a required key is missing or of the wrong kind, or the mode is unknown.
    static std::optional<TavoVoiceProfile> fromJson(const QByteArray& json);

    friend bool operator==(const TavoVoiceProfile&, const TavoVoiceProfile&) = default;
};

// How a finished take measures up: long enough, loud enough and not clipped.
struct VoiceRecordingQuality {
    double duration = 0;
    float rms = 0;
    float peak = 0;
    double clippedFraction = 0; // share of samples at magnitude 0.98 or more
    double minimumDuration = 0;
    double maximumDuration = 0;

    // 16 kHz mono samples measured against the duration bounds.
    static VoiceRecordingQuality measure(std::span<const float> samples, double minimumDuration,
                                         double maximumDuration);

    // Whether the take may be saved; a take longer than the maximum still may.
    bool isAcceptable() const;
    // The verdict shown to the user. Callers decide on isAcceptable(), never on this text.
    QString message() const;
};

} // namespace tavo
