#pragma once

#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfile.h"

#include <QString>

#include <optional>

namespace tavo {

// Where the Voice Studio page stands, as refreshState reads it.
struct VoiceStudioFacts {
    std::optional<TavoVoiceProfile> profile; // the saved voice
    bool engineInstalled = false;            // every model file present with its size
    bool installing = false;
    bool generating = false;
    bool recording = false;
    bool takePending = false; // an accepted take waits to be saved
    bool hasOutput = false;
    bool hasText = false; // the script is not blank
    bool consentChecked = false;
    VoiceEnrollmentMode selectedMode = VoiceEnrollmentMode::quick;
    std::optional<QString> voiceFeedback;
    std::optional<QString> modelFeedback;
    std::optional<QString> generationFeedback;
};

enum class VoiceStudioTone { secondary, accent };

enum class VoiceStudioStepState { complete, current, upcoming };

struct VoiceStudioStep {
    VoiceStudioStepState state = VoiceStudioStepState::upcoming;
    QString status;
    friend bool operator==(const VoiceStudioStep&, const VoiceStudioStep&) = default;
};

// Every label, title and switch of the page for one set of facts. An absent text means "leave
// what the control shows": a running recording, installation or generation owns those lines.
struct VoiceStudioPresentation {
    // Voice card.
    QString profileStatus;
    VoiceStudioTone profileStatusTone = VoiceStudioTone::secondary;
    std::optional<QString> voiceName; // the saved name, shown in the name field
    bool nameEditable = true;
    std::optional<QString> quality;
    VoiceStudioTone qualityTone = VoiceStudioTone::secondary;
    bool consentForcedOn = false; // a saved voice: checked and locked
    double scriptOpacity = 1.0;
    std::optional<QString> recordTitle;
    bool recordEnabled = false;
    bool saveVisible = false;
    bool previewVisible = false;
    bool deleteVisible = false;

    // Engine card.
    std::optional<QString> modelStatus;
    QString modelButtonTitle;
    bool modelButtonEnabled = true;
    bool engineFilesVisible = false; // the way to install the engine's files by hand, offline

    // Workflow rail.
    VoiceStudioStep recordStep;
    VoiceStudioStep engineStep;
    VoiceStudioStep createStep;
    VoiceStudioStep outputStep;

    // Generation card.
    bool generateEnabled = false;
    std::optional<QString> setupStatus;
    VoiceStudioTone setupTone = VoiceStudioTone::secondary;
    std::optional<QString> generateTitle;
    std::optional<QString> generationStatus;
    bool outputActionsEnabled = false;
};

namespace VoiceStudioTexts {
// A voice the synthesis engine accepts: recorded with the quick passage, 8 to 18 seconds long.
bool isUsable(const TavoVoiceProfile& profile);
// Seconds as "m:ss", rounded to the nearest second (halves away from zero); 83.4 reads 1:23.
QString durationString(double seconds);
// "1,234 characters" in the user's locale, counting user-perceived characters.
QString characterCount(const QString& text);
// "✓ <name> is saved and ready · <n> seconds · <date>".
QString savedVoiceStatus(const TavoVoiceProfile& profile);
// Offline, the engine's files can be fetched elsewhere: their names, exact sizes and folder.
QString engineFiles(const std::vector<VoiceModelFile>& manifest, const QString& folder);
} // namespace VoiceStudioTexts

VoiceStudioPresentation presentVoiceStudio(const VoiceStudioFacts& facts);

} // namespace tavo
