/*
 * Turns the saved voice's description into JSON and back, and judges a recording by its samples.
 * Reading is strict: a profile with a missing or malformed required field is refused whole instead
 * of being filled with defaults. For a recording, measure() gathers the figures once, and
 * isAcceptable() and message() then work from those stored figures, not from the audio.
 */
#include "voice/VoiceProfile.h"

#include "core/JsonDate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tavo {
namespace {

// Durations rest on this rate: 48,000 samples count as three seconds, so audio captured at another
// rate must be converted first.
constexpr double kSampleRate = 16000.0;
constexpr float kClipLevel = 0.98f;

} // namespace

// These words are stored in the profile file and must match those voiceEnrollmentModeFromRaw()
// accepts. Any mode but quick is written as "full", so a new mode needs its own case in both
// functions.
QString rawValue(VoiceEnrollmentMode mode) {
    return mode == VoiceEnrollmentMode::quick ? QStringLiteral("quick") : QStringLiteral("full");
}

std::optional<VoiceEnrollmentMode> voiceEnrollmentModeFromRaw(const QString& raw) {
    if (raw == QLatin1String("quick")) return VoiceEnrollmentMode::quick;
    if (raw == QLatin1String("full")) return VoiceEnrollmentMode::full;
    return std::nullopt;
}

QByteArray TavoVoiceProfile::toJson() const {
    // QJsonObject keeps its keys sorted, which is the order the file is written in.
    QJsonObject object{
        {QStringLiteral("consentVersion"), consentVersion},
        {QStringLiteral("createdAt"), JsonDate::encode(createdAt)},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("name"), name},
        {QStringLiteral("transcript"), transcript},
    };
    // Unset options are left out rather than written as null, because fromJson() refuses a null in
    // either place.
    if (enrollmentMode) object.insert(QStringLiteral("enrollmentMode"), rawValue(*enrollmentMode));
    if (consentSource) object.insert(QStringLiteral("consentSource"), *consentSource);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<TavoVoiceProfile> TavoVoiceProfile::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue transcript = object.value(QStringLiteral("transcript"));
    const QJsonValue duration = object.value(QStringLiteral("duration"));
    const QJsonValue consent = object.value(QStringLiteral("consentVersion"));
    const std::optional<QDateTime> createdAt = JsonDate::decode(object.value(QStringLiteral("createdAt")));
    if (!name.isString() || !transcript.isString() || !duration.isDouble() || !consent.isDouble() || !createdAt)
        return std::nullopt;
    // JSON has a single number type, so a version such as 1.5 passes the kind check above and is
    // turned away here.
    if (!std::isfinite(duration.toDouble()) || consent.toDouble() != std::floor(consent.toDouble()))
        return std::nullopt;

    TavoVoiceProfile profile;
    profile.name = name.toString();
    profile.transcript = transcript.toString();
    profile.duration = duration.toDouble();
    profile.createdAt = *createdAt;
    profile.consentVersion = consent.toInt();
    // An absent key leaves the mode unset, while one that is present but not a known word refuses
    // the whole profile. A non-string value reads as empty text, which matches no mode.
    if (object.contains(QStringLiteral("enrollmentMode"))) {
        const QJsonValue mode = object.value(QStringLiteral("enrollmentMode"));
        profile.enrollmentMode = voiceEnrollmentModeFromRaw(mode.toString());
        if (!mode.isString() || !profile.enrollmentMode) return std::nullopt;
    }
    if (object.contains(QStringLiteral("consentSource"))) {
        const QJsonValue source = object.value(QStringLiteral("consentSource"));
        if (!source.isString()) return std::nullopt;
        profile.consentSource = source.toString();
    }
    return profile;
}

VoiceRecordingQuality VoiceRecordingQuality::measure(std::span<const float> samples, double minimumDuration,
                                                     double maximumDuration) {
    VoiceRecordingQuality quality;
    quality.minimumDuration = minimumDuration;
    quality.maximumDuration = maximumDuration;
    // Returns before the divisions by the sample count; the figures stay zero, but the bounds are
    // already set, so message() can still ask for the minimum length.
    if (samples.empty()) return quality;

    float peak = 0;
    std::size_t clipped = 0;
    double sumOfSquares = 0;
    for (const float x : samples) {
        const float magnitude = std::fabs(x);
        peak = std::max(peak, magnitude);
        if (magnitude >= kClipLevel) ++clipped;
        // Summed in double, since a float total over millions of samples would lose the small
        // squares of quiet passages.
        sumOfSquares += static_cast<double>(x * x);
    }
    const auto n = static_cast<double>(samples.size());
    quality.duration = n / kSampleRate;
    quality.rms = static_cast<float>(std::sqrt(sumOfSquares / n));
    quality.peak = peak;
    quality.clippedFraction = static_cast<double>(clipped) / n;
    return quality;
}

bool VoiceRecordingQuality::isAcceptable() const {
    // A few loud samples are tolerated, but not one at full scale: ten seconds hold 160,000
    // samples, of which up to 80 may reach 0.98, yet a single one at 0.999 fails the take.
    // message() repeats these limits, so change them in both places.
    return duration >= minimumDuration && rms >= 0.015f && clippedFraction <= 0.0005 && peak < 0.999f;
}

QString VoiceRecordingQuality::message() const {
    if (duration < minimumDuration) {
        // From 60 seconds up the minimum is given in minutes: 120 reads "2 minutes", 8 reads "8
        // seconds".
        const bool minutes = minimumDuration >= 60;
        const auto amount = static_cast<long long>(minutes ? minimumDuration / 60 : minimumDuration);
        return QStringLiteral("Keep reading—the recording needs at least %1%2.")
            .arg(amount)
            .arg(minutes ? QStringLiteral(" minutes") : QStringLiteral(" seconds"));
    }
    if (duration > maximumDuration) return QStringLiteral("That is enough audio. You can save this voice now.");
    if (rms < 0.015f)
        return QStringLiteral("The recording is too quiet. Move closer to your microphone and try again.");
    if (clippedFraction > 0.0005 || peak >= 0.999f)
        return QStringLiteral("The recording clipped. Move slightly farther from the microphone and try again.");
    return QStringLiteral("Clear recording • %1 seconds • ready to save")
        .arg(static_cast<long long>(std::round(duration)));
}

} // namespace tavo
