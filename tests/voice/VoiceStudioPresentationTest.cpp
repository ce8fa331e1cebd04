// What the Voice Studio page shows for each combination of voice, engine, text and work in
// progress: the truth tables of its refresh.
#include "voice/studio/VoiceStudioPresentation.h"
#include "support/TestSupport.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tavo {
namespace {

using State = VoiceStudioStepState;

// Builds a saved voice that counts as usable by default: 12 seconds lies within the 8 to 18 second
// bounds tested below, and the transcript is the quick script. The enrollment mode stays quick
// even when a caller passes the full script, so a legacy voice differs from a usable one by its
// transcript alone. The fixed local date is what the status line later prints as Mar 4, 2026.
TavoVoiceProfile voice(double duration = 12, const QString& transcript = VoiceProfileStore::quickEnrollmentScript()) {
    TavoVoiceProfile profile;
    profile.name = QStringLiteral("Ada");
    profile.transcript = transcript;
    profile.duration = duration;
    profile.createdAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::LocalTime);
    profile.enrollmentMode = VoiceEnrollmentMode::quick;
    return profile;
}

// One line of the truth table: the facts handed in, then what the page should show for them. Rows
// are filled by position, so a field added or moved here must be added or moved in every row.
struct Row {
    const char* name;
    VoiceStudioFacts facts;
    // Expected.
    QString recordTitle; // empty: left alone
    bool recordEnabled;
    // Whether the save, preview and delete buttons are visible; these say nothing about being
    // enabled.
    bool save, preview, del;
    QString modelButton;
    QString generateTitle; // empty: left alone
    bool generateEnabled;
    VoiceStudioStep record, engine, create, output;
};

// Starts from default facts and applies one change, so that a row names just the facts that differ
// from an empty page. The lambdas set several flags at once through chained assignment.
VoiceStudioFacts with(std::function<void(VoiceStudioFacts&)> change) {
    VoiceStudioFacts facts;
    change(facts);
    return facts;
}

// Runs each row through presentVoiceStudio and compares the whole result. The function gets
// nothing but the facts, so no window, engine or recording is needed.
TEST(VoiceStudioPresentation, TypicalPathTable) {
    // The install title comes from the store, so the table follows its wording; the removal title
    // is spelled out and has to be changed here when the page's text changes.
    const QString install = VoiceModelStore::installButtonTitle();
    const QString remove = QStringLiteral("Remove Voice Engine…");
    // The step badges the rows share. A badge is a state plus its text, and both are compared, so
    // "Next" and "Start here" differ although both are current.
    const VoiceStudioStep startHere{State::current, "Start here"}, saved{State::complete, "Saved"},
        afterVoice{State::upcoming, "After voice"}, next{State::current, "Next"},
        installed{State::complete, "Installed"}, locked{State::upcoming, "Locked"}, ready{State::current, "Ready"},
        generatingStep{State::current, "Generating"}, generated{State::complete, "Generated"},
        waiting{State::upcoming, "Waiting"}, updating{State::upcoming, "Updating"},
        audioReady{State::current, "Audio ready"};
    // The rows follow the user's path from an empty page to a generated output. The last one steps
    // aside from it: a saved voice with a new take pending shows Save and hides Delete, while the
    // steps still report the saved voice.
    const Row rows[] = {
        {"no voice, consent off",
         {},
         "Start Recording",
         false,
         false,
         false,
         false,
         install,
         "Save Your Voice First",
         false,
         startHere,
         afterVoice,
         locked,
         waiting},
        {"no voice, consent on", with([](auto& f) { f.consentChecked = true; }), "Start Recording", true, false, false,
         false, install, "Save Your Voice First", false, startHere, afterVoice, locked, waiting},
        {"recording, no voice", with([](auto& f) { f.consentChecked = f.recording = true; }), "", true, false, false,
         false, install, "Save Your Voice First", false, startHere, afterVoice, locked, waiting},
        {"take accepted, no voice", with([](auto& f) { f.consentChecked = f.takePending = true; }), "Record Again",
         true, true, true, false, install, "Save Your Voice First", false, startHere, afterVoice, locked, waiting},
        {"voice saved, engine missing", with([](auto& f) { f.profile = voice(); }), "Record Again", true, false, true,
         true, install, "Install Voice Engine First", false, saved, next, locked, waiting},
        {"legacy voice", with([](auto& f) { f.profile = voice(12, VoiceProfileStore::fullEnrollmentScript()); }),
         "Record Again", true, false, true, true, install, "Record New Sample First", false, startHere, afterVoice,
         locked, waiting},
        {"installing", with([](auto& f) { f.profile = voice(), f.installing = true; }), "Record Again", true, false,
         true, true, "Cancel Installation", "Installing Voice Engine…", false, saved, next, locked, waiting},
        {"ready, no text", with([](auto& f) { f.profile = voice(), f.engineInstalled = true; }), "Record Again", true,
         false, true, true, remove, "Enter Text to Generate", false, saved, installed, ready, waiting},
        {"ready, text present", with([](auto& f) { f.profile = voice(), f.engineInstalled = f.hasText = true; }),
         "Record Again", true, false, true, true, remove, "Generate in My Voice", true, saved, installed, ready,
         waiting},
        {"generating", with([](auto& f) { f.profile = voice(), f.engineInstalled = f.hasText = f.generating = true; }),
         "Record Again", true, false, true, true, remove, "", false, saved, installed, generatingStep, updating},
        {"output present",
         with([](auto& f) { f.profile = voice(), f.engineInstalled = f.hasText = f.hasOutput = true; }), "Record Again",
         true, false, true, true, remove, "Generate in My Voice", true, saved, installed, generated, audioReady},
        {"saved voice with a new take pending", with([](auto& f) { f.profile = voice(), f.takePending = true; }),
         "Record Again", true, true, true, false, install, "Install Voice Engine First", false, saved, next, locked,
         waiting},
    };
    for (const Row& row : rows) {
        // Adds the row's name to each failure inside the loop, which would otherwise give just the
        // shared line number.
        SCOPED_TRACE(row.name);
        const VoiceStudioPresentation p = presentVoiceStudio(row.facts);
        // The title is optional, and nullopt means the page leaves the button's text as it is.
        // value_or folds that into an empty string, the form in which the table writes it.
        EXPECT_EQ(p.recordTitle.value_or(QString()), row.recordTitle);
        EXPECT_EQ(p.recordEnabled, row.recordEnabled);
        EXPECT_EQ(p.saveVisible, row.save);
        EXPECT_EQ(p.previewVisible, row.preview);
        EXPECT_EQ(p.deleteVisible, row.del);
        EXPECT_EQ(p.modelButtonTitle, row.modelButton);
        EXPECT_EQ(p.generateTitle.value_or(QString()), row.generateTitle);
        EXPECT_EQ(p.generateEnabled, row.generateEnabled);
        EXPECT_EQ(p.recordStep, row.record);
        EXPECT_EQ(p.engineStep, row.engine);
        EXPECT_EQ(p.createStep, row.create);
        EXPECT_EQ(p.outputStep, row.output);
        // The output actions depend on there being an output and on nothing else in these rows, so
        // the expectation is derived from the facts instead of having its own column.
        EXPECT_EQ(p.outputActionsEnabled, row.facts.hasOutput);
        // A saved voice locks the consent and the name.
        EXPECT_EQ(p.consentForcedOn, row.facts.profile.has_value());
        EXPECT_EQ(p.nameEditable, !row.facts.profile.has_value());
        // The script is dimmed once a voice is saved, even a legacy one that must be recorded
        // again.
        EXPECT_DOUBLE_EQ(p.scriptOpacity, row.facts.profile ? 0.7 : 1.0);
    }
}

// Checks both conditions for a usable voice, its length and its transcript, and then how lengths,
// dates and counts are written out.
TEST(VoiceStudioPresentation, UsableVoiceBoundsAndItsStatusLine) {
    // The expected texts depend on the locale: "Mar 4, 2026" for the date and the comma in
    // "1,234". Without a fixed default they would change with the computer's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        double duration;
        bool full;
        bool usable;
    } cases[] = {
        {18.0, false, true}, {8.0, false, true}, {18.01, false, false}, {7.99, false, false}, {12, true, false}};
    // Both bounds are inclusive: 8.0 and 18.0 pass, 7.99 and 18.01 fail. The last case has a good
    // length, 12 seconds, so its refusal can come from nothing but the full script.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        VoiceStudioFacts facts;
        facts.profile = voice(c.duration, c.full ? VoiceProfileStore::fullEnrollmentScript()
                                                 : VoiceProfileStore::quickEnrollmentScript());
        const VoiceStudioPresentation p = presentVoiceStudio(facts);
        EXPECT_EQ(VoiceStudioTexts::isUsable(*facts.profile), c.usable);
        if (c.usable) {
            // Just the beginning is compared, because the seconds that follow differ between the
            // cases.
            EXPECT_TRUE(p.profileStatus.startsWith(QStringLiteral("✓ Ada is saved and ready · ")));
            EXPECT_EQ(p.profileStatusTone, VoiceStudioTone::accent);
        } else {
            // A saved voice that is not usable sends the user back to the first step, as if none
            // were saved, but with its own explanation and button title.
            EXPECT_EQ(p.profileStatus,
                      QStringLiteral("New voice sample needed · the older recording can repeat its setup script."));
            EXPECT_EQ(p.recordStep, (VoiceStudioStep{State::current, QStringLiteral("Start here")}));
            EXPECT_EQ(p.generateTitle, QStringLiteral("Record New Sample First"));
            EXPECT_FALSE(p.generateEnabled);
        }
    }
    // Halves round away from zero; the date is the locale's medium date.
    EXPECT_EQ(VoiceStudioTexts::savedVoiceStatus(voice(12.5)),
              QStringLiteral("✓ Ada is saved and ready · 13 seconds · Mar 4, 2026"));
    // Just under the half, 12.49 rounds down to 12, where 12.5 above gives 13.
    EXPECT_EQ(VoiceStudioTexts::savedVoiceStatus(voice(12.49)),
              QStringLiteral("✓ Ada is saved and ready · 12 seconds · Mar 4, 2026"));
    // 83.4 rounds to 83 seconds, which is one minute and 23 seconds.
    EXPECT_EQ(VoiceStudioTexts::durationString(83.4), QStringLiteral("1:23"));
    // Rounding comes before the split into minutes: 59.5 becomes 60 and then 1:00, where the other
    // order would give 0:60.
    EXPECT_EQ(VoiceStudioTexts::durationString(59.5), QStringLiteral("1:00"));
    // A negative length is shown as zero.
    EXPECT_EQ(VoiceStudioTexts::durationString(-3), QStringLiteral("0:00"));
    EXPECT_EQ(VoiceStudioTexts::characterCount(QString(1234, QLatin1Char('a'))), QStringLiteral("1,234 characters"));
    // An accent written as two code points is one character to the reader.
    EXPECT_EQ(VoiceStudioTexts::characterCount(QStringLiteral("e\u0301")), QStringLiteral("1 characters"));
    // The default locale belongs to the whole process, so US English must not stay behind for the
    // tests that run later.
    QLocale::setDefault(QLocale::c());
}

// Carries one set of facts through installation and generation, changing a few at a time. Each
// check depends on the flags left by the steps before it, so the order of the blocks matters.
TEST(VoiceStudioPresentation, FeedbackLinesAndWhatARunningTaskKeeps) {
    // Feedback replaces the default line and survives refreshes.
    VoiceStudioFacts facts;
    // The voice is saved but the engine is not installed, which is why the setup line below points
    // to step 2.
    facts.profile = voice();
    facts.voiceFeedback = QStringLiteral("✓ Saved.");
    facts.modelFeedback = QStringLiteral("Installation paused. Tavo will reuse completed files when you resume.");
    facts.generationFeedback = QStringLiteral("Selection added. Review or edit it, then choose Generate in My Voice.");
    VoiceStudioPresentation p = presentVoiceStudio(facts);
    EXPECT_EQ(p.quality, facts.voiceFeedback);
    EXPECT_EQ(p.qualityTone, VoiceStudioTone::accent);
    EXPECT_EQ(p.modelStatus, facts.modelFeedback);
    EXPECT_EQ(p.generationStatus, facts.generationFeedback);
    EXPECT_EQ(p.setupStatus, QStringLiteral("Setup needed · Install the voice engine in step 2."));

    // Installing: the progress line belongs to the installation.
    facts.installing = true;
    facts.modelFeedback.reset();
    // With the feedback cleared, nullopt tells the page to leave the line alone, so a refresh does
    // not overwrite the progress text.
    EXPECT_FALSE(presentVoiceStudio(facts).modelStatus.has_value());
    // Installed: removal waits for the installation and for a generation.
    facts.engineInstalled = true;
    EXPECT_FALSE(presentVoiceStudio(facts).modelButtonEnabled);
    // Clearing this flag before setting the next makes the generation the one reason left for the
    // disabled button.
    facts.installing = false;
    facts.generating = true;
    p = presentVoiceStudio(facts);
    EXPECT_FALSE(p.modelButtonEnabled);
    EXPECT_FALSE(p.setupStatus.has_value());
    // The generation feedback set at the start is still there, yet a running generation takes
    // precedence over it.
    EXPECT_FALSE(p.generationStatus.has_value());
    facts.generating = false;
    EXPECT_TRUE(presentVoiceStudio(facts).modelButtonEnabled);

    // Without a saved voice, a take's verdict or the recording prompt stays in the quality line.
    VoiceStudioFacts noVoice;
    noVoice.takePending = true;
    // nullopt leaves the quality line untouched. This differs from the empty string expected next,
    // which clears the line.
    EXPECT_FALSE(presentVoiceStudio(noVoice).quality.has_value());
    noVoice.takePending = false;
    // The passage's own instruction is not repeated under the meter.
    EXPECT_EQ(presentVoiceStudio(noVoice).quality, QString());
    noVoice.selectedMode = VoiceEnrollmentMode::full;
    // The full mode has a text of its own here, while the default mode leaves the line empty.
    EXPECT_EQ(presentVoiceStudio(noVoice).quality, QStringLiteral("Legacy extended recording"));
}

} // namespace
} // namespace tavo
