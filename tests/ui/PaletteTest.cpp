/*
 * Checks the palette's colours and how an image that is pure decoration appears to assistive
 * technology. The first test walks a table of expected channel values, then looks at object
 * identity and at the alpha helper. The second builds a small page around one image view and reads
 * what Qt's accessibility layer reports for it. The two tests share no state, and neither shows a
 * window.
 */
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QVBoxLayout>

using namespace tavo;
namespace P = TavoPalette;

namespace {

TEST(PaletteTest, ValuesAndAlphas) {
    struct Row {
        const char* name;
        const QColor& color;
        double r, g, b, a;
    };
    const Row rows[] = {
        {"canvas", P::canvas(), 0.1, 0.104, 0.116, 1},
        {"sidebar", P::sidebar(), 0.082, 0.086, 0.096, 1},
        {"surface", P::surface(), 0.122, 0.127, 0.141, 1},
        {"elevatedSurface", P::elevatedSurface(), 0.157, 0.163, 0.18, 1},
        {"selectionSurface", P::selectionSurface(), 0.157, 0.163, 0.18, 1},
        {"cardTopTint", P::cardTopTint(), 1, 1, 1, 0.025},
        {"cardBottomShade", P::cardBottomShade(), 0, 0, 0, 0.1},
        {"cardInnerStroke", P::cardInnerStroke(), 1, 1, 1, 0.035},
        {"stroke", P::stroke(), 0.19, 0.198, 0.218, 1},
        {"strongStroke", P::strongStroke(), 0.239, 0.249, 0.274, 1},
        {"primaryText", P::primaryText(), 0.949, 0.953, 0.961, 1},
        {"secondaryText", P::secondaryText(), 0.694, 0.71, 0.741, 1},
        {"tertiaryText", P::tertiaryText(), 0.506, 0.525, 0.561, 1},
        {"accent", P::accent(), 0.322, 0.4, 0.239, 1},
        {"accentText", P::accentText(), 0.655, 0.753, 0.502, 1},
        {"onAccentText", P::onAccentText(), 0.906, 0.871, 0.784, 1},
        {"selectionTint", P::selectionTint(), 0.655, 0.753, 0.502, 0.1},
        {"hardwareControl", P::hardwareControl(), 0.114, 0.118, 0.129, 1},
        {"hardwareControlText", P::hardwareControlText(), 0.949, 0.953, 0.961, 1},
        {"hardwareButtonSurface", P::hardwareButtonSurface(), 0.157, 0.163, 0.18, 1},
        {"hardwareButtonBorder", P::hardwareButtonBorder(), 0.239, 0.249, 0.274, 1},
        {"meterTrack", P::meterTrack(), 0.114, 0.118, 0.129, 1},
        {"meterAccent", P::meterAccent(), 0.655, 0.753, 0.502, 1},
        {"khaki", P::khaki(), 0.671, 0.648, 0.502, 1},
        {"violet", P::violet(), 0.671, 0.648, 0.502, 1},
        {"magenta", P::magenta(), 0.565, 0.606, 0.52, 1},
        {"success", P::success(), 0.295, 0.76, 0.565, 1},
    };
    // Rows and count change together, so a row dropped by accident fails here instead of quietly
    // reducing what is checked.
    ASSERT_EQ(std::size(rows), 27u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QColor keeps 16 bits per channel, so rounding costs at most about 0.000008 and fits the
        // tolerance. Rounding to 8 bits would not: 0.104 would become 27/255, about 0.1059.
        EXPECT_NEAR(row.color.redF(), row.r, 2e-5);
        EXPECT_NEAR(row.color.greenF(), row.g, 2e-5);
        EXPECT_NEAR(row.color.blueF(), row.b, 2e-5);
        EXPECT_NEAR(row.color.alphaF(), row.a, 2e-5);
    }
    EXPECT_EQ(&P::accentText(), &P::accentText());
    // Equal values still live in separate objects, so code may tell roles apart by address, while
    // repeated calls for one role return the same object.
    EXPECT_NE(&P::accentText(), &P::meterAccent());
    EXPECT_EQ(P::accentText(), P::meterAccent());
    EXPECT_EQ(P::khaki(), P::violet());
    // Exact equality works because the expected alpha passes through QColor's rounding too.
    EXPECT_EQ(P::withAlpha(P::hardwareControlText(), 0.88).alphaF(), QColor::fromRgbF(0, 0, 0, 0.88f).alphaF());
}

TEST(DecorativeImageViewTest, AccessibilityPassesOverIt) {
    QWidget page;
    page.setAccessibleName(QStringLiteral("page"));
    auto* layout = new QVBoxLayout(&page);
    // The layout hands the image to the page, which deletes it.
    auto* image = new TavoDecorativeImageView;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    image->setImage(pixmap);
    layout->addWidget(image);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(image);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::NoRole);
    EXPECT_TRUE(a11y->state().invisible);
    EXPECT_TRUE(a11y->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(image->focusPolicy(), Qt::NoFocus);
}

} // namespace
