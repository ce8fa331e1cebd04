// The model cards: their state as a table of the stored model, the installed files and the last
// preparation status, and the cards as the Models page lays them out.
#include "SettingsTestSupport.h"

#include "speech/ModelStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoInstruments.h"
#include "windows/ModelCardState.h"
#include "windows/ModelCardView.h"
#include "windows/SettingsWindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScrollArea>

#include <cmath>
#include <limits>

using namespace tavo;
using namespace tavo::test;
using M = TranscriptionModelID;
using Tone = ModelCardState::Tone;

namespace {

// One row of the table: the first three values after the name are the inputs (the card's model,
// the stored model, whether its files are there), the rest what the card must say.
struct BaseCase {
    const char* name;
    M model;
    M selected;
    bool installed;
    QString status;
    QString button;
    bool enabled;
};

class BaseCases : public testing::TestWithParam<BaseCase> {};

// The tone and the hidden progress bar are the same for each row, so they are checked here and not
// kept in the table. A base state knows nothing of a running download or a failure; those come
// from applying().
TEST_P(BaseCases, FollowTheSettingsAndTheFiles) {
    const BaseCase& c = GetParam();
    const ModelCardState state = ModelCardState::base(c.model, c.selected, c.installed);
    // Worked out from the inputs, so a row cannot contradict itself about being selected.
    EXPECT_EQ(state.selected, c.model == c.selected);
    EXPECT_EQ(state.status, c.status);
    EXPECT_EQ(state.buttonTitle, c.button);
    EXPECT_EQ(state.buttonEnabled, c.enabled);
    EXPECT_EQ(state.tone, Tone::secondary);
    EXPECT_FALSE(state.progressVisible);
}

// A selected model gives a disabled "Using" button. For the others the installed flag decides:
// present files give "Installed" and "Use Model", absent ones "Downloads when selected" and
// "Download & Use". The row names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cards, BaseCases,
                         testing::Values(BaseCase{"SelectedEnglishParakeet", M::parakeetEnglish, M::parakeetEnglish,
                                                  true, "About 500 MB.", "Using", false},
                                         BaseCase{"SelectedWhisper", M::whisperBaseEnglish, M::whisperBaseEnglish, true,
                                                  "", "Using", false},
                                         BaseCase{"ParakeetPresent", M::parakeetMultilingual, M::parakeetEnglish, true,
                                                  "Installed", "Use Model", true},
                                         BaseCase{"ParakeetAbsent", M::parakeetMultilingual, M::whisperBaseEnglish,
                                                  false, "Downloads when selected", "Download & Use", true},
                                         BaseCase{"WhisperInstalled", M::whisperSmallEnglish, M::parakeetEnglish, true,
                                                  "Installed", "Use Model", true},
                                         BaseCase{"WhisperMissing", M::whisperLargeTurbo, M::parakeetEnglish, false,
                                                  "Downloads when selected", "Download & Use", true}),
                         [](const testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

// One row for a preparation status laid over a base state. Progress is a fraction from 0 to 1 and
// is compared even where the bar is hidden, in which case it is 0.
struct StatusCase {
    const char* name;
    ModelPreparationStatus status;
    QString text;
    Tone tone;
    QString button;
    bool enabled;
    bool progressVisible;
    double progress;
};

class StatusCases : public testing::TestWithParam<StatusCase> {};

// Each status is checked twice: applied to the card of its own model, where it must show, and to
// another model, where the result must equal the base state.
TEST_P(StatusCases, OverlayTheBaseState) {
    const StatusCase& c = GetParam();
    // Selected but not installed. Being selected outranks the missing file, as the "ready" row
    // shows: it expects an empty status and a disabled "Using", not an offer to download.
    const ModelCardState base = ModelCardState::base(M::whisperBaseEnglish, M::whisperBaseEnglish, false);
    // applying() returns a new state and leaves base as it is, which is why base can serve again
    // in the last comparison.
    const ModelCardState state = base.applying(M::whisperBaseEnglish, c.status);
    EXPECT_EQ(state.status, c.text);
    EXPECT_EQ(state.tone, c.tone);
    EXPECT_EQ(state.buttonTitle, c.button);
    EXPECT_EQ(state.buttonEnabled, c.enabled);
    EXPECT_EQ(state.progressVisible, c.progressVisible);
    // Not a number equals nothing, itself included, so this also proves that such a fraction has
    // been turned into a real 0.
    EXPECT_DOUBLE_EQ(state.progress, c.progress);
    // A status of another model leaves the card as it was.
    EXPECT_EQ(base.applying(M::whisperSmallEnglish, c.status), base);
}

// All rows below use the model that the test body applies the status for; with another one they
// would only yield the base state.
const M B = M::whisperBaseEnglish;
// Fractions are clamped before they are shown: 0.42 reads 42%, 1.3 reads 100% with progress 1.0,
// and -0.2 reads 0% with progress 0.0. Of these statuses only the downloading ones show the bar
// and offer "Cancel". A failure also leaves the button enabled, so that the user can try again.
INSTANTIATE_TEST_SUITE_P(
    Cards, StatusCases,
    testing::Values(
        StatusCase{"Unavailable", ModelPreparationStatus::unavailable(B), "Unavailable on this computer",
                   Tone::tertiary, "Unavailable", false, false, 0},
        StatusCase{"Downloading", ModelPreparationStatus::downloading(B, 0.42), "Downloading · 42%", Tone::secondary,
                   "Cancel", true, true, 0.42},
        StatusCase{"FractionAboveOneFillsTheBar", ModelPreparationStatus::downloading(B, 1.3), "Downloading · 100%",
                   Tone::secondary, "Cancel", true, true, 1.0},
        StatusCase{"NegativeFractionLeavesItEmpty", ModelPreparationStatus::downloading(B, -0.2), "Downloading · 0%",
                   Tone::secondary, "Cancel", true, true, 0.0},
        StatusCase{"NotANumberCountsAsNothing",
                   ModelPreparationStatus::downloading(B, std::numeric_limits<double>::quiet_NaN()),
                   ModelPreparationStatus::downloading(B, std::numeric_limits<double>::quiet_NaN()).modelsDetail(),
                   Tone::secondary, "Cancel", true, true, 0.0},
        StatusCase{"Loading", ModelPreparationStatus::loading(B), "Loading into memory…", Tone::secondary, "Loading…",
                   false, false, 0},
        StatusCase{"ReadyIsTheBaseState", ModelPreparationStatus::ready(B), "", Tone::secondary, "Using", false, false,
                   0},
        StatusCase{"Failed", ModelPreparationStatus::failed(B, "The download was cut short."),
                   "Could not use model: The download was cut short.", Tone::failure, "Try Again", true, false, 0}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Cards in the window, on a settings file and a models folder of the test's own.
class ModelCards : public FreshSettings {
protected:
    // Supplies the services for each controller below. As a fixture member it outlives the
    // controllers, which are local to the test bodies.
    SettingsDesktop desktop;

    // Gives the controller's own card, not a copy, so a test can hold on to it and watch it change
    // after refresh() or a new status. The result is null if no card has the model.
    static ModelCardView* card(SettingsWindowController& settings, M model) {
        for (ModelCardView* card : settings.modelCards())
            if (card->model() == model) return card;
        return nullptr;
    }

    // Returns void because the fatal assertions need it. When one fails, only this helper ends,
    // and the calling test goes on.
    static void installWhisperFile(M model) {
        // Opening a QFile for writing creates the file but not its folder, so the folder has to
        // come first.
        ModelStore::ensureDirectory();
        QFile file(ModelStore::destinationPath(model));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: only the size counts for "installed".
        ASSERT_TRUE(file.resize(expectedSize(model)));
    }

    // Removes the files that installWhisperFile() left, so that the next test does not start with
    // a model already installed.
    void TearDown() override { QDir(ModelStore::modelsDirectory()).removeRecursively(); }
};

// The sizes are fixed numbers on purpose of the check: a change to margins, fonts or the control
// column that moves them shows up here. They hold for a laid out window, hence the show and the
// event run before the first look.
TEST_F(ModelCards, SizesOfTheCardsBayAndDialInTheWindow) {
    SettingsWindowController settings(desktop.services());
    settings.prepareForDiagnostics(SettingsWindowController::models);
    // Shown for real as far as Qt is concerned, so isVisible() can be true below, yet nothing
    // appears on the desktop.
    settings.window()->setAttribute(Qt::WA_DontShowOnScreen);
    settings.window()->show();
    QCoreApplication::processEvents();

    ModelCardView* english = card(settings, M::parakeetEnglish);
    ASSERT_TRUE(english);
    EXPECT_EQ(english->size(), QSize(440, 109));
    // The bay is the column that holds the dial, the active label and the button; the checks below
    // compare their centres along it.
    EXPECT_EQ(english->controlBay()->width(), 72);
    auto* divider = english->findChild<QWidget*>(QStringLiteral("tavo.model.divider"));
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->width(), 1);
    EXPECT_EQ(english->dial()->size(), QSize(42, 42));
    auto* stack = english->findChild<QWidget*>(QStringLiteral("tavo.model.control-stack"));
    ASSERT_TRUE(stack);
    // Mapped into the card's coordinates, because the bay's geometry() is relative to its parent.
    // The comparison relies on the bay lying directly in the card.
    const QPoint stackCentre = stack->mapTo(english, stack->rect().center());
    // A tolerance of one pixel is needed because QRect::center() works in whole pixels: for a
    // width of 72 it gives 35, for 42 it gives 20, though the true middles are 36 and 21.
    EXPECT_NEAR(stackCentre.x(), english->controlBay()->geometry().center().x(), 1);
    EXPECT_NEAR(stackCentre.y(), english->controlBay()->geometry().center().y(), 1);
    EXPECT_NEAR(english->dial()->mapTo(english, english->dial()->rect().center()).x(), stackCentre.x(), 1);
    EXPECT_NEAR(english->activeLabel()->mapTo(english, english->activeLabel()->rect().center()).x(), stackCentre.x(),
                1);

    // The default model's card is lit; the others are not.
    EXPECT_TRUE(english->activeLabel()->isVisible());
    // The meter belongs to the lit card alone; the loop below expects it hidden on the others,
    // which are also lower, 99 against 109.
    EXPECT_TRUE(english->meter()->isVisible());
    EXPECT_EQ(english->meter()->size(), QSize(100, 34));
    EXPECT_EQ(english->button()->width(), 65);
    EXPECT_EQ(english->button()->title(), QStringLiteral("Using"));
    EXPECT_FALSE(english->button()->isEnabled());
    // Goes through all the cards the controller has, so a newly added model is checked here
    // without a change to the test.
    for (ModelCardView* other : settings.modelCards()) {
        if (other == english) continue;
        EXPECT_FALSE(other->activeLabel()->isVisible()) << rawValue(other->model()).toStdString();
        EXPECT_FALSE(other->meter()->isVisible());
        // A name that wraps beside a wider button makes its card taller instead of cutting it.
        if (isParakeet(other->model()))
            EXPECT_GE(other->height(), 99);
        else
            EXPECT_EQ(other->height(), 99);
        EXPECT_EQ(other->width(), 440);
    }
    auto* scroll = settings.window()->findChild<QScrollArea*>(QStringLiteral("tavo.models.scroll"));
    ASSERT_TRUE(scroll);
}

TEST_F(ModelCards, ParakeetSaysInstalledOnlyWhenTheEngineHasItsFiles) {
    // With a Whisper model stored, no Parakeet card is the selected one, so the multilingual
    // card's texts depend on its files alone.
    Settings::setTranscriptionModel(M::whisperBaseEnglish);
    SettingsWindowController settings(desktop.services());
    ModelCardView* multilingual = card(settings, M::parakeetMultilingual);
    EXPECT_EQ(multilingual->state().status, QStringLiteral("Downloads when selected"));
    EXPECT_EQ(multilingual->button()->title(), QStringLiteral("Download & Use"));
    // The narrow Parakeet button widens rather than cut its title.
    EXPECT_GE(multilingual->button()->width(), multilingual->button()->sizeHint().width());

    // The set answers for the engine, so no real Parakeet files are needed. The same card must
    // change its text after refresh(), without a new controller.
    desktop.parakeetPresent.insert(M::parakeetMultilingual);
    settings.refresh();
    EXPECT_EQ(multilingual->state().status, QStringLiteral("Installed"));
    EXPECT_EQ(multilingual->button()->title(), QStringLiteral("Use Model"));
    // 78 is the least width: a title that needs 70 still gets 78, and one that needs 90 gets 90.
    EXPECT_EQ(multilingual->button()->width(), std::max(78, multilingual->button()->sizeHint().width()));
}

// Here the answer comes from the disk, unlike for Parakeet: a file of the expected size at the
// model's destination path turns the card to "Installed" at the next refresh.
TEST_F(ModelCards, WhisperCardFollowsItsFile) {
    SettingsWindowController settings(desktop.services());
    ModelCardView* small = card(settings, M::whisperSmallEnglish);
    EXPECT_EQ(small->state().status, QStringLiteral("Downloads when selected"));
    installWhisperFile(M::whisperSmallEnglish);
    settings.refresh();
    EXPECT_EQ(small->state().status, QStringLiteral("Installed"));
    EXPECT_EQ(small->button()->title(), QStringLiteral("Use Model"));
}

TEST_F(ModelCards, AFailureSurvivesAReloadUntilANewerStatus) {
    SettingsWindowController settings(desktop.services());
    ModelCardView* base = card(settings, M::whisperBaseEnglish);
    settings.updateModelPreparationStatus(ModelPreparationStatus::failed(M::whisperBaseEnglish, "Disk full."));
    // A refresh works the base state out again from settings and files. The last status must be
    // laid over it once more, or the failure would vanish before the user had read it.
    settings.refresh();
    EXPECT_EQ(base->state().status, QStringLiteral("Could not use model: Disk full."));
    EXPECT_EQ(base->button()->title(), QStringLiteral("Try Again"));
    EXPECT_TRUE(base->button()->isEnabled());
    EXPECT_EQ(base->statusLabel()->textColor(), QColor(0xFF, 0x45, 0x3A));
    // The other cards keep their base state.
    EXPECT_EQ(card(settings, M::parakeetEnglish)->button()->title(), QStringLiteral("Using"));

    std::vector<M> asked;
    // "Try Again" takes the same way as choosing a model: it reports the card's model through
    // onModelChange, and exactly once for a click.
    settings.onModelChange = [&](M model) { asked.push_back(model); };
    base->button()->click();
    EXPECT_EQ(asked, std::vector<M>{M::whisperBaseEnglish});

    settings.updateModelPreparationStatus(ModelPreparationStatus::downloading(M::whisperBaseEnglish, 0.5));
    // The window is never shown in this test, so isVisible() would be false whatever the card did.
    // isVisibleTo() asks whether the bar would show if the card did.
    EXPECT_TRUE(base->progressBar()->isVisibleTo(base));
    // Relative to the bar's own maximum, so the test does not depend on its number of steps; a
    // maximum of 100 would give 50.
    EXPECT_EQ(base->progressBar()->value(), base->progressBar()->maximum() / 2);
    // Once another model is being prepared, the old bar goes away with its status.
    settings.updateModelPreparationStatus(ModelPreparationStatus::loading(M::whisperSmallEnglish));
    EXPECT_FALSE(base->progressBar()->isVisibleTo(base));
}

// The pace is the fraction gained times the total, divided by the seconds. A note needs a known
// size, some time to judge by, a low pace and something left to load.
TEST(ModelCardPace, ADownloadIsCalledSlowOnlyWhenItCrawls) {
    // A round thousand million bytes keeps the sums easy: a fraction of 0.01 is 10 million bytes.
    const std::int64_t size = 1'000'000'000;
    // Shared by the first two rows: one byte a second and no byte at all get the same text.
    const QString crawling = QStringLiteral("The download is very slow (less than 1 KB/s); at this pace it needs days "
                                            "more. Cancel it and try again later, or place the file by hand.");
    struct Case {
        const char* name;
        std::int64_t total;
        double from, to, seconds;
        std::optional<QString> note;
    };
    // At 20,000 bytes a second, half the file takes 25,000 seconds, just under 7 hours. In the
    // nearly finished row 400,000 bytes are left at 10,000 a second, 40 seconds, which still reads
    // "an hour or less". The fast row makes about 167 KB/s. Nothing gained after 10 seconds is too
    // early to judge, after 120 it is not. The complete row averages only 500 bytes a second, but
    // with nothing left it gets no note.
    const Case cases[] = {
        {"one byte a second", size, 0, 60.0 / size, 60, crawling},
        {"nothing yet", size, 0.2, 0.2, 120, crawling},
        {"too early to tell", size, 0, 0, 10, std::nullopt},
        {"fast enough", size, 0, 0.01, 60, std::nullopt},
        {"slow, hours left", size, 0.5, 0.5 + 20'000.0 * 60 / size, 60,
         QStringLiteral("The download is very slow (about 20 KB/s); at this pace it needs about 7 hours more. Cancel "
                        "it and try again later, or place the file by hand.")},
        {"slow, nearly there", size, 0.999, 0.999 + 10'000.0 * 60 / size, 60,
         QStringLiteral("The download is very slow (about 10 KB/s); at this pace it needs about an hour or less "
                        "more. Cancel it and try again later, or place the file by hand.")},
        {"complete", size, 0.5, 1.0, 1e6, std::nullopt},
        {"size unknown", 0, 0, 0, 600, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelCardState::slowDownload(c.total, c.from, c.to, c.seconds), c.note) << c.name;
}

// A download that crawls says so on its card, whose button stops it at any pace.
TEST_F(ModelCards, ACrawlingDownloadSaysSoAndCanBeCancelled) {
    SettingsWindowController settings(desktop.services());
    ModelCardView* turbo = card(settings, M::whisperLargeTurbo);
    double now = 1000;
    // Set before the first status, so that the start of the download is already measured on this
    // clock. The test moves time by changing now, and no real waiting is needed.
    turbo->clock = [&now] { return now; };
    int cancels = 0;
    std::vector<M> asked;
    settings.onModelDownloadCancel = [&] { ++cancels; };
    settings.onModelChange = [&](M model) { asked.push_back(model); };
    // Statuses carry fractions, so a byte count is divided by the model's expected size first.
    const auto bytes = [](std::int64_t count) {
        return static_cast<double>(count) / static_cast<double>(expectedSize(M::whisperLargeTurbo));
    };
    settings.updateModelPreparationStatus(ModelPreparationStatus::downloading(M::whisperLargeTurbo, 0));
    EXPECT_EQ(turbo->statusLabel()->text(), QStringLiteral("Downloading · 0%"));
    // 90 bytes in 90 seconds is one byte a second, well below 1 KB/s and after long enough to
    // judge.
    now += 90;
    settings.updateModelPreparationStatus(ModelPreparationStatus::downloading(M::whisperLargeTurbo, bytes(90)));
    EXPECT_TRUE(turbo->statusLabel()->text().startsWith(QStringLiteral("The download is very slow (less than 1 KB/s)")))
        << turbo->statusLabel()->text().toStdString();
    EXPECT_EQ(turbo->button()->title(), QStringLiteral("Cancel"));
    ASSERT_TRUE(turbo->button()->isEnabled());
    // During a download the button must reach the cancel callback and not onModelChange, which
    // would ask for the same model again.
    turbo->button()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(asked.empty());

    // The next download of the model is judged from its own start.
    settings.updateModelPreparationStatus(ModelPreparationStatus::failed(M::whisperLargeTurbo, "Cancelled."));
    settings.updateModelPreparationStatus(ModelPreparationStatus::downloading(M::whisperLargeTurbo, 0));
    // 900 bytes in 10 seconds is slow too, but too early to judge. Had the old start been kept,
    // 100 seconds would have passed at 9 bytes a second and the slow note would appear instead.
    now += 10;
    settings.updateModelPreparationStatus(ModelPreparationStatus::downloading(M::whisperLargeTurbo, bytes(900)));
    EXPECT_EQ(turbo->statusLabel()->text(), QStringLiteral("Downloading · 0%"));
}

TEST_F(ModelCards, ButtonsReportTheirModelOnlyWhileSomeoneListens) {
    auto settings = std::make_unique<SettingsWindowController>(desktop.services());
    ModelCardView* turbo = card(*settings, M::whisperLargeTurbo);
    turbo->button()->click(); // no callback: nothing happens
    std::vector<M> asked;
    // Set after the card was built and clicked once, so the callback has to be looked up at the
    // click and not when the card is made.
    settings->onModelChange = [&](M model) { asked.push_back(model); };
    turbo->button()->click();
    EXPECT_EQ(asked, std::vector<M>{M::whisperLargeTurbo});
    // The card changes nothing itself; it waits for the preparation's statuses.
    EXPECT_EQ(turbo->state().buttonTitle, QStringLiteral("Download & Use"));
}

} // namespace
