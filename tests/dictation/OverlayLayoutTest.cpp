/*
 * Checks where the overlay panel goes on the screen and what text and size it gets, without
 * opening a window. Placement requests start from one known screen and are varied by position,
 * pointer, caret or an area to keep clear; the resulting frame is compared with hand-computed
 * coordinates. Placement counts y upwards from the bottom, so a frame's y is its lower edge, and a
 * separate conversion flips to and from the desktop's downward y. The text tests cover the
 * transcript's length limit, message widths and model progress lines.
 */
#include "core/ModelPreparationStatus.h"
#include "dictation/HUDLayout.h"
#include "dictation/OverlayPlacement.h"

#include <gtest/gtest.h>

using namespace tavo;
using Position = ListeningDisplayPosition;

namespace {

// A screen whose usable area is x 100, y 200, 1200 x 800 (a panel below, a dock on the left).
PlacementRequest onKnownScreen(Position position, QSizeF size = {400, 60}) {
    PlacementRequest request;
    request.position = position;
    request.size = size;
    // The first rectangle is the whole screen, the second the part left free by panels and docks.
    // Fixed positions are measured from the second.
    request.screens = {{QRectF(0, 0, 1400, 1100), QRectF(100, 200, 1200, 800)}};
    return request;
}

TEST(OverlayPlacementTest, FixedPositionsOnAKnownScreen) {
    struct Case {
        Position position;
        double x, y;
    };
    // Margins are 24 at the sides and 32 at top and bottom. For the 400 x 60 panel, right is 1300
    // - 400 - 24 = 876, top is 1000 - 60 - 32 = 908, and centred is 100 + (1200 - 400) / 2 = 500.
    const Case cases[] = {
        {Position::bottom, 500, 232},           {Position::top, 500, 908},        {Position::topLeft, 124, 908},
        {Position::topRight, 876, 908},         {Position::bottomLeft, 124, 232}, {Position::bottomRight, 876, 232},
        {Position::nearTargetWindow, 500, 232}, // no caret known: the bottom
    };
    for (const Case& c : cases) {
        const QRectF frame = overlayFrame(onKnownScreen(c.position));
        EXPECT_EQ(frame, QRectF(c.x, c.y, 400, 60)) << rawValue(c.position).toStdString();
    }
}

TEST(OverlayPlacementTest, ThePointersScreenWinsOverTheMainScreen) {
    PlacementRequest request = onKnownScreen(Position::bottomLeft);
    request.screens.push_back({QRectF(1400, 0, 1000, 700), QRectF(1400, 0, 1000, 700)});
    request.pointer = QPointF(1500, 300);
    // The second screen reserves nothing, so the margins count from its own corner: 1400 + 24 and
    // 0 + 32.
    EXPECT_EQ(overlayFrame(request).topLeft(), QPointF(1424, 32));
    request.pointer = QPointF(-50, -50); // off every screen: the main (first) one
    EXPECT_EQ(overlayFrame(request).topLeft(), QPointF(124, 232));
}

TEST(OverlayPlacementTest, NoScreenAtAllPlacesAgainstItsOwnSize) {
    PlacementRequest request;
    request.position = Position::topRight;
    request.size = {200, 50};
    // With no screen, the area is a rectangle at the origin as large as the panel, so only the
    // margins remain: 200 - 200 - 24 = -24 and 50 - 50 - 32 = -32.
    EXPECT_EQ(overlayFrame(request), QRectF(-24, -32, 200, 50));
}

TEST(OverlayPlacementTest, NearTheCaret) {
    struct Case {
        const char* name;
        QPointF caret;
        QPointF origin;
    };
    // The panel is centred on the caret, 14 below it, and held 8 inside the usable area. At caret
    // y 250 the place below would be 250 - 60 - 14 = 176, under the limit of 208, so it flips to
    // 264. The caret at y 1050 is above the usable area but still on the screen, so it is clamped
    // to 932 and not treated as lost.
    const Case cases[] = {
        {"below the caret", {700, 600}, {500, 600 - 60 - 14}},
        {"flips above near the bottom edge", {700, 250}, {500, 250 + 14}},
        {"stays 8 inside the right edge", {1290, 600}, {1300 - 400 - 8, 526}},
        {"stays 8 inside the left edge", {110, 600}, {108, 526}},
        {"kept below the top edge", {700, 1050}, {500, 1000 - 60 - 8}},
    };
    for (const Case& c : cases) {
        PlacementRequest request = onKnownScreen(Position::nearTargetWindow);
        request.caretCentre = c.caret;
        EXPECT_EQ(overlayFrame(request).topLeft(), c.origin) << c.name;
    }
    // A caret on no screen falls back to the bottom of the pointer's (or main) screen.
    PlacementRequest lost = onKnownScreen(Position::nearTargetWindow);
    lost.caretCentre = QPointF(5000, 5000);
    EXPECT_EQ(overlayFrame(lost).topLeft(), QPointF(500, 232));
}

TEST(OverlayPlacementTest, TooSmallAScreenKeepsTheLowerBound) {
    PlacementRequest request = onKnownScreen(Position::nearTargetWindow, {1300, 900});
    request.caretCentre = QPointF(700, 600);
    // The upper limits, 1300 - 1300 - 8 = -8 and 1000 - 900 - 8 = 92, fall below the lower ones.
    // The lower limits win, so the panel's bottom left corner stays visible and the rest overflows
    // to the top and right.
    EXPECT_EQ(overlayFrame(request).topLeft(), QPointF(108, 208));
}

// The focused field with its buttons (the Checkup's practice card) stays in sight: the panel
// moves just above it, or just below it when there is no room above, or stays where neither fits.
TEST(OverlayPlacementTest, TheFocusedFieldAndItsButtonsStayClear) {
    struct Case {
        const char* name;
        Position position;
        QRectF keep;
        QPointF origin;
    };
    // The gap to the card is 14. Above the second card is 220 + 150 + 14 = 384. Above the third
    // would start at 1004, past the top edge at 1000, so the panel goes below: 800 - 60 - 14 =
    // 726.
    const Case cases[] = {
        {"away from it: unchanged", Position::bottom, QRectF(100, 600, 600, 200), QPointF(500, 232)},
        {"over the card: above it", Position::bottom, QRectF(300, 220, 700, 150), QPointF(500, 384)},
        {"no room above: below it", Position::top, QRectF(300, 800, 700, 190), QPointF(500, 726)},
        {"the card fills the screen: unchanged", Position::bottom, QRectF(100, 200, 1200, 800), QPointF(500, 232)},
    };
    for (const Case& c : cases) {
        PlacementRequest request = onKnownScreen(c.position);
        request.keepClear = c.keep;
        const QRectF frame = overlayFrame(request);
        EXPECT_EQ(frame.topLeft(), c.origin) << c.name;
        // Only a panel that has moved must be clear of the card; in the last case it stays put and
        // overlaps.
        if (c.origin != overlayFrame(onKnownScreen(c.position)).topLeft()) {
            EXPECT_FALSE(frame.intersects(c.keep)) << c.name;
        }
    }
    // Near the caret the panel sits below it, over the button under the field: above the card instead.
    PlacementRequest caret = onKnownScreen(Position::nearTargetWindow);
    caret.caretCentre = QPointF(700, 500);
    caret.keepClear = QRectF(400, 380, 600, 140);
    // Below the caret the panel would span 426 to 486, inside the card's 380 to 520, so it goes to
    // 520 + 14.
    EXPECT_EQ(overlayFrame(caret).topLeft(), QPointF(500, 534));
}

TEST(DesktopCoordinatesTest, FlipsBetweenTopLeftAndBottomLeftOrigins) {
    // Two screens: 1280 x 800 at the top left, 1920 x 1080 to its right, reaching down to 1080.
    const DesktopCoordinates coordinates(1080);
    // The flip is 1080 - y - height for a rectangle, here 1080 - 0 - 800 = 280, and 1080 - y for a
    // point. Leaving out the height would put the rectangle's wrong edge at the result.
    EXPECT_EQ(coordinates.toPlacement(QRectF(0, 0, 1280, 800)), QRectF(0, 280, 1280, 800));
    EXPECT_EQ(coordinates.toPlacement(QRectF(1280, 0, 1920, 1080)), QRectF(1280, 0, 1920, 1080));
    EXPECT_EQ(coordinates.toPlacement(QPointF(10, 30)), QPointF(10, 1050));
    const QRectF window(300, 700, 410, 66);
    EXPECT_EQ(coordinates.toDesktop(coordinates.toPlacement(window)), window);

    // A panel at the bottom of the first screen lands 32 above its lower edge on the desktop.
    PlacementRequest request;
    request.position = Position::bottom;
    request.size = {410, 66};
    request.screens = {
        {coordinates.toPlacement(QRectF(0, 0, 1280, 800)), coordinates.toPlacement(QRectF(0, 0, 1280, 800))}};
    const QRectF onDesktop = coordinates.toDesktop(overlayFrame(request));
    EXPECT_EQ(onDesktop, QRectF(435, 800 - 32 - 66, 410, 66));
}

TEST(HUDLayoutTest, TranscriptDisplayText) {
    EXPECT_EQ(HUDLayout::transcriptDisplayText(std::nullopt, QStringLiteral("Right Alt")),
              QStringLiteral("Speak now · Right Alt to stop and insert"));
    EXPECT_EQ(HUDLayout::transcriptDisplayText(QString(), QStringLiteral("Ctrl+Alt+D")),
              QStringLiteral("Speak now · Ctrl+Alt+D to stop and insert"));
    // Exactly 220 characters is still within the limit, so no ellipsis is added.
    const QString exact(220, QLatin1Char('a'));
    EXPECT_EQ(HUDLayout::transcriptDisplayText(exact, {}), exact);

    QString longText = QStringLiteral("Opening words that should leave the visible edge. ");
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("Ongoing speech keeps moving forward. ");
    longText += QStringLiteral("These are the newest words.");
    const QString shown = HUDLayout::transcriptDisplayText(longText, {});
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Opening ")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("These are the newest words.")));
    // The text has 521 characters; the last 220 are kept and the ellipsis makes 221.
    EXPECT_EQ(shown.size(), 221);
}

TEST(HUDLayoutTest, TruncationCountsCharactersNotCodeUnits) {
    // 230 emoji are 460 UTF-16 units: the cut keeps 220 whole emoji and splits none.
    QString emoji;
    for (int i = 0; i < 230; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x8E\xA4");
    const QString shown = HUDLayout::transcriptDisplayText(emoji, {});
    // 220 emoji of two units each are the last 440 units.
    EXPECT_EQ(shown, QStringLiteral("…") + emoji.right(440));
    // 200 accented letters written with combining marks are 400 units but only 200 characters.
    QString accented;
    for (int i = 0; i < 200; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(HUDLayout::transcriptDisplayText(accented, {}), accented);
}

TEST(HUDLayoutTest, MessageWidths) {
    // The width is the first argument plus 91 with the flag or 54 without it, and never under 180:
    // 20 + 91 = 111 becomes 180.
    EXPECT_EQ(HUDLayout::messageSize(300, true), QSizeF(391, 54));
    EXPECT_EQ(HUDLayout::messageSize(300, false), QSizeF(354, 54));
    EXPECT_EQ(HUDLayout::messageSize(20, true), QSizeF(180, 54));
    EXPECT_EQ(HUDLayout::messageSize(0, false), QSizeF(180, 54));
}

TEST(HUDLayoutTest, ModelStatusLines) {
    const TranscriptionModelID model = TranscriptionModelID::whisperBaseEnglish;
    const HUDLayout::ModelStatusLine downloading =
        HUDLayout::modelStatusLine(ModelPreparationStatus::downloading(model, 0.42));
    EXPECT_EQ(downloading.title, QStringLiteral("Downloading Whisper Base — English · 42%"));
    EXPECT_TRUE(downloading.showsProgress);
    EXPECT_DOUBLE_EQ(downloading.progress, 0.42);
    EXPECT_EQ(downloading.accessibleValue, QStringLiteral("42 percent"));
    // The line with a progress bar is 14 taller than the one without.
    EXPECT_EQ(downloading.size, QSizeF(410, 70));

    const HUDLayout::ModelStatusLine loading = HUDLayout::modelStatusLine(ModelPreparationStatus::loading(model));
    EXPECT_EQ(loading.title, QStringLiteral("Loading Whisper Base — English…"));
    EXPECT_FALSE(loading.showsProgress);
    EXPECT_EQ(loading.size, QSizeF(410, 56));

    struct Clamp {
        double fraction;
        double progress;
        const char* accessible;
    };
    // Out-of-range fractions are clamped and NaN counts as 0. The percentage is cut off, not
    // rounded: 0.999 reads 99, so 100 is not announced before the work is complete.
    for (const Clamp& c : {Clamp{-0.5, 0, "0 percent"}, Clamp{1.7, 1, "100 percent"}, Clamp{0.999, 0.999, "99 percent"},
                           Clamp{NAN, 0, "0 percent"}}) {
        const auto line = HUDLayout::modelStatusLine(ModelPreparationStatus::downloading(model, c.fraction));
        EXPECT_DOUBLE_EQ(line.progress, c.progress) << c.fraction;
        EXPECT_EQ(line.accessibleValue, QString::fromUtf8(c.accessible)) << c.fraction;
    }
}

} // namespace
