/*
 * Turns a speech profile into its strings: a raw identifier that can be mapped back to the enum,
 * plus an English title and description for people to read. The lookup by raw string runs on the
 * forward mapping, so the two directions cannot disagree.
 */
#include "core/SpeechProfile.h"

namespace tavo {

QString rawValue(SpeechProfile profile) {
    // With no default label, a compiler that warns about unhandled enumerators can point out a
    // profile added without its string.
    switch (profile) {
    case SpeechProfile::standard: return QStringLiteral("standard");
    case SpeechProfile::disfluencyAssist: return QStringLiteral("disfluencyAssist");
    case SpeechProfile::verbatim: return QStringLiteral("verbatim");
    case SpeechProfile::softSpeech: return QStringLiteral("softSpeech");
    }
    // Reached only by a value outside the enumerators, such as a bad cast; the result is a null
    // string.
    return {};
}

// The match is exact and case-sensitive: "verbatim" gives verbatim, while "Verbatim" or an empty
// string gives nullopt.
std::optional<SpeechProfile> speechProfileFromRaw(const QString& raw) {
    for (SpeechProfile profile : allSpeechProfiles) {
        if (rawValue(profile) == raw) return profile;
    }
    return std::nullopt;
}

QString title(SpeechProfile profile) {
    switch (profile) {
    case SpeechProfile::standard: return QStringLiteral("Standard");
    case SpeechProfile::disfluencyAssist: return QStringLiteral("Polished Speech");
    case SpeechProfile::verbatim: return QStringLiteral("Every Word");
    case SpeechProfile::softSpeech: return QStringLiteral("Quiet Voice");
    }
    return {};
}

QString detail(SpeechProfile profile) {
    switch (profile) {
    case SpeechProfile::standard:
        return QStringLiteral("Keeps your wording intact and applies your approved spelling and vocabulary rules.");
    case SpeechProfile::disfluencyAssist:
        return QStringLiteral(
            "Removes filler sounds like “um,” repeated words, and anything you replace with “scratch that.”");
    case SpeechProfile::verbatim:
        return QStringLiteral(
            "Keeps fillers and repeated words exactly as spoken while still applying approved spellings.");
    case SpeechProfile::softSpeech:
        return QStringLiteral("Boosts quiet microphone input before transcription without rewriting what you said.");
    }
    return {};
}

} // namespace tavo
