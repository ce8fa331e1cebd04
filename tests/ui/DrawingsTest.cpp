// Instrument drawings, the voice state visual, the small kinetic visuals and the product footer.
#include "ui/BundleResources.h"
#include "ui/CorvantleTechnologiesProductFooterView.h"
#include "ui/KitTestSupport.h"
#include "ui/TavoHooks.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoVoiceStateVisual.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace tavo;
using tavo::test::ScopedEnvironment;
namespace P = TavoPalette;
using State = TavoVoiceVisualState;
using Footer = CorvantleTechnologiesProductFooterView;

namespace {

// All conditions must hold: an interface exists, it has no role and it is marked invisible. A
// widget without an interface counts as not hidden. Qt keeps ownership of the returned interface,
// so it is not deleted here.
bool hiddenFromAccessibility(QWidget& widget) {
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&widget);
    return a11y && a11y->role() == QAccessible::NoRole && a11y->state().invisible;
}

TEST(DialTest, LightsUpWithoutMovingTheFace) {
    TavoHardwareDialView dial;
    dial.resize(60, 50);
    EXPECT_EQ(dial.objectName(), QStringLiteral("tavo.model.dial"));
    // The face is centred in 60 by 50: (60 - 34) / 2 = 13 and (50 - 34) / 2 = 8.
    EXPECT_EQ(dial.faceRect(), QRectF(13, 8, 34, 34)) << "34 square, centred; the rest stays empty";
    EXPECT_EQ(dial.knobColor(), QColor::fromRgbF(0.205f, 0.205f, 0.205f));
    EXPECT_DOUBLE_EQ(dial.glintOpacity(), 0.14);
    // Rendered before the dial is switched on, to have a picture to compare the lit one with.
    const QImage dark = test::render(dial);
    dial.setActive(true);
    EXPECT_EQ(dial.knobColor(), P::primaryText());
    EXPECT_DOUBLE_EQ(dial.glintOpacity(), 0.26);
    const QImage lit = test::render(dial);
    // The knob's middle changed; the face's corner region did not.
    EXPECT_NE(dark.pixelColor(32, 28), lit.pixelColor(32, 28));
    // This point is 3 pixels in from the corner of the face's rectangle and must be identical in
    // both pictures. The next one lies outside the face and must stay fully transparent.
    EXPECT_EQ(dark.pixelColor(16, 11), lit.pixelColor(16, 11));
    EXPECT_EQ(lit.pixelColor(2, 2).alpha(), 0);
    EXPECT_TRUE(hiddenFromAccessibility(dial));
}

TEST(MeterTest, LabelsTicksAndArcForAHundredWidePlace) {
    TavoAnalogMeterView meter;
    meter.resize(100, 34);
    EXPECT_EQ(meter.objectName(), QStringLiteral("tavo.model.analog-meter"));
    EXPECT_EQ(TavoAnalogMeterView::labels(),
              (QStringList{QStringLiteral("-30"), QStringLiteral("-18"), QStringLiteral("-12"), QStringLiteral("-6"),
                           QStringLiteral("0")}));
    // Horizontal label centres for a width of 100. They are not evenly spaced, so each is listed
    // rather than calculated.
    const qreal centres[] = {14, 35, 56, 76, 93};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(meter.labelAnchor(i), QPointF(centres[i], 18.5)) << i;
    EXPECT_EQ(meter.arcStart(), QPointF(17, 7.5));
    EXPECT_EQ(meter.arcEnd(), QPointF(92, 7.5));
    // A tick runs from a point on the arc outwards to its label. The outer ticks start exactly at
    // the ends of the arc.
    EXPECT_EQ(meter.tick(0), QLineF(17, 7.5, 9, 14));
    EXPECT_EQ(meter.tick(4), QLineF(92, 7.5, 97, 14.5));
    EXPECT_DOUBLE_EQ(meter.tick(2).y1(), 14.5);
    EXPECT_DOUBLE_EQ(meter.tick(2).y2(), 20.0);
    // The starting heights follow 7.5 + 7 * sin(i * 45°): 7.5 for the outer ticks, 14.5 for the
    // middle one and about 12.45 for tick 1.
    EXPECT_NEAR(meter.tick(1).y1(), 7.5 + 7 * std::sin(M_PI / 4), 1e-9);
    EXPECT_TRUE(hiddenFromAccessibility(meter));
    // The labels stand above the arc: ink in the top rows, none at the very bottom.
    const QImage image = test::render(meter);
    // Counts painted pixels in the top 12 of 34 rows, 1200 in all. Asking for just more than 10
    // proves that something is drawn there without depending on the font's exact shapes.
    int inkTop = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 12; ++y)
            inkTop += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    EXPECT_GT(inkTop, 10);
}

TEST(PortraitTest, CropsTheArtworkAndDegradesToADisc) {
    // The crop is narrower than the artwork and sits above its middle: of 1000 by 1000 it takes x
    // from 160 to 840 and y from 40 to 660.
    EXPECT_EQ(TavoCircularPortraitView::sourceRect(QSizeF(1000, 1000)), QRectF(160, 40, 680, 620));
    {
        TavoCircularPortraitView portrait;
        EXPECT_FALSE(portrait.portrait().isNull());
        EXPECT_TRUE(hiddenFromAccessibility(portrait));
    }
    // Without the splash artwork the menu-bar icon stands in; without both, an empty disc.
    QStringList asked;
    // The replacement records each request and finds nothing, which forces the view through its
    // whole chain of fallbacks.
    BundleResources::setLookup([&](const QString& name, const QString& type) {
        asked << name + QLatin1Char('.') + type;
        return QImage();
    });
    // The view looks its artwork up while it is being constructed, so it has to be created between
    // the two setLookup calls. Both names are already recorded by the time the lookup is removed.
    TavoCircularPortraitView bare;
    // The lookup refers to a local list and is shared beyond this test, so it must be removed
    // before the list goes out of scope.
    BundleResources::setLookup({});
    EXPECT_EQ(asked, (QStringList{QStringLiteral("SplashArtwork.png"), QStringLiteral("MenuBarIcon.png")}));
    EXPECT_TRUE(bare.portrait().isNull());
    bare.resize(64, 64);
    const QImage image = test::render(bare);
    // With no picture to cover it, the centre shows the plain disc colour. The sample at the top,
    // 2 pixels below the edge, only has to be painted, whatever its colour.
    EXPECT_TRUE(test::near(image.pixelColor(32, 32), P::meterTrack(), 1));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "outside the circle";
    const QColor ring = image.pixelColor(32, 2);
    EXPECT_GT(ring.alpha(), 0);
}

// A newly made view has not ticked yet, so its bars show the phase 0 picture for each state. That
// picture is also what users see when motion is reduced.
TEST(VoiceStateVisualTest, StillPicturesAtPhaseZero) {
    struct Row {
        State state;
        // Bar heights from left to right, given to two decimals, which is why they are compared
        // within 0.005.
        std::array<qreal, 5> levels;
        QColor color;
        const char* pill;
    };
    const Row rows[] = {
        {State::unavailable, {0.18, 0.18, 0.18, 0.18, 0.18}, P::tertiaryText(), "MODEL NEEDED"},
        {State::loading, {0.24, 0.42, 0.58, 0.42, 0.24}, P::khaki(), "LOADING"},
        {State::ready, {0.25, 0.48, 0.72, 0.48, 0.25}, P::accentText(), "READY"},
        {State::listening, {0.28, 0.72, 0.83, 0.52, 0.53}, P::accentText(), "LISTENING"},
        {State::transcribing, {0.64, 0.54, 0.29, 0.46, 0.63}, P::khaki(), "REFINING"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pill);
        TavoVoiceStateVisual visual;
        visual.setVisualState(row.state);
        const auto levels = visual.barLevels();
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(levels[j], row.levels[j], 0.005) << j;
        EXPECT_EQ(TavoVoiceStateVisual::stateColor(row.state), row.color);
        EXPECT_EQ(TavoVoiceStateVisual::pillText(row.state), QString::fromLatin1(row.pill));
    }
    TavoVoiceStateVisual visual;
    visual.resize(300, 300);
    // In a square of 300 the radius is 114, or 0.38 of the side, and the core is 49.02, or 0.43 of
    // that radius. The centre lies 6 below the middle of the widget.
    const auto g = visual.geometry();
    EXPECT_DOUBLE_EQ(g.radius, 114);
    EXPECT_NEAR(g.coreRadius, 49.02, 1e-9);
    EXPECT_NEAR(g.barWidth, 4.17, 0.005);
    EXPECT_NEAR(g.barGap, 3.0, 0.005);
    EXPECT_EQ(g.centre, QPointF(150, 156));
    EXPECT_TRUE(hiddenFromAccessibility(visual));
}

TEST(VoiceStateVisualTest, TimerOnlyWhileShownBusyAndMotionIsOn) {
    const ScopedEnvironment motion("TAVO_REDUCE_MOTION", "0");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* visual = new TavoVoiceStateVisual;
    layout->addWidget(visual);
    // The state is set before the window is shown. It must be remembered without starting the
    // timer, and showing the window then starts it with no further call.
    visual->setVisualState(State::listening);
    EXPECT_FALSE(visual->isAnimating()) << "not in a shown window";

    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    EXPECT_TRUE(visual->isAnimating());
    EXPECT_TRUE(QTest::qWaitFor([&] { return visual->phase() > 0; }, 1000));
    const qreal phase = visual->phase();
    // Listening advances by 0.045 a tick, so the phase is a whole multiple of that however many
    // ticks the wait let through: two ticks give 0.09 with no remainder.
    EXPECT_NEAR(std::fmod(phase, 0.045), 0, 1e-9);

    // Ready and unavailable are still states. Entering either from a busy one has to stop the
    // timer and also return the phase to 0, or the bars would freeze in the middle of a movement.
    for (const State still : {State::ready, State::unavailable}) {
        visual->setVisualState(State::transcribing);
        EXPECT_TRUE(visual->isAnimating());
        visual->setVisualState(still);
        EXPECT_FALSE(visual->isAnimating());
        EXPECT_EQ(visual->phase(), 0);
    }
    visual->setVisualState(State::loading);
    // Calling tick() directly gives exactly one step, because no events are processed here and the
    // timer cannot add its own. Loading moves more slowly than listening, by 0.026, starting from
    // the 0 left by the still state.
    visual->tick();
    EXPECT_NEAR(visual->phase(), 0.026, 1e-12);
    EXPECT_EQ(visual->barLevels(), (std::array<qreal, 5>{0.24, 0.42, 0.58, 0.42, 0.24})) << "loading bars stand still";
    window.hide();
    EXPECT_FALSE(visual->isAnimating()) << "taken out of view";
    EXPECT_EQ(visual->phase(), 0);

    // Reduce Motion is read when the state is set or the view is shown.
    window.show();
    ASSERT_TRUE(visual->isAnimating());
    {
        // Overrides the outer setting inside this block only, while the timer from the window just
        // shown is still running.
        const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", "1");
        EXPECT_TRUE(visual->isAnimating()) << "a running timer waits for the next state change";
        visual->setVisualState(State::listening);
        EXPECT_FALSE(visual->isAnimating());
        // With motion reduced, the first listening bar has its phase 0 height, as in the table of
        // still pictures.
        EXPECT_EQ(visual->barLevels()[0], 0.28);
    }
}

TEST(KineticVisualsTest, GlyphsStackAndActivityIndicator) {
    for (const auto kind : {TavoCapabilityVisualKind::dictation, TavoCapabilityVisualKind::meeting,
                            TavoCapabilityVisualKind::audioFile, TavoCapabilityVisualKind::voiceStudio}) {
        TavoCapabilityGlyphView glyph(kind);
        // Equal minimum and maximum sizes fix the glyph at 30 by 30, so a layout cannot stretch
        // it.
        EXPECT_EQ(glyph.minimumSize(), QSize(30, 30));
        EXPECT_EQ(glyph.maximumSize(), QSize(30, 30));
        EXPECT_TRUE(hiddenFromAccessibility(glyph));
        glyph.resize(30, 30);
        const QImage image = test::render(glyph);
        // Each of the four kinds has to paint the centre pixel, which catches a kind that draws
        // nothing.
        EXPECT_GT(image.pixelColor(15, 15).alpha(), 0);
    }
    TavoAudioFileStackVisual stack;
    EXPECT_TRUE(hiddenFromAccessibility(stack));

    const ScopedEnvironment motion("TAVO_REDUCE_MOTION", "0");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* indicator = new TavoActivityIndicatorView;
    layout->addWidget(indicator);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // The indicator stays hidden in a window that is already shown, until it is started, but it
    // has its full size from the outset.
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(indicator->size(), QSize(22, 22));
    indicator->startAnimating();
    indicator->startAnimating();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->isAnimating());
    // The timer is found as a child object of the indicator. A second one would make the phase
    // advance twice as fast.
    EXPECT_EQ(indicator->findChildren<QTimer*>().size(), 1) << "a second start keeps one timer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->phase() >= 0.09; }, 1000));
    indicator->stopAnimating();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(indicator->phase(), 0);
    {
        // Starting under reduced motion still shows the indicator, so users see that work is going
        // on, but no timer runs and the phase stays at 0.
        const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", "1");
        indicator->startAnimating();
        EXPECT_TRUE(indicator->isVisible());
        EXPECT_FALSE(indicator->isAnimating());
        EXPECT_EQ(indicator->phase(), 0);
    }
}

TEST(FooterTest, IdentifiersAndWording) {
    struct Row {
        Footer::Placement placement;
        const char* base;
        const char* text;
        qreal fontSize;
    };
    const Row rows[] = {
        {Footer::Placement::sidebar, "tavo.workbench.sidebar.corvantle", "Tavo is a Corvantle Technologies product.",
         9.5},
        {Footer::Placement::about, "tavo.workbench.about.corvantle", "A Corvantle Technologies Product", 12}};
    for (const Row& row : rows) {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        // An empty address still has to produce the complete footer, with label and logo, under
        // the same object names.
        layout->addWidget(new Footer(row.placement, QUrl()));
        const QString base = QString::fromLatin1(row.base);
        // Names are a base for the placement plus a suffix, such as the about base followed by
        // "-footer". findChild searches all levels below the page and returns null when nothing
        // matches, hence the ASSERT before each use.
        auto* footer = page.findChild<Footer*>(base + QStringLiteral("-footer"));
        ASSERT_NE(footer, nullptr) << row.base;
        auto* label = page.findChild<TavoLabel*>(base + QStringLiteral("-product-label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(row.text));
        EXPECT_NEAR(label->font().pointSizeF(), row.fontSize * 0.75, 1e-6);
        auto* logo = page.findChild<QAbstractButton*>(base + QStringLiteral("-logo"));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->accessibleName(), QStringLiteral("Open the Corvantle Technologies website"));
    }
}

TEST(FooterTest, LogoWidthsKeepTheirProportion) {
    struct Row {
        Footer::Placement placement;
        int footerWidth;
        qreal logoWidth;
        qreal logoHeight;
    };
    // At 700 the about logo is 0.34 of the width, 238. At 900 that would be 306, but it stays at
    // 285; at 500 it would be 170, but it is 220. At 250 it shrinks to 202, leaving 24 on either
    // side. Heights are width * 64 / 300, so 285 gives 60.8.
    const Row rows[] = {{Footer::Placement::about, 900, 285, 60.8},
                        {Footer::Placement::about, 700, 238, 50.77},
                        {Footer::Placement::about, 500, 220, 46.93},
                        {Footer::Placement::about, 250, 202, 43.09},
                        {Footer::Placement::sidebar, 236, 138, 29.44}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.footerWidth);
        Footer footer(row.placement, QUrl());
        // The height depends on the width, so the footer is given the height it asks for; the gaps
        // checked below hold for that size.
        footer.resize(row.footerWidth, footer.heightForWidth(row.footerWidth));
        const QRectF logo = footer.logoRect();
        EXPECT_NEAR(logo.width(), row.logoWidth, 0.01);
        EXPECT_NEAR(logo.height(), row.logoHeight, 0.01);
        EXPECT_NEAR(logo.height() / logo.width(), 64.0 / 300.0, 1e-9);
        EXPECT_NEAR(logo.center().x(), row.footerWidth / 2.0, 1e-9);
        EXPECT_GE(logo.left(), 0);
        EXPECT_LE(logo.right(), row.footerWidth);
        const qreal bottomGap = row.placement == Footer::Placement::about ? 24 : 10;
        EXPECT_NEAR(footer.height() - logo.bottom(), bottomGap, 1.0);
        // QRect::bottom() is the last row inside the label, one less than its lower edge, hence
        // the extra 1. The logo's rectangle is a QRectF, whose bottom is the true edge and needs
        // no correction.
        EXPECT_NEAR(logo.top() - footer.productLabel()->geometry().bottom() - 1, 14, 1.0);
    }
}

// The artwork has the logo's own 300 : 64 proportion, so it fills the logo's rectangle from edge to
// edge instead of sitting as a small square in its middle.
TEST(FooterTest, TheLogoArtworkFillsItsRectangle) {
    const QImage art = BundleResources::image(QStringLiteral("CorvantleTechnologies"));
    ASSERT_FALSE(art.isNull());
    EXPECT_NEAR(double(art.height()) / art.width(), 64.0 / 300.0, 0.005);
    QWidget stage;
    // A plain background of known colour lets the scan below treat every clearly different pixel
    // as part of the logo.
    stage.setAutoFillBackground(true);
    QPalette dark = stage.palette();
    dark.setColor(QPalette::Window, P::sidebar());
    stage.setPalette(dark);
    auto* layout = new QVBoxLayout(&stage);
    // Without margins the footer starts at the stage's origin, so the button's geometry, which is
    // relative to the footer, can be used directly as pixel positions in the picture.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* footer = new Footer(Footer::Placement::sidebar, QUrl());
    layout->addWidget(footer);
    stage.resize(236, footer->heightForWidth(236));
    const QImage shot = test::render(stage);
    const QRect logo = footer->logoButton()->geometry();
    // The limits start crossed over, so the first painted pixel sets both. If nothing is painted
    // they stay crossed: for a logo 138 wide the result is 2 - 138 = -136, which fails the check.
    int left = logo.right();
    int right = logo.left();
    for (int y = logo.top(); y <= logo.bottom(); ++y)
        for (int x = logo.left(); x <= logo.right(); ++x)
            if (!test::near(shot.pixelColor(x, y), P::sidebar(), 24)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // For a width of 138 the ink has to span at least 118 columns. The remaining 15 % allows for
    // empty edges and for pixels too close to the background to count.
    EXPECT_GE(right - left + 1, logo.width() * 0.85) << "ink from " << left << " to " << right;
}

TEST(FooterTest, TheLogoOpensTheMakerOnlyWithAnAddress) {
    QList<QUrl> opened;
    // Takes the place of the real opener, so no browser starts; returning true reports the address
    // as opened.
    TavoHooks::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Footer withSite(Footer::Placement::sidebar, QUrl(QStringLiteral("https://corvantle.example/tavo")));
    EXPECT_EQ(withSite.logoButton()->toolTip(), QStringLiteral("Visit corvantle.example"));
    withSite.logoButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://corvantle.example/tavo")));
    // None of these may reach the opener: an empty address, text that is no web address, and one
    // with plain http. The count stays at 1 from the https address above.
    for (const QUrl& url : {QUrl(), QUrl(QStringLiteral("not a url")), QUrl(QStringLiteral("http://plain.example"))}) {
        Footer footer(Footer::Placement::about, url);
        footer.logoButton()->click();
    }
    EXPECT_EQ(opened.size(), 1);
    // The opener writes to a list local to this test, so it has to be removed before the test
    // ends.
    TavoHooks::setUrlOpener({});
}

} // namespace
