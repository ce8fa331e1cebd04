// The home, dictation, support and about pages: what each shows per state and where it sits.
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "ui/BundleInformation.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoVoiceStateVisual.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchSupportView.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace tavo;
namespace P = TavoPalette;

namespace {

// Searches all descendants by object name and type, so a widget with the right name but another
// class counts as missing. The expectation records the failure without stopping the test, and the
// null pointer still reaches the caller.
template <typename T = QWidget> T* child(QWidget* page, const QString& name) {
    T* found = page->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// A missing label yields an empty string, so the caller's comparison goes on without touching a
// null pointer.
QString text(QWidget* page, const QString& name) {
    auto* label = child<TavoLabel>(page, name);
    return label ? label->text() : QString();
}

// Shows the page off screen at `size` with its layout settled.
void layOut(QWidget& page, QSize size) {
    // Must be set before show(). The page then counts as visible, so isVisible() and the layouts
    // work as usual, but no window appears on the desktop.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(size);
    page.show();
    // Layout requests are posted events. Without this the sizes and positions read by the tests
    // could still be the old ones.
    QCoreApplication::processEvents();
}

// The values are positional and must keep the order of the snapshot's fields. Tests start from
// this state and change a single field, so that exactly one check is open.
TavoCheckupSnapshot allPassing() {
    return {true, true, true, ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish), true, true};
}

class PagesTest : public ::testing::Test {
protected:
    // Settings and the private session are shared by the whole process, and several tests here
    // write them. Removing the keys, rather than writing values, lets every test start from the
    // defaults that apply when nothing was ever stored.
    void SetUp() override {
        for (const QString& key :
             {SettingsKey::speechProfile, SettingsKey::silenceSystemAudioWhileRecording,
              SettingsKey::enableZeroWaitChaining, SettingsKey::dictationShortcut, SettingsKey::activationMode})
            UserDefaults::standard().remove(key);
        PrivateSessionController::shared().setActive(false);
    }
};

TEST_F(PagesTest, HomeBeforeAnyPushShowsEveryOpenCheck) {
    GuidedWorkbenchHomeView home;
    layOut(home, {1000, 760});
    // arg() returns a new string and leaves the pattern as it is, so one pattern serves all rows;
    // a suffix then selects the value or the button within the row.
    const QString row = QStringLiteral("tavo.workbench.home.readiness.%1");
    EXPECT_EQ(text(&home, row.arg("microphone") + ".value"), "Permission needed");
    EXPECT_EQ(text(&home, row.arg("accessibility") + ".value"), "Permission needed");
    EXPECT_EQ(text(&home, row.arg("model") + ".value"), "Unavailable");
    EXPECT_EQ(text(&home, row.arg("shortcut") + ".value"), "Needs test");
    EXPECT_EQ(text(&home, row.arg("first-dictation") + ".value"), "Not completed");
    for (const char* id : {"microphone", "accessibility", "model", "shortcut", "first-dictation"})
        EXPECT_TRUE(child(&home, row.arg(id))->isVisible()) << id;
    EXPECT_TRUE(child(&home, "tavo.workbench.home.readiness-card")->isVisible());
    EXPECT_EQ(child<TavoActionButton>(&home, row.arg("microphone") + ".action")->title(), "Fix");
    // The row has an action button like the others, but it stays hidden: child() must find it, and
    // only its visibility is false.
    EXPECT_FALSE(child(&home, row.arg("first-dictation") + ".action")->isVisible());
    const QString card = QStringLiteral("tavo.workbench.home.capability.%1.status");
    EXPECT_EQ(text(&home, card.arg("dictation")), "Checkup incomplete");
    EXPECT_EQ(text(&home, card.arg("meeting")), "Microphone setup needed");
    EXPECT_EQ(text(&home, card.arg("audio")), "Choose a local model");
    EXPECT_EQ(text(&home, card.arg("voice")), "Private and fully local");
    // The accent colour marks a card that is ready to use. Voice needs no setup, so its line has
    // that colour before any snapshot arrives.
    EXPECT_EQ(child<TavoLabel>(&home, card.arg("voice"))->textColor(), P::accentText());
    // The expected text is built from the current settings by the shared helper, so a different
    // default shortcut does not break this check.
    EXPECT_EQ(text(&home, "tavo.workbench.home.shortcut-help"),
              "In any text field: " + configuredInstruction(Settings::activationMode(), Settings::dictationShortcut()));
    EXPECT_EQ(text(&home, "tavo.workbench.home.title"), "Your voice, ready to work.");
}

// At the workbench's smallest window the page has 642 points: the cards' status lines wrap
// instead of being cut, and the hero's copy keeps 24 points from the card's edge.
TEST_F(PagesTest, HomeAtItsNarrowestWrapsAndKeepsItsMargins) {
    // The second width guards the roomy layout with the same rules, so a fix for the narrow page
    // cannot spoil the wide one.
    for (const int width : {642, 1000}) {
        SCOPED_TRACE(width);
        GuidedWorkbenchHomeView home;
        layOut(home, {width, 600});
        for (const char* id : {"dictation", "meeting", "audio", "voice"}) {
            auto* status = child<TavoLabel>(&home, QStringLiteral("tavo.workbench.home.capability.%1.status").arg(id));
            auto* card = child<QWidget>(&home, QStringLiteral("tavo.workbench.home.capability.%1").arg(id));
            EXPECT_FALSE(status->isTruncated())
                << id << ": " << status->text().toStdString() << " in " << status->width();
            // Maps the label's rectangle into the card's coordinates. A label that wraps to more
            // lines than the card can hold would reach past the card's edge and fail here even
            // though its text is not cut.
            EXPECT_TRUE(card->rect().contains(QRect(status->mapTo(card, QPoint(0, 0)), status->size()))) << id;
        }
        auto* heroCard = child<QWidget>(&home, "tavo.workbench.home.hero-card");
        for (auto* label : heroCard->findChildren<TavoLabel*>()) {
            // The x just past the label's last pixel, in the card's coordinates. In a card 952
            // wide it may be at most 928.
            const int right = label->mapTo(heroCard, QPoint(label->width(), 0)).x();
            // Hidden labels are skipped, since layouts do not keep their geometry up to date.
            if (!label->isVisible()) continue;
            EXPECT_LE(right, heroCard->width() - 24) << label->text().toStdString();
            EXPECT_FALSE(label->isTruncated()) << label->text().toStdString();
        }
    }
}

TEST_F(PagesTest, HomeWithEveryCheckPassedIsALaunchpadWithOneTryDictation) {
    GuidedWorkbenchHomeView home;
    layOut(home, {1000, 760});
    home.update(allPassing());
    // Only the card is hidden. Its rows are still updated, which is why the values of microphone
    // and accessibility can be read below.
    EXPECT_FALSE(child(&home, "tavo.workbench.home.readiness-card")->isVisible());
    const QString shortcut = Settings::dictationShortcut().displayString();
    EXPECT_TRUE(text(&home, "tavo.workbench.home.shortcut-help").contains(shortcut));
    EXPECT_EQ(text(&home, "tavo.workbench.home.capability.dictation.status"), "Ready · " + shortcut);
    EXPECT_EQ(text(&home, "tavo.workbench.home.readiness.microphone.value"), "Ready");
    EXPECT_EQ(text(&home, "tavo.workbench.home.readiness.accessibility.value"), "Ready");
    // Collects names instead of counting, so a failure tells which second button offers the same
    // action. Hidden buttons with that title do not count.
    QStringList tryDictation;
    for (auto* button : home.findChildren<TavoActionButton*>())
        if (button->isVisible() && button->title() == "Try Dictation") tryDictation << button->objectName();
    EXPECT_EQ(tryDictation, QStringList{"tavo.workbench.home.dictation"});
}

TEST_F(PagesTest, HomeRowsFollowEachCheck) {
    // One open check and what it must change: the readiness row with its value and button, and one
    // capability card with its line and colour. `row` and `card` are the name parts put into the
    // object name patterns.
    struct Case {
        const char* name;
        TavoCheckupSnapshot snapshot;
        const char* row;
        const char* value;
        const char* button; // "" = no button
        const char* card;
        const char* cardLine;
        bool cardReady;
    };
    TavoCheckupSnapshot silent = allPassing();
    // The permissions stay granted here, so the row asks for an input test and not for a
    // permission as it does on a fresh page.
    silent.inputResponding = false;
    TavoCheckupSnapshot downloading = allPassing();
    // The fraction is shown as a whole percentage: 0.42 becomes "42%" in the row, while the audio
    // card only says that a model has to be chosen.
    downloading.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.42);
    TavoCheckupSnapshot loading = allPassing();
    loading.modelStatus = ModelPreparationStatus::loading(TranscriptionModelID::parakeetEnglish);
    TavoCheckupSnapshot noShortcut = allPassing();
    // The model is still ready in this case, so the audio card stays in its ready state: an open
    // check affects only the cards that depend on it.
    noShortcut.shortcutVerified = false;
    const Case cases[] = {
        {"silent microphone", silent, "microphone", "Test input", "Test", "meeting", "Microphone setup needed", false},
        {"42 % downloaded", downloading, "model", "Downloading · 42%", "Models", "audio", "Choose a local model",
         false},
        {"loading", loading, "model", "Loading into memory", "Models", "audio", "Choose a local model", false},
        {"shortcut untested", noShortcut, "shortcut", "Needs test", "Test", "audio", "Local model ready", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view per case, so that no row can stay visible from the snapshot before.
        GuidedWorkbenchHomeView home;
        layOut(home, {1000, 760});
        home.update(c.snapshot);
        const QString row = QStringLiteral("tavo.workbench.home.readiness.%1").arg(c.row);
        EXPECT_TRUE(child(&home, row)->isVisible());
        EXPECT_TRUE(child(&home, "tavo.workbench.home.readiness-card")->isVisible());
        EXPECT_EQ(text(&home, row + ".value"), c.value);
        auto* button = child<TavoActionButton>(&home, row + ".action");
        // Reads the first character of the expected title, which is zero for an empty string; the
        // title is compared only when a button is expected.
        EXPECT_EQ(button->isVisible(), *c.button != 0);
        if (*c.button) {
            EXPECT_EQ(button->title(), c.button);
        }
        auto* line = child<TavoLabel>(&home, QStringLiteral("tavo.workbench.home.capability.%1.status").arg(c.card));
        EXPECT_EQ(line->text(), c.cardLine);
        EXPECT_EQ(line->textColor(), c.cardReady ? P::accentText() : P::khaki());
        // Only the open check shows its row.
        int visibleRows = 0;
        // Each visible row adds one. The check above proved that the expected row is visible, so a
        // total of 1 means that the other four are hidden.
        for (const char* id : {"microphone", "accessibility", "model", "shortcut", "first-dictation"})
            visibleRows += child(&home, QStringLiteral("tavo.workbench.home.readiness.%1").arg(id))->isVisible();
        EXPECT_EQ(visibleRows, 1);
        // The dictation card depends on all the checks, so any single open one in the table keeps
        // it incomplete.
        EXPECT_EQ(text(&home, "tavo.workbench.home.capability.dictation.status"), "Checkup incomplete");
    }
}

// The page gets no snapshot, because its first state shows the readiness rows whose buttons are
// clicked here; with all checks passed they would be hidden.
TEST_F(PagesTest, HomeButtonsReachTheirCallbacks) {
    GuidedWorkbenchHomeView home;
    layOut(home, {1000, 760});
    QStringList called;
    home.onStartDictation = [&] { called << "start"; };
    home.onOpenMeeting = [&] { called << "meeting"; };
    home.onOpenAudioFile = [&] { called << "audio"; };
    home.onOpenVoiceStudio = [&] { called << "voice"; };
    home.onOpenCheckup = [&] { called << "checkup"; };
    home.onOpenModels = [&] { called << "models"; };
    for (const char* name :
         {"tavo.workbench.home.dictation", "tavo.workbench.home.meeting", "tavo.workbench.home.audio",
          "tavo.workbench.home.voice", "tavo.workbench.home.readiness.shortcut.action",
          "tavo.workbench.home.readiness.model.action", "tavo.workbench.home.readiness.microphone.action"})
        QTest::mouseClick(child(&home, name), Qt::LeftButton);
    // Seven clicks reach six callbacks: the shortcut and microphone rows both open the checkup,
    // the model row opens the models. The clicks are handled at once, so the list also proves the
    // order.
    EXPECT_EQ(called, (QStringList{"start", "meeting", "audio", "voice", "checkup", "models", "checkup"}));
}

TEST_F(PagesTest, HomeGeometry) {
    GuidedWorkbenchHomeView home;
    layOut(home, {1000, 600});
    // Negative means not set yet: the first row's button gives the position and the rows after it
    // must match it within one pixel. The first-dictation row is left out because it shows no
    // button.
    int buttonX = -1;
    for (const char* id : {"microphone", "accessibility", "model", "shortcut"}) {
        const QString row = QStringLiteral("tavo.workbench.home.readiness.%1").arg(id);
        QWidget* button = child(&home, row + ".action");
        const QPoint at = button->mapTo(&home, QPoint());
        if (buttonX < 0) buttonX = at.x();
        EXPECT_NEAR(at.x(), buttonX, 1) << id;
        EXPECT_EQ(button->size(), QSize(104, 30)) << id;
        EXPECT_EQ(child(&home, row)->height(), 32) << id;
        const QWidget* title = child(&home, row + ".title");
        const QWidget* value = child(&home, row + ".value");
        // The gap from the title's right edge to the value's left edge. Both are mapped to the
        // page, so the result does not depend on how the row nests them.
        EXPECT_LE(value->mapTo(&home, QPoint()).x() - title->mapTo(&home, QPoint(title->width(), 0)).x(), 9);
    }
    for (const char* id : {"dictation", "meeting", "audio", "voice"}) {
        EXPECT_EQ(child(&home, QStringLiteral("tavo.workbench.home.capability.%1").arg(id))->height(), 148) << id;
        auto* button = child<TavoActionButton>(&home, QStringLiteral("tavo.workbench.home.%1").arg(id));
        EXPECT_EQ(button->height(), 34);
        EXPECT_DOUBLE_EQ(TavoFont::designSize(button->font()), 12.5);
        auto* visual = child(&home, QStringLiteral("tavo.workbench.home.capability.%1.visual").arg(id));
        // The child is fetched as a plain widget and cast afterwards, so a missing visual and one
        // of the wrong class give different failures.
        EXPECT_NE(qobject_cast<TavoCapabilityGlyphView*>(visual), nullptr);
        EXPECT_TRUE(isDecorative(visual));
    }
    EXPECT_NE(qobject_cast<TavoDecorativeImageView*>(child(&home, "tavo.workbench.home.hero")), nullptr);
    EXPECT_GE(child(&home, "tavo.workbench.home.readiness-card")->height(), 200);
    EXPECT_EQ(child(&home, "tavo.workbench.home.readiness-list")->width(), 376);
}

TEST_F(PagesTest, HomeColumnIsCentredAndAtMost1180Wide) {
    GuidedWorkbenchHomeView home;
    for (const int width : {900, 1228, 1600}) {
        layOut(home, {width, 700});
        QWidget* hero = child(&home, "tavo.workbench.home.hero-card");
        const int left = hero->mapTo(&home, QPoint()).x();
        // The column keeps 48 in all for the two margins until it reaches its limit. 900 gives
        // 852, 1228 gives exactly 1180, the point where both rules meet, and 1600 stays at 1180.
        EXPECT_EQ(hero->width(), std::min(width - 48, 1180)) << width;
        // Left and right margins must agree, with one pixel left for rounding: at 1600 each side
        // has 210.
        EXPECT_NEAR(left, width - left - hero->width(), 1) << width;
    }
    // The longest model state fits its value column whole.
    TavoCheckupSnapshot downloading = allPassing();
    // Full progress gives a percentage with three digits, wider than the 42% used elsewhere.
    downloading.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 1.0);
    home.update(downloading);
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<TavoLabel>(&home, "tavo.workbench.home.readiness.model.value")->isTruncated());
}

TEST_F(PagesTest, HeroArtworkYieldsBelowTheCompactWidth) {
    GuidedWorkbenchHomeView home;
    // 939 and 940 are the two sides of the limit. The same page is resized across it, so the
    // switch has to work on a page already shown and not only when it is built.
    layOut(home, {939, 700});
    QWidget* hero = child(&home, "tavo.workbench.home.hero");
    EXPECT_EQ(home.usesCompactHero(), true);
    EXPECT_FALSE(hero->isVisible());
    home.resize(940, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.usesCompactHero(), false);
    EXPECT_TRUE(hero->isVisible());
    // The artwork fills the card's right half.
    QWidget* card = child(&home, "tavo.workbench.home.hero-card");
    EXPECT_GE(hero->mapTo(card, QPoint()).x(), card->width() / 2);
    // The artwork's right edge must meet the card's edge exactly; together with the check above,
    // it lies wholly within the right half.
    EXPECT_EQ(hero->mapTo(card, QPoint(hero->width(), 0)).x(), card->width());

    GuidedWorkbenchDictationView dictation;
    // This page has its own limit, between 819 and 820. Below it only the voice visual gives way;
    // both shortcut lines must remain.
    layOut(dictation, {819, 560});
    EXPECT_FALSE(dictation.voiceVisual()->isVisible());
    EXPECT_TRUE(child(&dictation, "tavo.workbench.dictation.configured-shortcut")->isVisible());
    EXPECT_TRUE(child(&dictation, "tavo.workbench.dictation.hands-free-shortcut")->isVisible());
    dictation.resize(820, 560);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dictation.voiceVisual()->isVisible());
    EXPECT_EQ(dictation.voiceVisual()->size(), QSize(182, 182));
}

TEST_F(PagesTest, DictationPageFollowsTheState) {
    struct Case {
        DictationState state;
        // Matters in the table for transcribing only: with zero-wait chaining the button can start
        // another dictation at once, without it the button is disabled until the work is done.
        bool zeroWait;
        TavoVoiceVisualState visual;
        const char* title;
        bool enabled;
    };
    using D = DictationState;
    using V = TavoVoiceVisualState;
    const Case cases[] = {
        {D::noModel, true, V::unavailable, "Open Models", false},
        {D::loadingModel, true, V::loading, "Loading…", false},
        {D::idle, true, V::ready, "Try Dictation", true},
        {D::recording, true, V::listening, "Stop & Insert", true},
        {D::transcribing, true, V::transcribing, "Try Another Dictation", true},
        {D::transcribing, false, V::transcribing, "Transcribing…", false},
    };
    GuidedWorkbenchDictationView page;
    layOut(page, {900, 560});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Written before update(), so the page has the setting in place when it works out the
        // title and the enabled state.
        Settings::setBool(SettingsKey::enableZeroWaitChaining, c.zeroWait);
        // Retry depends on the second argument alone. Running each state with both values shows
        // that the state does not override it, nor retry affect the main button.
        for (const bool canRetry : {true, false}) {
            page.update(c.state, canRetry);
            EXPECT_EQ(page.voiceVisual()->visualState(), c.visual);
            EXPECT_EQ(page.toggleButton()->title(), c.title);
            EXPECT_EQ(page.toggleButton()->isEnabled(), c.enabled);
            EXPECT_EQ(page.retryButton()->isEnabled(), canRetry);
        }
    }
    // Never written, zero-wait chaining is on.
    UserDefaults::standard().remove(SettingsKey::enableZeroWaitChaining);
    // Transcribing is the state that tells the two settings apart: "Transcribing…" here would mean
    // that the missing key was read as off.
    page.update(D::transcribing, false);
    EXPECT_EQ(page.toggleButton()->title(), "Try Another Dictation");

    EXPECT_EQ(text(&page, "tavo.workbench.dictation.configured-shortcut"),
              "Configured shortcut: " +
                  configuredInstruction(Settings::activationMode(), Settings::dictationShortcut()));
    EXPECT_EQ(text(&page, "tavo.workbench.dictation.hands-free-shortcut"),
              "Hands-free toggle: press Ctrl+Alt+D to start; press it again to stop and insert.");
}

TEST_F(PagesTest, DictationPageButtonsAndPrivateSession) {
    GuidedWorkbenchDictationView page;
    layOut(page, {900, 560});
    QStringList called;
    page.onToggleDictation = [&] { called << "toggle"; };
    page.onRetry = [&] { called << "retry"; };
    page.onPrivateSession = [&] { called << "private"; };
    // Recording with retry allowed is a state in which the toggle and retry buttons are both
    // enabled; a disabled button would swallow its click and shorten the list.
    page.update(DictationState::recording, true);
    for (TavoActionButton* button : {page.toggleButton(), page.retryButton(), page.privateButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(called, (QStringList{"toggle", "retry", "private"}));
    // A disabled button sends nothing.
    page.update(DictationState::idle, false);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    EXPECT_EQ(called.size(), 3);
    // Pressing a button here brings the workbench to the front, so an undo from the page could
    // never find the field the text went into: the page does not offer one.
    for (const TavoActionButton* button : page.findChildren<TavoActionButton*>())
        EXPECT_NE(button->title(), QStringLiteral("Undo Last Dictation"));

    // The private button was clicked above, yet the title still offers to start. The page only
    // reports the click; the shared controller decides whether a session is active.
    EXPECT_EQ(page.privateButton()->title(), "Start Private Session");
    PrivateSessionController::shared().setActive(true);
    page.update(DictationState::idle, false);
    EXPECT_EQ(page.privateButton()->title(), "End Private Session");
    // The controller outlives this page, so the session is ended here and not left to the next
    // SetUp.
    PrivateSessionController::shared().setActive(false);
}

TEST_F(PagesTest, CurrentBehaviorFollowsTheSettingsAfterTheFirstShow) {
    GuidedWorkbenchDictationView page;
    layOut(page, {900, 560});
    // The rows are numbered, not named: 2 holds the speech profile and 3 the system audio setting,
    // as the label check below confirms for the latter.
    const QString value = QStringLiteral("tavo.workbench.dictation.behavior.%1.value");
    // Never written: standard speech, system audio muted.
    EXPECT_EQ(text(&page, value.arg(2)), "Standard");
    EXPECT_EQ(text(&page, value.arg(3)), "Muted");
    EXPECT_EQ(text(&page, "tavo.workbench.dictation.behavior.3.label"), "System audio");
    // Stored as raw text because the typed setter takes only a SpeechProfile. An unknown value
    // must read as the standard profile and not leave the row empty.
    UserDefaults::standard().set(SettingsKey::speechProfile, QStringLiteral("mumbling"));
    Settings::setBool(SettingsKey::silenceSystemAudioWhileRecording, false);
    page.update(DictationState::idle, false);
    EXPECT_EQ(text(&page, value.arg(2)), "Standard");
    EXPECT_EQ(text(&page, value.arg(3)), "Not muted");
    Settings::setSpeechProfile(SpeechProfile::verbatim);
    // No update() follows the change of profile, so after being hidden and shown again the page
    // has to have the new value by itself.
    page.hide();
    page.show();
    EXPECT_EQ(text(&page, value.arg(2)), "Every Word");
}

TEST_F(PagesTest, CurrentBehaviorFollowsASettingsChangeWhileShown) {
    GuidedWorkbenchDictationView page;
    layOut(page, {900, 560});
    // Neither update() nor the event loop runs between this setter and the check, so the label
    // must already have changed when the setter returns.
    Settings::setSpeechProfile(SpeechProfile::verbatim);
    EXPECT_EQ(text(&page, "tavo.workbench.dictation.behavior.2.value"), "Every Word");
    Settings::setActivationMode(ActivationMode::toggle);
    // Same rule for the activation mode, which changes the wording of the instruction while the
    // shortcut stays the same.
    EXPECT_EQ(text(&page, "tavo.workbench.dictation.configured-shortcut"),
              "Configured shortcut: " + configuredInstruction(ActivationMode::toggle, Settings::dictationShortcut()));
}

TEST_F(PagesTest, AboutPage) {
    BundleInformation::setOverride(BundleInformation{QStringLiteral("2.4"), QStringLiteral("311")});
    GuidedWorkbenchAboutView about;
    // Cleared before the text is checked: the page reads its version while it is constructed and
    // keeps it. The override is global, so leaving it set would reach later tests.
    BundleInformation::setOverride(std::nullopt);
    layOut(about, {900, 830});
    EXPECT_EQ(text(&about, "tavo.workbench.about.version"), "Version 2.4 · Build 311 · Fully local");
    // Without a build number the word goes too ("Build ·" says nothing).
    EXPECT_EQ(GuidedWorkbenchAboutView::versionLine({QStringLiteral("2.4"), QString()}), "Version 2.4 · Fully local");
    EXPECT_EQ(GuidedWorkbenchAboutView::versionLine({}), "Version  · Fully local");
    // Words of this desktop: Tavo lives in the tray, not in a menu bar.
    for (const QLabel* label : about.findChildren<QLabel*>()) {
        // Tested with and without the hyphen and in any case. findChildren also returns subclasses
        // of QLabel, so labels are covered whatever their own type.
        EXPECT_FALSE(label->text().contains(QStringLiteral("menu-bar"), Qt::CaseInsensitive))
            << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("menu bar"), Qt::CaseInsensitive))
            << label->text().toStdString();
    }
    QWidget* checkup = child(&about, "tavo.workbench.about.checkup");
    QWidget* updates = child(&about, "tavo.workbench.about.check-updates");
    // Both buttons share one size, so the width checked next on the checkup button holds for the
    // updates button too.
    EXPECT_EQ(checkup->size(), updates->size());
    EXPECT_EQ(checkup->width(), 150);
    QStringList called;
    about.onRunCheckup = [&] { called << "checkup"; };
    about.onCheckUpdates = [&] { called << "updates"; };
    QTest::mouseClick(checkup, Qt::LeftButton);
    QTest::mouseClick(updates, Qt::LeftButton);
    EXPECT_EQ(called, (QStringList{"checkup", "updates"}));
    EXPECT_EQ(child(&about, "tavo.workbench.about.hero")->height(), 260);
    EXPECT_EQ(child(&about, "tavo.workbench.about.feature")->height(), 150);
}

TEST_F(PagesTest, AboutTitleWrapsWithoutCoveringTheLinesBelow) {
    // Hosted in a narrow window the title takes two lines; the hero's copy must make room.
    for (const int width : {900, 700, 640}) {
        SCOPED_TRACE(width);
        GuidedWorkbenchAboutView about;
        layOut(about, {width, 830});
        QWidget* hero = child(&about, "tavo.workbench.about.hero");
        TavoLabel* title = nullptr;
        // The title is found by its words, so a change of the wording must be made here as well,
        // or the assertion below ends the test.
        for (TavoLabel* label : hero->findChildren<TavoLabel*>())
            if (label->text() == QStringLiteral("Voice intelligence that stays yours.")) title = label;
        ASSERT_NE(title, nullptr);
        // heightForWidth() gives the height the text needs once it is wrapped at the present
        // width; less than that would cut off the second line.
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        // All label rectangles in the coordinates of the hero, whatever their direct parent, so
        // that they can be compared with one another. The inner loop starts after i, so no label
        // is compared with itself and no pair twice.
        QList<QRect> copy;
        for (TavoLabel* label : hero->findChildren<TavoLabel*>())
            copy << QRect(label->mapTo(hero, QPoint()), label->size());
        for (qsizetype i = 0; i < copy.size(); ++i)
            for (qsizetype j = i + 1; j < copy.size(); ++j)
                EXPECT_FALSE(copy[i].intersects(copy[j])) << i << " " << j;
        QWidget* updates = child(&about, "tavo.workbench.about.check-updates");
        // The button's bottom edge, mapped into the hero. When the title grows by a line it pushes
        // the buttons down, and they must still end inside the hero.
        EXPECT_LE(updates->mapTo(hero, QPoint(0, updates->height())).y(), hero->height());
    }
}

TEST_F(PagesTest, SupportCardsShareOneSizeAndReachTheirCallbacks) {
    GuidedWorkbenchSupportView support;
    layOut(support, {1000, 620});
    QStringList called;
    support.onCreateBundle = [&] { called << "bundle"; };
    support.onOpenModels = [&] { called << "models"; };
    support.onCheckUpdates = [&] { called << "updates"; };
    QSize size;
    for (const char* id : {"bundle", "models", "updates"}) {
        QWidget* card = child(&support, QStringLiteral("tavo.workbench.support.%1").arg(id));
        // A default QSize is empty, so the first card sets the reference and the others are
        // compared with it. One pixel of difference is allowed, as a row's width may not divide
        // evenly by three.
        if (size.isEmpty()) size = card->size();
        EXPECT_NEAR(card->width(), size.width(), 1) << id;
        EXPECT_EQ(card->height(), 260);
        QWidget* button = child(&support, QStringLiteral("tavo.workbench.support.%1.action").arg(id));
        EXPECT_EQ(button->mapTo(card, QPoint()).x(), 18) << id;
        // The button keeps 18 from the bottom as from the left: in a card 260 high it ends at 242.
        // It is thus tied to the card's edge, and texts of different length do not shift it.
        EXPECT_EQ(button->mapTo(card, QPoint(0, button->height())).y(), card->height() - 18) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(called, (QStringList{"bundle", "models", "updates"}));
}

} // namespace
