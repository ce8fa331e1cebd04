// Each rule of the layout check against a small page made broken on purpose, and the same page
// made soundly, on the application's dark look.
#include "support/LayoutCheck.h"

#include "ui/TavoCardView.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace tavo;
using namespace tavo::test;

namespace {

// Builds small windows with widgets placed by hand or squeezed by a layout, runs one layout check
// on each and compares the result with what its table row expects. The fixture sets style and
// palette before each test, and its page() turns a build callback into a settled window owned by
// the caller. Checks run only after page() returns, because geometry is final only then. Object
// names tie the two ends together: build callbacks set them through named(), and rulesOf() reads
// them back out of the reported paths. The test of the sizes needs no page and reads a bare widget
// instead.
class LayoutCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QStyleFactory::create returns null for a style it does not know, and the running style
        // then stays. QApplication takes ownership of the new one.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        // Set after the style, so that these colours have the last word whatever palette the style
        // brings along.
        QApplication::setPalette(TavoPalette::applicationPalette());
    }

    // A window of `size` whose content `build` makes; shown off screen with its layouts settled.
    std::unique_ptr<TavoBackdropView> page(QSize size, const std::function<void(QWidget&)>& build) {
        auto window = std::make_unique<TavoBackdropView>();
        window->setObjectName(QStringLiteral("page"));
        // The content is built before the window has its size. Widgets placed by setGeometry keep
        // their place, while a layout on the window itself spreads its items only once the resize
        // below takes effect.
        build(*window);
        // Has to be set before show(), which otherwise puts a real window on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(size);
        window->show();
        // Handles the layout requests and resize events still queued after show(); without it a
        // check could read geometry from before the layouts ran.
        QCoreApplication::processEvents();
        return window;
    }
};

// Returns the concrete type rather than QWidget*, so a call can be wrapped around a new expression
// and still be followed by members of that type.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A check box that draws its own box at its top-left corner and wraps its title beside it.
class OwnBox : public QCheckBox {
public:
    // The constructor takes no parent, so a caller has to hand the box to one with setParent.
    OwnBox(const QString& title, QColor outline) : QCheckBox(title), outline_(outline) {}
    bool hasHeightForWidth() const override { return true; }
    // The height follows the wrapped title but never drops below 16, so a one-line title in a
    // small font still leaves room for the box.
    int heightForWidth(int width) const override { return std::max(16, textArea(width).height()); }
    QSize sizeHint() const override {
        // The width that holds the title on one line: 24 pixels for box and gap plus the text's
        // advance.
        const int width = 24 + fontMetrics().horizontalAdvance(text());
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(outline_);
        // A checked box is filled with the accent and has no tick, so the fill is the only place
        // where the accent shows.
        painter.setBrush(isChecked() ? TavoPalette::accentText() : Qt::transparent);
        // With a one-pixel pen this covers columns 0 to 15 and rows 1 to 16, which leaves 8 free
        // columns before the title starts at 24.
        painter.drawRect(0, 1, 15, 15);
        painter.setPen(TavoPalette::primaryText());
        // Draws into the rectangle that heightForWidth() measures, so the reported height and the
        // painted lines agree.
        painter.drawText(textArea(width()), Qt::TextWordWrap, text());
    }

private:
    QRect textArea(int width) const {
        // A width of 200 leaves 176 pixels for wrapping. The lower bound of 1 keeps the rectangle
        // valid when the control is 24 pixels wide or less, and the height of 10000 keeps it from
        // limiting the number of lines.
        return fontMetrics().boundingRect(QRect(24, 0, std::max(1, width - 24), 10000), Qt::TextWordWrap, text());
    }
    QColor outline_;
};

// Shortens each violation to its rule and the last element of its path: rule "containment" with a
// path ending in "card > button" gives "containment:button". The order of the findings is kept, so
// an expected list has to match it too.
std::vector<QString> rulesOf(const std::vector<LayoutViolation>& found) {
    std::vector<QString> rules;
    for (const LayoutViolation& v : found)
        rules.push_back(v.rule + QLatin1Char(':') + v.path.section(QStringLiteral(" > "), -1));
    return rules;
}

TEST_F(LayoutCheckTest, ContainmentFindsAControlCutByItsCardOrWindowOrAViewportThatCannotScroll) {
    const struct {
        const char* name;
        std::function<void(QWidget&)> build;
        std::vector<QString> expected;
    } cases[] = {
        {"a button inside its card",
         [](QWidget& w) {
             auto* card = named(new TavoCardView(&w), "card");
             card->setGeometry(10, 10, 200, 100);
             named(new QPushButton(QStringLiteral("Go"), card), "button")->setGeometry(10, 10, 100, 30);
         },
         {}},
        {"a button past its card's right edge",
         [](QWidget& w) {
             auto* card = named(new TavoCardView(&w), "card");
             card->setGeometry(10, 10, 200, 100);
             // Ends at 150 + 100 = 250 in a card 200 wide, so 50 pixels are cut off.
             named(new QPushButton(QStringLiteral("Go"), card), "button")->setGeometry(150, 10, 100, 30);
         },
         {QStringLiteral("containment:button")}},
        {"a card past the window's bottom edge, reported once with what it holds",
         [](QWidget& w) {
             auto* card = named(new TavoCardView(&w), "card");
             // Ends at 200 + 100 = 300 in a window 240 high. The button inside ends at 200 + 10 +
             // 30 = 240, level with the window's edge, and the single expected entry names the
             // card alone.
             card->setGeometry(10, 200, 200, 100);
             named(new QPushButton(QStringLiteral("Go"), card), "button")->setGeometry(10, 10, 100, 30);
         },
         {QStringLiteral("containment:card")}},
        {"a document wider than a viewport that scrolls sideways",
         [](QWidget& w) {
             auto* area = named(new QScrollArea(&w), "area");
             area->setGeometry(0, 0, 300, 200);
             auto* document = named(new QWidget, "document");
             // Sized before setWidget(), which would otherwise give the document its size hint.
             // The area is not resizable by default, so 600 by 400 stays and both bars have a
             // range.
             document->resize(600, 400);
             named(new QPushButton(QStringLiteral("Far"), document), "button")->setGeometry(500, 350, 80, 30);
             area->setWidget(document);
         },
         {}},
        {"a document wider than a viewport that cannot scroll sideways",
         [](QWidget& w) {
             auto* area = named(new QScrollArea(&w), "area");
             area->setGeometry(0, 0, 300, 200);
             // With this bar off, whatever lies right of the viewport's 300 pixels is out of the
             // user's reach.
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* document = named(new QWidget, "document");
             document->resize(600, 400);
             named(new QPushButton(QStringLiteral("Near"), document), "near")->setGeometry(10, 10, 80, 30);
             // Ends at 250 + 80 = 330, past the 300 of the viewport, whereas "near" ends at 90 and
             // must not be reported.
             named(new QPushButton(QStringLiteral("Far"), document), "far")->setGeometry(250, 10, 80, 30);
             area->setWidget(document);
         },
         {QStringLiteral("containment:far")}},
        {"a document wider than a viewport whose sideways bar fades out of sight",
         [](QWidget& w) {
             auto* area = named(new TavoScrollView, "area");
             area->setParent(&w);
             area->setGeometry(0, 0, 300, 200);
             // Keeps the document at its own 600 pixels instead of fitting it to the viewport, so
             // there is something to scroll sideways.
             area->setWidgetResizable(false);
             // Both bars now share one style object. QWidget::setStyle does not take ownership, so
             // the style stays with whoever held it for the vertical bar.
             area->horizontalScrollBar()->setStyle(area->verticalScrollBar()->style());
             auto* document = named(new QWidget, "document");
             // At 150 the document is lower than the area's 200, so only the sideways direction is
             // in question.
             document->resize(600, 150);
             named(new QPushButton(QStringLiteral("Far"), document), "far")->setGeometry(250, 10, 80, 30);
             area->setWidget(document);
         },
         {QStringLiteral("containment:far")}},
    };
    for (const auto& c : cases) {
        const auto window = page({320, 240}, c.build);
        // The second run of the check belongs to the failure message, which is evaluated only when
        // the comparison fails.
        EXPECT_EQ(rulesOf(checkContainment(*window)), c.expected) << c.name << "\n"
                                                                  << describe(checkContainment(*window)).toStdString();
    }
}

TEST_F(LayoutCheckTest, OverlapFindsTwoControlsALayoutPutsOnOneAnother) {
    const struct {
        const char* name;
        std::function<void(QWidget&)> build;
        std::vector<QString> expected;
    } cases[] = {
        {"a column of two buttons",
         [](QWidget& w) {
             auto* column = new QVBoxLayout(&w);
             column->addWidget(named(new QPushButton(QStringLiteral("One")), "one"));
             column->addWidget(named(new QPushButton(QStringLiteral("Two")), "two"));
         },
         {}},
        {"a column squeezed below the minimum height of its buttons",
         [](QWidget& w) {
             // The squeezed layout sits in an inner box because a layout raises the minimum size
             // of a window but not of a child widget. Directly on the window, the buttons' minimum
             // would make the window grow.
             auto* box = named(new QWidget(&w), "box");
             box->setGeometry(0, 0, 200, 80);
             auto* column = new QVBoxLayout(box);
             for (const char* name : {"one", "two"}) {
                 auto* button = named(new QPushButton(QString::fromLatin1(name)), name);
                 // Two buttons of 60 need 120 pixels plus spacing and margins, but the box has 80.
                 // The layout keeps the minimum heights and lets the buttons run into each other.
                 // The pair is reported once, under the first one's name.
                 button->setMinimumHeight(60);
                 column->addWidget(button);
             }
         },
         {QStringLiteral("overlap:one")}},
        {"a grid squeezed below the minimum width of its columns, in a column",
         [](QWidget& w) {
             auto* box = named(new QWidget(&w), "box");
             box->setGeometry(0, 0, 100, 100);
             auto* column = new QVBoxLayout(box);
             auto* grid = new QGridLayout;
             // The grid is nested in the column, so its buttons are found only by going down into
             // layouts within layouts.
             column->addLayout(grid);
             for (int c = 0; c < 2; ++c) {
                 auto* button = named(new QPushButton(QStringLiteral("Cell")), c == 0 ? "left" : "right");
                 // Two columns of 90 need 180 pixels and the box offers 100.
                 button->setMinimumWidth(90);
                 grid->addWidget(button, 0, c);
             }
         },
         {QStringLiteral("overlap:left")}},
        {"an empty state layered over its text in one cell of a grid",
         [](QWidget& w) {
             auto* grid = new QGridLayout(&w);
             grid->addWidget(named(new QLabel(QStringLiteral("Text")), "text"), 0, 0);
             // Placed in cell (0, 0) like the text before it. Sharing a cell counts as deliberate
             // layering and must not be reported.
             grid->addWidget(named(new QLabel(QStringLiteral("Nothing yet")), "empty"), 0, 0);
         },
         {}},
        {"an overlay outside the layout and the pages of a stack",
         [](QWidget& w) {
             auto* column = new QVBoxLayout(&w);
             column->addWidget(named(new QPushButton(QStringLiteral("Under")), "under"));
             auto* stack = new QStackedLayout;
             // StackAll shows both pages at once in the same rectangle, so they truly cover one
             // another; with the default mode only one would be visible.
             stack->setStackingMode(QStackedLayout::StackAll);
             stack->addWidget(new QLabel(QStringLiteral("First")));
             stack->addWidget(new QLabel(QStringLiteral("Second")));
             column->addLayout(stack);
             // A child of the window that is never added to the column. It lies over the button,
             // but no layout put it there.
             auto* overlay = named(new QLabel(QStringLiteral("Overlay"), &w), "overlay");
             overlay->setGeometry(0, 0, 200, 60);
         },
         {}},
    };
    for (const auto& c : cases) {
        const auto window = page({320, 240}, c.build);
        EXPECT_EQ(rulesOf(checkSiblingOverlap(*window)), c.expected)
            << c.name << "\n"
            << describe(checkSiblingOverlap(*window)).toStdString();
    }
}

TEST_F(LayoutCheckTest, CutTextFindsTextThatNeitherFitsNorWrapsNorEndsInAnEllipsis) {
    // Far longer than 120 or 160 pixels can hold on one line, so each case using it has to wrap,
    // shorten or lose text.
    const QString longText = QStringLiteral("Headphones give the cleanest recording of both sides of a call");
    const struct {
        const char* name;
        // Makes a widget without a parent; the loop below hands it to the window, which then owns
        // it.
        std::function<QWidget*()> make;
        QSize size;
        bool cut;
    } cases[] = {
        {"a label with room", [&] { return new QLabel(QStringLiteral("Ready")); }, {120, 24}, false},
        {"a label too narrow for one line", [&] { return new QLabel(longText); }, {120, 24}, true},
        {"a label too low for its line", [&] { return new QLabel(QStringLiteral("Ready")); }, {120, 6}, true},
        {"a wrapping label with room for its lines",
         [&] {
             auto* l = new QLabel(longText);
             l->setWordWrap(true);
             return l;
         },
         {160, 120},
         false},
        {"a wrapping label with room for one of its lines",
         [&] {
             auto* l = new QLabel(longText);
             l->setWordWrap(true);
             return l;
         },
         {160, 20},
         true},
        {"a kit label cut at its end with an ellipsis",
         [&] { return new TavoLabel(longText, TavoLabel::Mode::singleLine); },
         {120, 24},
         false},
        {"a kit label with a line limit and room for it",
         [&] {
             auto* l = new TavoLabel(longText);
             // The limit decides here: two lines fit in 40 pixels, and text beyond them is dropped
             // by the label's own rule, which does not count as cut.
             l->setMaximumLines(2);
             return l;
         },
         {160, 40},
         false},
        {"a wrapping kit label with room for one of its lines",
         [&] { return new TavoLabel(longText); },
         {160, 18},
         true},
        {"a check box with room",
         [&] { return new QCheckBox(QStringLiteral("Keep local WAV files")); },
         {260, 24},
         false},
        {"a check box too narrow",
         [&] { return new QCheckBox(QStringLiteral("Keep local WAV files")); },
         {80, 24},
         true},
        {"a check box whose title wraps, with room for its lines",
         [&] { return new OwnBox(longText, TavoPalette::secondaryText()); },
         {200, 80},
         false},
        {"a check box whose title wraps, with room for one of its lines",
         [&] { return new OwnBox(longText, TavoPalette::secondaryText()); },
         {200, 18},
         true},
        {"a push button too narrow",
         [&] { return new QPushButton(QStringLiteral("Export Transcript")); },
         {50, 30},
         true},
    };
    for (const auto& c : cases) {
        const auto window = page({400, 200}, [&](QWidget& w) {
            QWidget* widget = c.make();
            widget->setObjectName(QStringLiteral("text"));
            // Comes before page() shows the window, so the widget becomes visible along with its
            // parent.
            widget->setParent(&w);
            widget->setGeometry(QRect(QPoint(10, 10), c.size));
        });
        const std::vector<LayoutViolation> found = checkCutText(*window);
        // Comparing the count with exactly 1 also catches one widget being reported twice.
        EXPECT_EQ(found.size(), c.cut ? 1U : 0U) << c.name << "\n" << describe(found).toStdString();
    }
}

TEST_F(LayoutCheckTest, ViewportFindsAWidenedPageThatDoesNotFillItsViewport) {
    const struct {
        const char* name;
        // In the viewport's coordinates. The expected width is the smaller of maximum width and
        // viewport width, centred: 800 for a maximum of 1215, and 540 at (800 - 540) / 2 = 130 for
        // a maximum of 540.
        QRect page;
        int maximumWidth;
        bool fails;
    } cases[] = {
        {"as wide as the viewport", {0, 0, 800, 300}, 1215, false},
        {"at its maximum width, centred", {130, 0, 540, 300}, 540, false},
        {"at its preferred width", {0, 0, 400, 300}, 540, true},
        {"at its maximum width, at the left", {0, 0, 540, 300}, 540, true},
    };
    for (const auto& c : cases) {
        // Filled in by the build callback. Both widgets belong to the window, so the pointers hold
        // only until the end of the loop pass.
        QWidget* hosted = nullptr;
        QWidget* viewport = nullptr;
        const auto window = page({900, 400}, [&](QWidget& w) {
            viewport = named(new QWidget(&w), "viewport");
            // Starts at 100 rather than 0, so a check that mixed up window and viewport
            // coordinates would misjudge the centred page.
            viewport->setGeometry(100, 0, 800, 400);
            hosted = named(new QWidget(viewport), "hosted");
            hosted->setGeometry(c.page);
        });
        const std::vector<LayoutViolation> found = checkFillsViewport({hosted, viewport, c.maximumWidth});
        EXPECT_EQ(found.size(), c.fails ? 1U : 0U) << c.name << "\n" << describe(found).toStdString();
    }
}

TEST_F(LayoutCheckTest, CheckboxFindsAFaintOutlineAndACheckedBoxWithoutTheAccent) {
    // The box as the style draws it on a card from the application palette, and as the kit's
    // palette for check boxes draws it: a light outline and an accent tick.
    const auto faint = [](QCheckBox&) {};
    // Starts from the box's current palette, so only four roles change. Fusion darkens the Window
    // colour to get the outline, which is why a light text colour is put in that role.
    const auto clear = [](QCheckBox& box) {
        QPalette p = box.palette();
        p.setColor(QPalette::Text, TavoPalette::accentText());
        p.setColor(QPalette::Highlight, TavoPalette::accentText());
        p.setColor(QPalette::Base, TavoPalette::hardwareControl());
        p.setColor(QPalette::Window, TavoPalette::secondaryText());
        box.setPalette(p);
    };
    const struct {
        const char* name;
        std::function<void(QCheckBox&)> look;
        bool checked;
        bool fails;
    } cases[] = {
        {"unchecked, faint", faint, false, true},
        {"checked, white tick", faint, true, true},
        {"unchecked, clear outline", clear, false, false},
        {"checked, accent tick", clear, true, false},
    };
    for (const auto& c : cases) {
        const auto window = page({320, 120}, [&](QWidget& w) {
            // The card gives the box the background its outline has to stand out from.
            auto* card = named(new TavoCardView(&w), "card");
            card->setGeometry(10, 10, 300, 100);
            auto* box = named(new QCheckBox(QStringLiteral("Keep local WAV files"), card), "box");
            box->setGeometry(16, 30, 220, 24);
            c.look(*box);
            box->setChecked(c.checked);
        });
        const std::vector<LayoutViolation> found = checkCheckboxes(*window);
        EXPECT_EQ(found.size(), c.fails ? 1U : 0U) << c.name << "\n" << describe(found).toStdString();
    }
    // A box its own class draws, at the top of a taller control, is found where it is drawn.
    const struct {
        const char* name;
        // The faint case below uses the dark grey (36, 37, 41), close to the card behind it.
        QColor outline;
        bool checked;
        bool fails;
    } own[] = {
        {"own box, unchecked, faint", QColor(0x24, 0x25, 0x29), false, true},
        {"own box, unchecked, clear", TavoPalette::secondaryText(), false, false},
        {"own box, checked", TavoPalette::secondaryText(), true, false},
    };
    for (const auto& c : own) {
        const auto window = page({320, 120}, [&](QWidget& w) {
            auto* card = named(new TavoCardView(&w), "card");
            card->setGeometry(10, 10, 300, 100);
            auto* box = named(new OwnBox(QStringLiteral("I'm using my own voice"), c.outline), "box");
            box->setParent(card);
            // The drawn box fills rows 1 to 16 of 40, while a box centred in the control would
            // start near row 12. Looking only at the centred place would miss part of it.
            box->setGeometry(16, 20, 260, 40);
            box->setChecked(c.checked);
        });
        const std::vector<LayoutViolation> found = checkCheckboxes(*window);
        EXPECT_EQ(found.size(), c.fails ? 1U : 0U) << c.name << "\n" << describe(found).toStdString();
    }
}

TEST_F(LayoutCheckTest, TheSizesAreTheMinimumTheDefaultAndALargeOne) {
    // Never shown: the sizes come from the minimum and current size alone.
    QWidget window;
    window.setMinimumSize(900, 650);
    window.resize(1238, 810);
    const CheckedSizes sizes = checkedSizesOf(window);
    EXPECT_EQ(sizes.minimum, QSize(900, 650));
    EXPECT_EQ(sizes.standard, QSize(1238, 810));
    // Only a lower bound, so the large size may change as long as it exceeds the default in both
    // directions.
    EXPECT_GT(sizes.large.width(), 1238);
    EXPECT_GT(sizes.large.height(), 810);
}

} // namespace
