#pragma once

#include "voice/VoiceProfile.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>

namespace tavo {

// The one saved voice: a 16 kHz mono float reference recording ("my-voice-reference.wav")
// and its description ("my-voice.json") in the profile folder, plus the "Generated" folder
// for synthesised speech. No state of its own: every call looks at the disk. Failures that
// reach the caller are TavoError sentences.
class VoiceProfileStore {
public:
    static constexpr int sampleRate = 16000;
    // A quick take keeps at most 18 s, so a saved quick voice always fits the synthesis bounds.
    static constexpr std::size_t maximumQuickSamples = 18 * sampleRate;

    static const QString& quickEnrollmentScript();
    static const QString& fullEnrollmentScript();

    // TAVO_VOICE_PROFILE_ROOT when it is set and not empty, else "Tavo/Voice Studio" in the
    // application data folder. Evaluated on every call; nothing is created.
    static QString directory();
    static QString referencePath();
    static QString profilePath();
    static QString generatedDirectory();
    // "Tavo Voice Recording Preview.wav" in the temporary folder.
    static QString previewPath();

    // Creates the profile folder and its "Generated" folder.
    static void ensureDirectories();
    // Stores a new reference and its profile; the old reference is replaced in one rename, so
    // a failed save leaves the previous voice as it was.
    static TavoVoiceProfile save(std::span<const float> samples, const QString& name, VoiceEnrollmentMode mode,
                                 std::optional<QString> consentSource = std::nullopt);
    // The saved voice; nothing when the profile is unreadable or the reference is missing.
    static std::optional<TavoVoiceProfile> load();
    // Removes the reference and then the profile; missing files are fine. Generated files stay.
    static void remove();
    // Writes the take for listening before it is saved; returns where.
    static QString writePreview(std::span<const float> samples);
    // The take for listening is no record: it goes when Tavo quits. Errors are ignored.
    static void removePreview();
    // A fresh, unused location for generated speech: "Tavo Voice — <local time>.wav", with
    // " (2)", " (3)", … when that name is already taken within the same second.
    static QString newGeneratedURL();

    static VoiceRecordingQuality recordingQuality(std::span<const float> samples, double minimumDuration,
                                                  double maximumDuration) {
        return VoiceRecordingQuality::measure(samples, minimumDuration, maximumDuration);
    }

private:
    static void writeMonoWAV(std::span<const float> samples, int rate, const QString& path);
};

} // namespace tavo
