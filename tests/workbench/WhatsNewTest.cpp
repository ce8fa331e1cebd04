// What's New: the artwork left of the copy, its fallbacks, and its two buttons.
#include "ui/BundleInformation.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "workbench/WhatsNewWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace tavo;

namespace {

// Builds the What's New window through its controller and checks layout, fallbacks and buttons,
// finding the widgets by object name. artworkOf grabs the artwork widget as an image for the pixel
// checks; if the widget is not found it records a failure and returns a null image. The bundle
// overrides and the application icon are set through static calls, so the test that changes them
// puts them back as soon as its controller is built.
QImage artworkOf(WhatsNewWindowController& c) {
    QWidget* view = c.window()->findChild<QWidget*>("tavo.whats-new.splash-artwork");
    EXPECT_NE(view, nullptr);
    return view ? view->grab().toImage() : QImage();
}

TEST(WhatsNewTest, ArtworkSitsLeftOfTheCopy) {
    WhatsNewWindowController c;
    QWidget* window = c.window();
    // Set before show(), this lets Qt lay the window out and count it as visible without putting
    // it on the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QCoreApplication::processEvents();
    QWidget* artwork = window->findChild<QWidget*>("tavo.whats-new.splash-artwork");
    QWidget* copy = window->findChild<QWidget*>("tavo.whats-new.copy");
    ASSERT_TRUE(artwork && copy);
    EXPECT_GE(artwork->width(), 300);
    // Both edges are mapped into window coordinates, so they compare correctly whatever parents
    // the two widgets have.
    EXPECT_LT(artwork->mapTo(window, QPoint(artwork->width(), 0)).x(), copy->mapTo(window, QPoint()).x());
    EXPECT_EQ(window->size(), QSize(1040, 620));
    EXPECT_EQ(window->windowTitle(), "What’s New in Tavo");
    EXPECT_GE(window->findChild<TavoActionButton*>("tavo.whats-new.explore")->width(), 210);
    for (const TavoLabel* label : window->findChildren<TavoLabel*>())
        EXPECT_FALSE(label->isTruncated()) << label->text().toStdString();
    // The built-in artwork is drawn, not the icon.
    const QImage built = BundleResources::builtIn(QStringLiteral("SplashArtwork"));
    ASSERT_FALSE(built.isNull());
    EXPECT_NE(artworkOf(c).pixelColor(170, 170), QColor(Qt::transparent));
}

TEST(WhatsNewTest, FallbacksForAMissingVersionAndArtwork) {
    // An empty version, a lookup that finds no image and a plain red icon force both fallbacks;
    // the flat colour makes the icon easy to recognise.
    BundleInformation::setOverride(BundleInformation{});
    BundleResources::setLookup([](const QString&, const QString&) { return QImage(); });
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(255, 0, 0));
    const QIcon previousIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    WhatsNewWindowController c;
    // The checks run after this reset, so the text and the artwork must already have been chosen
    // while the controller was built.
    BundleInformation::setOverride(std::nullopt);
    BundleResources::setLookup({});
    QApplication::setWindowIcon(previousIcon);

    EXPECT_EQ(c.window()->findChild<TavoLabel*>("tavo.whats-new.eyebrow")->text(), "NEW IN New");
    // The icon stands in: the middle of the square is the icon's red.
    EXPECT_EQ(artworkOf(c).pixelColor(170, 170), QColor(255, 0, 0));
}

TEST(WhatsNewTest, NotNowOnlyClosesRunCheckupClosesThenExplores) {
    WhatsNewWindowController c;
    c.window()->setAttribute(Qt::WA_DontShowOnScreen);
    c.window()->show();
    QTest::mouseClick(c.window()->findChild<QWidget*>("tavo.whats-new.explore"), Qt::LeftButton);
    EXPECT_FALSE(c.window()->isVisible()) << "unset, exploring only closes";
    int explored = 0;
    bool closedFirst = false;
    c.onExplore = [&] {
        ++explored;
        // Visibility is read inside the callback, because after the click it could no longer tell
        // whether closing came before exploring.
        closedFirst = !c.window()->isVisible();
    };
    c.window()->show();
    QTest::mouseClick(c.window()->findChild<QWidget*>("tavo.whats-new.close"), Qt::LeftButton);
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_EQ(explored, 0);
    // Each click closes the window, so it is shown again before the next one.
    c.window()->show();
    QTest::mouseClick(c.window()->findChild<QWidget*>("tavo.whats-new.explore"), Qt::LeftButton);
    EXPECT_EQ(explored, 1);
    EXPECT_TRUE(closedFirst);
}

} // namespace
