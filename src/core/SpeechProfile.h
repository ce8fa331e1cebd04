/*
 * Declares the speech profiles, a list to iterate over, and the functions that give their strings.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavo {

// How literally the transcript follows the speech.
enum class SpeechProfile { standard, disfluencyAssist, verbatim, softSpeech };

// speechProfileFromRaw searches this array, so an enumerator left out of it is never recognised
// from its raw string.
inline constexpr std::array allSpeechProfiles{SpeechProfile::standard, SpeechProfile::disfluencyAssist,
                                              SpeechProfile::verbatim, SpeechProfile::softSpeech};

QString rawValue(SpeechProfile);
std::optional<SpeechProfile> speechProfileFromRaw(const QString& raw);
QString title(SpeechProfile);
QString detail(SpeechProfile);

} // namespace tavo
