/*
 * Turns one snapshot of the Voice Studio page into the texts, tones and switches its controls
 * should show, and formats the strings they use. The controller gathers the facts and passes them
 * to presentVoiceStudio, which decides once whether the saved voice is usable and then fills one
 * presentation, card by card. No widget is touched and no state is kept here, so equal facts lead
 * to the same page. An optional text that stays unset tells the controller to leave the line as it
 * is, which matters while a recording, installation or generation is writing its own progress
 * there.
 */
#include "voice/studio/VoiceStudioPresentation.h"

#include "core/Graphemes.h"
#include "processing/LocalizedDates.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"

#include <QLocale>

#include <cmath>

namespace tavo {

namespace VoiceStudioTexts {

// The transcript must equal the current quick passage character for character, so a voice saved
// with another text counts as older and needs a new sample. Both duration limits are inclusive:
// 8.0 and 18.0 pass, 18.1 does not.
bool isUsable(const TavoVoiceProfile& profile) {
    return profile.transcript == VoiceProfileStore::quickEnrollmentScript() && profile.duration >= 8.0 &&
           profile.duration <= 18.0;
}

QString durationString(double seconds) {
    // Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and reads 1:00,
    // not 0:60. Negative input is raised to 0. There is no hour field: 3600 reads 60:00.
    const auto whole = std::max<long long>(0, std::llround(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString characterCount(const QString& text) {
    return QLocale().toString(static_cast<qlonglong>(Graphemes::count(text))) + QStringLiteral(" characters");
}

// The length is rounded to whole seconds, 12.6 giving 13. The creation time is converted to local
// time before its date is taken; otherwise a voice saved near midnight could show the neighbouring
// day.
QString savedVoiceStatus(const TavoVoiceProfile& profile) {
    return QStringLiteral("✓ %1 is saved and ready · %2 seconds · %3")
        .arg(profile.name)
        .arg(std::llround(profile.duration))
        .arg(LocalizedDates::mediumDate(profile.createdAt.toLocalTime().date()));
}

QString engineFiles(const std::vector<VoiceModelFile>& manifest, const QString& folder) {
    QStringList files;
    for (const VoiceModelFile& file : manifest)
        files << QStringLiteral("%1 (%2 bytes)").arg(file.path, QLocale().toString(file.size));
    // Passing the three values in one arg call replaces the markers in a single pass, so a percent
    // sign followed by a digit in a folder or file name is not taken for a marker.
    return QStringLiteral("Offline, place these files in %1: %2. %3 checks each one by its size and SHA-256 as it "
                          "checks a download, keeps those that match and sets the others aside.")
        .arg(folder, files.join(QStringLiteral(", ")), QStringLiteral("Install Voice Engine"));
}

} // namespace VoiceStudioTexts

namespace {

using Step = VoiceStudioStepState;

// Fills the voice card from three cases: no voice, a usable one, and a saved one that must be
// recorded again. The caller derives usable from the profile, so usable implies saved, and the
// profile is read only where it exists.
void presentVoiceCard(const VoiceStudioFacts& f, bool usable, VoiceStudioPresentation& p) {
    const bool saved = f.profile.has_value();
    if (!saved) {
        p.profileStatus = QStringLiteral("Record one short, three-sentence sample. It stays private on this computer.");
    } else if (usable) {
        p.profileStatus = VoiceStudioTexts::savedVoiceStatus(*f.profile);
    } else {
        p.profileStatus = QStringLiteral("New voice sample needed · the older recording can repeat its setup script.");
    }
    p.profileStatusTone = usable ? VoiceStudioTone::accent : VoiceStudioTone::secondary;
    // Without a saved voice the name stays unset, so a refresh does not overwrite what the user is
    // typing.
    if (saved) p.voiceName = f.profile->name;
    p.nameEditable = !saved;

    // Feedback from the last action wins over the stock hints. When no voice is saved and a take
    // is running or waiting, no branch sets quality, so the reading prompt or the verdict on the
    // take stays visible.
    if (saved) {
        if (f.voiceFeedback) {
            p.quality = f.voiceFeedback;
        } else if (usable && f.engineInstalled) {
            p.quality = QStringLiteral("Ready. Type on the right, then choose Generate in My Voice.");
        } else if (usable) {
            p.quality = QStringLiteral(
                "Next: install the voice engine on the right. Tavo handles the downloaded files automatically.");
        } else {
            p.quality = QStringLiteral("Choose Record Again and read the three short sentences exactly as written.");
        }
    } else if (!f.takePending && !f.recording) {
        if (f.voiceFeedback)
            p.quality = f.voiceFeedback;
        else if (f.selectedMode == VoiceEnrollmentMode::full)
            p.quality = QStringLiteral("Legacy extended recording");
        else
            // The instruction stands above the passage; the line under the meter waits for a verdict.
            p.quality = QString();
    }
    p.qualityTone = f.voiceFeedback ? VoiceStudioTone::accent : VoiceStudioTone::secondary;
    p.consentForcedOn = saved;
    p.scriptOpacity = saved ? 0.7 : 1.0;
    // During a recording the title is left unset, because the button then reads Stop Recording and
    // a refresh must not change that.
    if (!f.recording)
        p.recordTitle = !saved && !f.takePending ? QStringLiteral("Start Recording") : QStringLiteral("Record Again");
    p.recordEnabled = saved || f.consentChecked;
    p.saveVisible = f.takePending;
    p.previewVisible = saved || f.takePending;
    // With both a saved voice and a pending take, Delete gives way to Save; the preview button
    // stays and plays the pending take.
    p.deleteVisible = saved && !f.takePending;
}

void presentEngineCard(const VoiceStudioFacts& f, VoiceStudioPresentation& p) {
    // An installed engine is tested first, so it wins even while an installation task still
    // exists; Remove is then disabled, as it is during a generation.
    if (f.engineInstalled) {
        p.modelStatus = f.modelFeedback.value_or(QStringLiteral(
            "✓ Installed and ready. Nothing else to open—Tavo uses the engine automatically and stays offline."));
        p.modelButtonTitle = QStringLiteral("Remove Voice Engine…");
        p.modelButtonEnabled = !f.installing && !f.generating;
    } else if (f.installing) {
        // The status stays unset so that the running installation keeps its own line. The button
        // keeps its default enabled state, which is what makes cancelling possible.
        p.modelButtonTitle = QStringLiteral("Cancel Installation");
    } else {
        p.modelStatus = f.modelFeedback.value_or(
            QStringLiteral(
                "One-time %1 download. Tavo installs it here automatically; there is no file you need to open.")
                .arg(VoiceModelStore::sizeText()));
        p.modelButtonTitle = VoiceModelStore::installButtonTitle();
        p.engineFilesVisible = true;
    }
}

// Each step is judged on its own facts, so two can be current at once. If a voice is deleted after
// audio was generated, step 1 reads "Start here" while the output still reads "Audio ready".
void presentRail(const VoiceStudioFacts& f, bool usable, VoiceStudioPresentation& p) {
    p.recordStep = usable ? VoiceStudioStep{Step::complete, QStringLiteral("Saved")}
                          : VoiceStudioStep{Step::current, QStringLiteral("Start here")};
    if (f.engineInstalled)
        p.engineStep = {Step::complete, QStringLiteral("Installed")};
    else if (usable)
        p.engineStep = {Step::current, QStringLiteral("Next")};
    else
        p.engineStep = {Step::upcoming, QStringLiteral("After voice")};
    // Generating is tested before existing output, so making a second version shows Generating and
    // Updating although the earlier audio is still there.
    if (f.generating)
        p.createStep = {Step::current, QStringLiteral("Generating")};
    else if (f.hasOutput)
        p.createStep = {Step::complete, QStringLiteral("Generated")};
    else if (usable && f.engineInstalled)
        p.createStep = {Step::current, QStringLiteral("Ready")};
    else
        p.createStep = {Step::upcoming, QStringLiteral("Locked")};
    if (f.generating)
        p.outputStep = {Step::upcoming, QStringLiteral("Updating")};
    else if (f.hasOutput)
        p.outputStep = {Step::current, QStringLiteral("Audio ready")};
    else
        p.outputStep = {Step::upcoming, QStringLiteral("Waiting")};
}

// The blocks are reported in the order the user must clear them: voice, engine, then text. With
// neither voice nor engine, the card asks for the voice.
void presentGenerationCard(const VoiceStudioFacts& f, bool usable, VoiceStudioPresentation& p) {
    p.generateEnabled = usable && f.engineInstalled && !f.generating && f.hasText;
    // Set before the early return, so earlier audio keeps its buttons during a new generation.
    p.outputActionsEnabled = f.hasOutput;
    if (f.generating) return; // a running generation keeps the texts it set
    // A message left by the last action replaces the stock line in whichever case applies.
    const auto feedbackOr = [&](const char* text) { return f.generationFeedback.value_or(QString::fromUtf8(text)); };
    if (!usable) {
        p.setupStatus =
            f.profile ? QStringLiteral("Setup needed · Replace the older recording with the short sample in step 1.")
                      : QStringLiteral("Setup needed · Record and save your voice in step 1.");
        p.generateTitle =
            f.profile ? QStringLiteral("Record New Sample First") : QStringLiteral("Save Your Voice First");
        p.generationStatus =
            feedbackOr("Your text is safe here. Generate unlocks after the short voice sample is saved.");
    } else if (!f.engineInstalled) {
        p.setupStatus = f.installing
                            ? QStringLiteral("Installing the voice engine… Generate will unlock automatically.")
                            : QStringLiteral("Setup needed · Install the voice engine in step 2.");
        p.generateTitle =
            f.installing ? QStringLiteral("Installing Voice Engine…") : QStringLiteral("Install Voice Engine First");
        p.generationStatus = feedbackOr("This one-time setup keeps every future generation fully local.");
    } else {
        p.setupTone = VoiceStudioTone::accent;
        if (f.hasText) {
            p.setupStatus = QStringLiteral("✓ Ready to generate privately on this computer.");
            p.generateTitle = QStringLiteral("Generate in My Voice");
            p.generationStatus = feedbackOr("Your audio will appear below when it is ready.");
        } else {
            p.setupStatus = QStringLiteral("✓ My Voice and the local engine are ready.");
            p.generateTitle = QStringLiteral("Enter Text to Generate");
            p.generationStatus = feedbackOr("Type or paste anything above.");
        }
    }
}

} // namespace

// The four helpers write separate fields, so their order does not matter. Usable is computed once
// to keep the cards from disagreeing about the voice.
VoiceStudioPresentation presentVoiceStudio(const VoiceStudioFacts& facts) {
    const bool usable = facts.profile && VoiceStudioTexts::isUsable(*facts.profile);
    VoiceStudioPresentation p;
    presentVoiceCard(facts, usable, p);
    presentEngineCard(facts, p);
    presentRail(facts, usable, p);
    presentGenerationCard(facts, usable, p);
    return p;
}

} // namespace tavo
