/*
 * Drives the real overlay panel through its public calls and checks what a user would see: the
 * parts shown, their sizes and texts, and the place on the screen. Child widgets are looked up by
 * object name, so renaming one in the panel breaks these tests. A show call picks the
 * presentation, which decides the parts, the size and whether a level view animates; the position
 * setting, the caret locator and Tavo's own focused field decide the place. Expected positions are
 * worked out from the primary screen's usable area. Levels move over time, so tests wait for them
 * to rise, while resets are expected to take effect at once.
 */
#include "dictation/HUDPanel.h"
#include "core/Settings.h"
#include "dictation/HUDWindow.h"
#include "dictation/HeadTruncatingLabel.h"
#include "dictation/TavoSignalMeterView.h"
#include "dictation/TavoVoiceHaloView.h"
#include "dictation/VoiceLevelMeter.h"
#include "support/TestSupport.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <cmath>
#include <vector>

using namespace tavo;
using Presentation = HUDPanel::Presentation;

namespace {

// A steady tone. At 0.31 radians a sample one cycle takes about 20 samples, so the default 760
// hold some 37 cycles and the loudness depends on the amplitude and hardly on where the block
// ends.
std::vector<float> sine(float amplitude, int count = 760) {
    std::vector<float> samples(count);
    for (int n = 0; n < count; ++n)
        samples[n] = amplitude * std::sin(0.31f * float(n));
    return samples;
}

// Both images are null, so a panel built with this has neither a logo nor a mark.
OverlayArtwork noArtwork() { return {}; }

class HUDPanelTest : public ::testing::Test {
protected:
    // Set before each test because the placement test changes it, while other tests count from the
    // bottom of the screen.
    void SetUp() override { Settings::setListeningDisplayPosition(ListeningDisplayPosition::bottom); }

    // Both the type and the object name must match. findChild returns null otherwise, and callers
    // use the result unchecked, so a renamed widget crashes the test.
    template <typename T> T* child(HUDPanel& panel, const char* name) {
        return panel.window()->findChild<T*>(QString::fromLatin1(name));
    }
    QRect usable() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(HUDPanelTest, EachPresentationHasItsSizeAndParts) {
    HUDPanel panel;
    ASSERT_TRUE(panel.hasLogo()) << "the program's own icon is a resource";
    const std::vector<float> block = sine(0.3f);
    struct Case {
        const char* name;
        std::function<void()> show;
        Presentation presentation;
        QSize size;
        bool text, halo, meter, card;
    };
    // The rows run in order on one panel, so each also checks that the parts of the one before are
    // gone: the signal meter row, for example, follows the waveform and expects no halo. The
    // downloading pill is 14 points taller than the loading one, which has no progress bar.
    const Case cases[] = {
        {"listening",
         [&] { panel.showListening(std::nullopt); },
         Presentation::transcript,
         {410, 66},
         true,
         false,
         false,
         true},
        {"transcribing",
         [&] { panel.showTranscribing(QStringLiteral("Hello")); },
         Presentation::transcript,
         {410, 66},
         true,
         false,
         false,
         true},
        {"downloading",
         [&] {
             panel.showModelPreparation(
                 ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42));
         },
         Presentation::message,
         {410, 70},
         true,
         false,
         false,
         true},
        {"loading",
         [&] { panel.showModelPreparation(ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish)); },
         Presentation::message,
         {410, 56},
         true,
         false,
         false,
         true},
        {"waveform",
         [&] { panel.showWaveform(block, true); },
         Presentation::waveform,
         {82, 82},
         false,
         true,
         false,
         false},
        {"signal meter",
         [&] { panel.showSignalMeter(block, true); },
         Presentation::signalMeter,
         {118, 64},
         false,
         false,
         true,
         true},
        {"short message",
         [&] { panel.show(QStringLiteral("Copied")); },
         Presentation::message,
         {180, 54},
         true,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        c.show();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel.presentation(), c.presentation);
        EXPECT_EQ(panel.frame().size(), c.size);
        EXPECT_TRUE(panel.isVisibleOnScreen());
        // isVisibleTo asks whether the part would show if the window did, so the answer comes from
        // the part's own state and not from the window's.
        EXPECT_EQ(child<QWidget>(panel, "tavo.overlay.logo")->isVisibleTo(panel.window()), c.text);
        EXPECT_EQ(child<QLabel>(panel, "tavo.overlay.status")->isVisibleTo(panel.window()), c.text);
        EXPECT_EQ(child<QWidget>(panel, "tavo.overlay.halo")->isVisibleTo(panel.window()), c.halo);
        EXPECT_EQ(child<QWidget>(panel, "tavo.overlay.meter")->isVisibleTo(panel.window()), c.meter);
        // The cast is unchecked: it relies on the panel's window being a HUDWindow.
        EXPECT_EQ(static_cast<HUDWindow*>(panel.window())->isCardVisible(), c.card);
        // Levels only run in their own presentation.
        EXPECT_EQ(panel.voiceHalo().isAnimating(), c.halo);
        EXPECT_EQ(panel.signalMeter().isAnimating(), c.meter);
    }
    panel.hide();
    // A hidden panel has no presentation at all, rather than keeping the last one.
    EXPECT_FALSE(panel.presentation());
    EXPECT_FALSE(panel.isVisibleOnScreen());
}

TEST_F(HUDPanelTest, MessageWidthFollowsTheTextAndTheLogo) {
    const QString text = QStringLiteral("Could not insert the text. It is on the clipboard instead.");
    HUDPanel withLogo;
    HUDPanel withoutLogo(noArtwork());
    withLogo.show(text);
    withoutLogo.show(text);
    EXPECT_FALSE(withoutLogo.hasLogo());
    EXPECT_FALSE(child<QWidget>(withoutLogo, "tavo.overlay.logo")->isVisibleTo(withoutLogo.window()));
    // The label's wish depends on the fonts of the machine, so the expected width is built from it
    // and not written as a number. It must exceed 180, the width the short message gets, so that
    // the text decides the width. A text 400 wide would give 454 without the logo and 491 with it.
    const int textWidth = child<QLabel>(withLogo, "tavo.overlay.status")->sizeHint().width();
    EXPECT_GT(textWidth, 180);
    EXPECT_EQ(withLogo.frame().width(), textWidth + 54 + 37);
    EXPECT_EQ(withoutLogo.frame().width(), textWidth + 54);
    // The message is the label colour; the panel moved to the bottom of the usable area.
    EXPECT_EQ(child<QLabel>(withLogo, "tavo.overlay.status")->palette().color(QPalette::WindowText),
              TavoPalette::primaryText());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added on both sides to compare
    // edges. The gap below the panel is 32.
    EXPECT_EQ(withLogo.frame().bottom() + 1, usable().bottom() + 1 - 32);
}

TEST_F(HUDPanelTest, ModelDownloadShowsItsBarAndAccessibleValue) {
    HUDPanel panel;
    panel.showModelPreparation(ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42));
    auto* status = child<QLabel>(panel, "tavo.overlay.status");
    auto* bar = child<QProgressBar>(panel, "tavo.overlay.progress");
    EXPECT_EQ(status->text(), QStringLiteral("Downloading Whisper Base — English · 42%"));
    EXPECT_TRUE(bar->isVisibleTo(panel.window()));
    // The bar counts in thousandths: 0.42 becomes 420 of 1000, while the text shows whole percent.
    EXPECT_EQ(bar->value(), 420);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Model download progress"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("42 percent"));
    ASSERT_NE(accessible->valueInterface(), nullptr);
    // Divides the value by its maximum as an assistive program would, so the check holds for
    // whatever range the bar uses.
    const double reported = accessible->valueInterface()->currentValue().toDouble() /
                            accessible->valueInterface()->maximumValue().toDouble();
    EXPECT_DOUBLE_EQ(reported, 0.42) << "screen readers speak the value as a percentage";

    panel.showModelPreparation(ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish));
    EXPECT_EQ(status->text(), QStringLiteral("Loading Whisper Base — English…"));
    // The same panel goes from downloading to loading, so the bar has to be taken away again and
    // not just left out.
    EXPECT_FALSE(bar->isVisibleTo(panel.window()));
}

TEST_F(HUDPanelTest, ListeningHintAndTheNewestWords) {
    HUDPanel panel;
    auto* status = child<QLabel>(panel, "tavo.overlay.status");
    auto* line = child<HeadTruncatingLabel>(panel, "tavo.overlay.transcript");
    panel.showListening(std::nullopt);
    EXPECT_EQ(status->text(), QStringLiteral("Listening"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), TavoPalette::accentText());
    EXPECT_TRUE(line->text().contains(QStringLiteral("to stop and insert")));
    // Compared with the current setting, since the hint has to name the shortcut the user really
    // has.
    EXPECT_TRUE(line->text().contains(Settings::dictationShortcut().displayString()));

    // Makes 50 + 12 · 37 + 27 = 521 characters, far more than one line of the panel can hold.
    QString transcript = QStringLiteral("Opening words that should leave the visible edge. ");
    for (int i = 0; i < 12; ++i)
        transcript += QStringLiteral("Ongoing speech keeps moving forward. ");
    transcript += QStringLiteral("These are the newest words.");
    panel.showListening(transcript);
    // The text is cut twice. The panel already drops the oldest words before it sets the label's
    // text, which is checked here; the label then cuts again to fit its width, which
    // displayedText() shows.
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("…")));
    EXPECT_FALSE(line->text().contains(QStringLiteral("Opening ")));
    // Drawn in 300 points: the head is cut, the newest words stay.
    const QString drawn = line->displayedText();
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("…")));
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("These are the newest words.")));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(drawn), 300);

    // Once the recording has ended, the second line no longer asks the user to speak.
    panel.showTranscribing(std::nullopt);
    EXPECT_EQ(status->text(), QStringLiteral("Transcribing…"));
    EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
    // Going back to listening restores the hint, so the empty line left by transcribing doesn't
    // stick.
    panel.showListening(std::nullopt);
    EXPECT_TRUE(line->text().contains(QStringLiteral("to stop and insert")));
}

// A lone status line sits in the middle of the pill; with a second line the pair does.
TEST_F(HUDPanelTest, TheTextSitsInTheMiddleOfThePill) {
    HUDPanel panel;
    QWidget* window = panel.window();
    auto* status = child<QLabel>(panel, "tavo.overlay.status");
    auto* line = child<HeadTruncatingLabel>(panel, "tavo.overlay.transcript");
    const int margin = HUDWindow::shadowMargin;
    for (const std::optional<QString>& transcript :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Hello"))}) {
        panel.showTranscribing(transcript);
        // Applies the layout now. Otherwise the labels could keep their old geometry until the
        // event loop runs, and the positions below would be out of date.
        window->layout()->activate();
        // The window is larger than the visible pill by the shadow's margin on each side.
        const QRect pill = window->rect().adjusted(margin, margin, -margin, -margin);
        // Label positions are relative to their parent, so they are mapped to the window to be
        // compared with the pill.
        const QRect top = QRect(status->mapTo(window, QPoint(0, 0)), status->size());
        // What is drawn: an empty second line shows nothing, whatever room it takes.
        const bool twoLines = line->isVisible() && !line->text().isEmpty();
        EXPECT_EQ(twoLines, transcript.has_value());
        const QRect bottom = twoLines ? QRect(line->mapTo(window, QPoint(0, 0)), line->size()) : top;
        // bottom() is inclusive, hence the 1: text on rows 10 to 29 has its middle at 20.
        // QRect::center() rounds down, so a pill on rows 0 to 39 gives 19 + 0.5 = 19.5 where the
        // true middle is 20; the tolerance of 1.5 covers that and the layout's own rounding.
        const double middle = (top.top() + bottom.bottom() + 1) / 2.0;
        EXPECT_NEAR(middle, pill.center().y() + 0.5, 1.5)
            << (transcript ? "with" : "without") << " a transcript: text " << top.top() << "…" << bottom.bottom()
            << " in the pill " << pill.top() << "…" << pill.bottom();
        EXPECT_TRUE(pill.contains(top) && pill.contains(bottom));
    }
}

TEST_F(HUDPanelTest, RepeatedFeedsLeaveThePanelWhereItIs) {
    HUDPanel panel;
    const std::vector<float> loud = sine(0.55f);
    // The first feed with a reset puts the panel in its place; the later ones pass false and must
    // not place it again.
    panel.showWaveform({}, true);
    const QPoint placed = panel.window()->pos();
    panel.window()->move(placed + QPoint(40, -40)); // stand-in for "the window server left it alone"
    for (int i = 0; i < 5; ++i)
        panel.showWaveform(loud, false);
    // Had a feed placed the panel again, it would be back at the first position and the shift
    // would be lost.
    EXPECT_EQ(panel.window()->pos(), placed + QPoint(40, -40));
    // The target is set directly by the feed, so it can be compared exactly. The drawn levels
    // follow it over time, so the next check waits.
    EXPECT_DOUBLE_EQ(panel.voiceHalo().model().targetLevel, VoiceLevelMeter::normalizedLevel(loud));
    ASSERT_TRUE(test::waitUntil([&] { return panel.voiceHalo().model().outerLevel > 0.5; }));
    EXPECT_GT(panel.voiceHalo().model().innerLevel, panel.voiceHalo().model().outerLevel);

    // Listening again with a new transcript does not move either; transcribing always does.
    panel.showListening(QStringLiteral("one"));
    // The first showListening changes the presentation and may move the panel, so the shift is
    // made after it. The position is then read back as the one to keep.
    panel.window()->move(panel.window()->pos() + QPoint(10, 0));
    const QPoint moved = panel.window()->pos();
    panel.showListening(QStringLiteral("one two"));
    EXPECT_EQ(panel.window()->pos(), moved);
    panel.showTranscribing(QStringLiteral("one two"));
    EXPECT_NE(panel.window()->pos(), moved);

    // A reset starts the meter from silence.
    panel.showSignalMeter(loud, true);
    ASSERT_TRUE(test::waitUntil([&] { return panel.signalMeter().model().levels.back() > 0.5; }));
    // No waiting here: the level was above 0.5 a moment ago and must be exactly 0 as soon as the
    // reset returns.
    panel.showSignalMeter({}, true);
    EXPECT_EQ(panel.signalMeter().model().levels.back(), 0);
}

TEST_F(HUDPanelTest, HideStopsAndZeroesBothLevelViews) {
    HUDPanel panel;
    const std::vector<float> block(760, 0.08f);
    panel.showWaveform(block, true);
    // Goes from one level view to the other without hiding, so the halo has to be stopped by the
    // change of presentation itself.
    panel.showSignalMeter(block, true);
    EXPECT_EQ(panel.voiceHalo().model().targetLevel, 0) << "showing the meter reset the halo";
    panel.hide();
    EXPECT_FALSE(panel.isVisibleOnScreen());
    EXPECT_FALSE(panel.window()->isVisible());
    EXPECT_FALSE(panel.signalMeter().isAnimating());
    // Targets are checked as well as the animation: a halted view could still hold a level to rise
    // to.
    for (double target : panel.signalMeter().model().targetLevels)
        EXPECT_EQ(target, 0);
}

TEST_F(HUDPanelTest, PlacementFollowsTheSettingAndTheCaret) {
    HUDPanel panel;
    const QRect area = usable();
    Settings::setListeningDisplayPosition(ListeningDisplayPosition::topRight);
    panel.show(QStringLiteral("Ready"));
    // right() is the last column inside the area, so 1 is added to get the edge. On an area of
    // 1920 columns from 0 the panel starts at 1920 - 180 - 24 = 1716: its width and a gap of 24
    // off the edge.
    EXPECT_EQ(panel.frame().topLeft(), QPoint(area.right() + 1 - 180 - 24, area.top() + 32));

    Settings::setListeningDisplayPosition(ListeningDisplayPosition::nearTargetWindow);
    const QRect caret(area.left() + 300, area.top() + 200, 2, 18);
    panel.setCaretLocator([&] { return std::optional<QRect>(caret); });
    panel.showListening(std::nullopt);
    const QRect frame = panel.frame();
    // The caret is 18 high, so its centre lies 9 below its top, and the panel starts 14 below
    // that: 200 + 9 + 14 = 223 from the area's top.
    EXPECT_EQ(frame.top(), area.top() + 200 + 9 + 14) << "just below the caret's centre";
    // The caret's middle is at 300 + 1 = 301. Half of the panel's 410 is 205, so its left edge is
    // 96 from the area's.
    EXPECT_EQ(frame.left(), area.left() + 301 - 205);

    // A locator is set but finds nothing, which must end at the bottom, not at the caret found
    // before.
    panel.setCaretLocator([] { return std::optional<QRect>(); });
    panel.showTranscribing(std::nullopt);
    EXPECT_EQ(panel.frame().bottom() + 1, area.bottom() + 1 - 32) << "unknown caret: the bottom";

    // The caret became known while the panel was up: it moves there, keeping its size.
    const QSize size = panel.frame().size();
    panel.setCaretLocator([&] { return std::optional<QRect>(caret); });
    // No show call comes in between, so the move is due to refreshPlacement asking the new
    // locator.
    panel.refreshPlacement();
    EXPECT_EQ(panel.frame(), QRect(QPoint(area.left() + 301 - 205, area.top() + 200 + 9 + 14), size));
}

// Dictating into a field of Tavo's own window (the Checkup's practice card at the bottom of the
// screen): the panel leaves the field and its "Stop & Insert" button in sight.
TEST_F(HUDPanelTest, TheFocusedFieldOfTavosOwnWindowAndItsButtonStayInSight) {
    const QRect area = usable();
    QWidget window;
    // Placed low on purpose: the card covers the rows from 200 to 31 above the area's last row,
    // and a listening panel at the bottom would take those from 97 to 32 above it.
    window.setGeometry(area.left() + 100, area.bottom() - 260, 600, 240);
    auto* card = new QWidget(&window);
    card->setGeometry(20, 60, 560, 170);
    auto* field = new QTextEdit(card);
    field->setGeometry(10, 10, 540, 70);
    auto* button = new QPushButton(QStringLiteral("Stop & Insert"), card);
    button->setGeometry(10, 110, 540, 40);
    window.show();
    window.activateWindow();
    field->setFocus();
    // Activation and focus arrive through the event loop, and the panel gives way to a field only
    // when it has the focus in Tavo's active window.
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow() && field->hasFocus(); }));
    // Measured after the window is up, since the window manager may have put it elsewhere than
    // asked. The whole card is kept clear, not just the field, because the button lies below the
    // field.
    const QRect kept(card->mapToGlobal(QPoint(0, 0)), card->size());

    HUDPanel panel;
    panel.showListening(std::nullopt);
    EXPECT_FALSE(panel.frame().intersects(kept)) << "the overlay covers the practice card";
    EXPECT_EQ(panel.frame().bottom() + 1, kept.top() - 14) << "just above it";

    // Another application in front: Tavo knows nothing of its layout, the bottom it is.
    field->clearFocus();
    window.hide();
    // Transcribing places the panel anew, so it leaves the spot above the card without being
    // hidden first.
    panel.showTranscribing(std::nullopt);
    EXPECT_EQ(panel.frame().bottom() + 1, area.bottom() + 1 - 32);
}

TEST_F(HUDPanelTest, ArtworkFromTheProgramAndWithout) {
    const OverlayArtwork artwork = OverlayArtwork::fromBundle();
    ASSERT_FALSE(artwork.logo.isNull());
    ASSERT_FALSE(artwork.mark.isNull());
    EXPECT_EQ(artwork.mark.width(), artwork.mark.height());

    // The shorter side decides: 40 by 30 becomes 30 by 30 and keeps columns 0 to 29, so the blue
    // pixel in column 35 falls away.
    QImage wide(40, 30, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    wide.setPixelColor(35, 5, Qt::blue);
    const QImage square = squareMark(wide);
    EXPECT_EQ(square.size(), QSize(30, 30));
    EXPECT_EQ(square.pixelColor(29, 0), QColor(Qt::red)) << "cut from the top-left corner";
    // A null image gives a null one back, so missing artwork can pass through without a check by
    // the caller.
    EXPECT_TRUE(squareMark(QImage()).isNull());

    // Without the mark the halo draws three accent circles (diameters 22, 15 and 8) in its core.
    const auto coreRing = [](HUDPanel& panel) {
        // An empty block with a reset puts the levels at silence, so the core is drawn the same
        // way each time.
        panel.showWaveform({}, true);
        const QImage drawn = panel.window()->grab().toImage();
        // The frame is in screen coordinates and the grabbed image in the window's, so the
        // window's position is taken off. The pixel read lies 11 to the right of the centre, at
        // the rim of the circle of diameter 22.
        const QPoint centre = panel.frame().center() - panel.window()->pos();
        return drawn.pixelColor(centre + QPoint(11, 0));
    };
    const auto near = [](const QColor& a, const QColor& b) {
        // Edges are blended with what lies behind them, so the colour may be off by up to 23 in
        // each channel.
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    };
    HUDPanel plain(noArtwork());
    EXPECT_FALSE(plain.voiceHalo().showsMark());
    EXPECT_TRUE(near(coreRing(plain), TavoPalette::accentText())) << coreRing(plain).name().toStdString();
    // The logo stays null here: the mark is shown on its own account and doesn't depend on the
    // logo.
    HUDPanel marked(OverlayArtwork{QImage(), squareMark(wide)});
    EXPECT_TRUE(marked.voiceHalo().showsMark());
    EXPECT_TRUE(near(coreRing(marked), QColor(Qt::red))) << "the mark covers the core";
}

TEST_F(HUDPanelTest, TheWindowNeverTakesFocusOrInput) {
    HUDPanel panel;
    const Qt::WindowFlags flags = panel.window()->windowFlags();
    // The dictated text goes to whatever field has the focus, so a panel that took it would draw
    // the text away from the user's field. Transparency for input lets clicks through to the
    // window below.
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    // The flags alone don't cover showing: without this attribute Qt may activate the window when
    // it appears.
    EXPECT_TRUE(panel.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel.window()->windowTitle(), QStringLiteral("Tavo Live Transcription"));
}

} // namespace
