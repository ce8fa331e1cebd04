// Surfaces, data surfaces, table rows and guided steps.
#include "ui/KitTestSupport.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace tavo;
namespace P = TavoPalette;

namespace {

// Walks the selection options through fill, border and depth. Selection reaches the fill or the
// border only through its own option, and hardware depth alters neither colour.
TEST(CardTest, OptionsTable) {
    struct Row {
        bool selected, selectionFill, selectionBorder, hardware;
        QColor fill, border;
    };
    const Row rows[] = {
        {false, true, true, false, P::surface(), P::stroke()},
        {true, true, true, false, P::selectionSurface(), P::strongStroke()},
        {true, false, true, false, P::surface(), P::strongStroke()},
        {true, true, false, false, P::selectionSurface(), P::stroke()},
        {true, false, false, false, P::surface(), P::stroke()}, // selecting changes nothing visible
        {false, true, true, true, P::surface(), P::stroke()},
        {true, true, true, true, P::selectionSurface(), P::strongStroke()},
    };
    for (const Row& row : rows) {
        // The four flags print as joined words in the column order of the table, so the second row
        // reads "truetruetruefalse".
        SCOPED_TRACE(testing::Message() << row.selected << row.selectionFill << row.selectionBorder << row.hardware);
        TavoCardView card;
        // The size is settled before the options, so the values read below come from the setters,
        // with no later resize to refresh them.
        card.resize(240, 100);
        card.setUsesSelectionFill(row.selectionFill);
        card.setUsesSelectionBorder(row.selectionBorder);
        card.setSelected(row.selected);
        card.setUsesHardwareDepth(row.hardware);
        EXPECT_EQ(card.fillColor(), row.fill);
        EXPECT_EQ(card.borderColor(), row.border);
        EXPECT_EQ(card.borderWidth(), 1);
        // Both parts are listed in this order for every row. Turning depth off hides them but does
        // not remove them, so a lookup by name still finds them.
        EXPECT_EQ(card.paintParts().names(),
                  (QStringList{QStringLiteral("tavo.card.matte-depth"), QStringLiteral("tavo.card.inner-border")}));
        EXPECT_EQ(card.paintParts().find(QStringLiteral("tavo.card.matte-depth"))->visible, row.hardware);
        EXPECT_EQ(card.paintParts().find(QStringLiteral("tavo.card.inner-border"))->visible, row.hardware);
        EXPECT_EQ(card.shadowOpacity(), row.hardware ? 0.16 : 0.0);
        EXPECT_EQ(card.shadowRadius(), row.hardware ? 4.0 : 0.0);
    }
}

// The inner radius is the card's radius less the 1.5 inset, held at zero: 10 gives 8.5, while 1
// gives 0 and not -0.5.
TEST(CardTest, InnerBorderFollowsTheRadiusAndNeverTurnsNegative) {
    struct Row {
        qreal radius;
        qreal inner;
    };
    const Row rows[] = {{10, 8.5}, {8, 6.5}, {1.5, 0}, {1, 0}, {0, 0}};
    for (const Row& row : rows) {
        TavoCardView card;
        card.setUsesHardwareDepth(true);
        card.setCardCornerRadius(row.radius);
        card.resize(240, 100);
        const PaintPart* inner = card.paintParts().find(QStringLiteral("tavo.card.inner-border"));
        ASSERT_NE(inner, nullptr);
        EXPECT_DOUBLE_EQ(inner->radius, row.inner) << row.radius;
        // An inset of 1.5 on each side turns 240 by 100 into 237 by 97. The 1-wide line centred on
        // that path covers 1 to 2, just inside a 1-wide outer border.
        EXPECT_EQ(inner->rect, QRectF(1.5, 1.5, 237, 97));
        EXPECT_EQ(inner->color, P::cardInnerStroke());
        EXPECT_EQ(inner->lineWidth, 1);
        EXPECT_EQ(card.paintParts().find(QStringLiteral("tavo.card.matte-depth"))->rect, QRectF(0, 0, 240, 100));
    }
}

// One backdrop goes through all the sizes, so a rail left at an earlier width or height would
// show. At 40 by 3 the rails sit at y 0 and 2, with a single row between them.
TEST(SurfaceTest, BackdropRailsSpanTheWidthAfterAnyResize) {
    TavoBackdropView backdrop;
    for (const QSize size : {QSize(300, 200), QSize(1238, 810), QSize(40, 3)}) {
        backdrop.resize(size);
        EXPECT_EQ(backdrop.paintParts().find(QStringLiteral("tavo.backdrop.top-rail"))->rect,
                  QRectF(0, 0, size.width(), 1));
        EXPECT_EQ(backdrop.paintParts().find(QStringLiteral("tavo.backdrop.bottom-rail"))->rect,
                  QRectF(0, size.height() - 1, size.width(), 1));
    }
    // With a height of 50 the bottom rail is pixel row 49. Sampling rows 0, 49 and 25 shows that
    // the rails are painted in their own colours and that the canvas fills the space between.
    backdrop.resize(100, 50);
    const QImage image = test::render(backdrop);
    EXPECT_TRUE(test::near(image.pixelColor(50, 0), P::strongStroke()));
    EXPECT_TRUE(test::near(image.pixelColor(50, 49), P::stroke()));
    EXPECT_TRUE(test::near(image.pixelColor(50, 25), P::canvas()));
}

TEST(SurfaceTest, ScrollViewWithoutBackgroundKeepsItsShapeAndScrollBars) {
    TavoScrollView scroll;
    EXPECT_TRUE(scroll.fillsBackground());
    EXPECT_EQ(scroll.fillColor(), P::withAlpha(P::canvas(), 0.54));
    EXPECT_EQ(scroll.borderWidth(), 1);
    // Switching the background off takes away the fill and the border width together, but the
    // corner radius of 8 and the transient scroll bars must stay.
    scroll.setFillsBackground(false);
    EXPECT_EQ(scroll.fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(scroll.borderWidth(), 0);
    EXPECT_EQ(scroll.cornerRadius(), 8);
    EXPECT_TRUE(scroll.hasTransientScrollBars());
    auto* document = new TavoFlippedView;
    scroll.setWidget(document);
    // The flag is read after setWidget because handing a widget over can change it: Qt's own
    // QScrollArea::setWidget turns it on. An opaque document would cover the fill.
    EXPECT_FALSE(document->autoFillBackground()) << "the document lets the view's fill show";
}

TEST(EmptyStateTest, IdentifiersDeriveFromTheTable) {
    struct Row {
        QString table;
        QString surface;
        QString empty;
    };
    const Row rows[] = {{QStringLiteral("tavo.dictionary.table"), QStringLiteral("tavo.dictionary.table.surface"),
                         QStringLiteral("tavo.dictionary.table.empty")},
                        {QStringLiteral("tavo.history.table"), QStringLiteral("tavo.history.table.surface"),
                         QStringLiteral("tavo.history.table.empty")},
                        {QString(), QString(), QString()}};
    for (const Row& row : rows) {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* table = new QTableView;
        // The table gets its name before the surface is built around it, and that is the order
        // tested here.
        table->setObjectName(row.table);
        auto* surface = new TavoDataSurfaceView(table, QStringLiteral("text.book.closed"),
                                                QStringLiteral("No dictionary entries"), QStringLiteral("Add one."));
        layout->addWidget(surface);
        EXPECT_EQ(surface->objectName(), row.surface);
        EXPECT_EQ(surface->emptyState()->objectName(), row.empty);
        // Qt's findChild treats a null name as matching any child of the type, so a lookup for the
        // unnamed table would prove nothing. That row instead expects both derived names to stay
        // empty, without a bare ".surface" or ".empty".
        if (!row.surface.isEmpty()) {
            EXPECT_EQ(page.findChild<TavoDataSurfaceView*>(row.surface), surface);
            EXPECT_EQ(page.findChild<TavoEmptyStateView*>(row.empty), surface->emptyState());
        }
        EXPECT_EQ(surface->emptyState()->accessibleName(), QStringLiteral("No dictionary entries"));
        EXPECT_EQ(surface->emptyState()->accessibleDescription(), QStringLiteral("Add one."));
    }
}

TEST(EmptyStateTest, SwappingKeepsTheTableRowsAndSelection) {
    auto* table = new QTableView;
    // The model is a child of the table and goes away with it.
    auto* model = new QStandardItemModel(3, 1, table);
    table->setModel(model);
    TavoDataSurfaceView surface(table, QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No local history yet"),
                                QStringLiteral("Completed dictations appear here."));
    surface.resize(500, 300);
    // With this attribute show() makes the widgets count as visible without putting a window on
    // the screen. isVisible() would be false for every child if the surface were not shown.
    surface.setAttribute(Qt::WA_DontShowOnScreen);
    surface.show();
    surface.setEmpty(false);
    table->selectRow(1);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(surface.emptyState()->isVisible());
    surface.setEmpty(true);
    EXPECT_FALSE(table->isVisible());
    EXPECT_TRUE(surface.emptyState()->isVisible());
    EXPECT_EQ(model->rowCount(), 3);
    // value(0) yields an invalid index, whose row is -1, when nothing is selected. A lost
    // selection therefore fails the comparison and does not read past the end of the list.
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1);
    // The message stays centred with room on both sides, and the detail takes at most 3 lines.
    TavoEmptyStateView empty(QStringLiteral("text.alignleft"), QStringLiteral("Choose a transcription"),
                             QString(60, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")));
    empty.resize(700, 400);
    empty.setAttribute(Qt::WA_DontShowOnScreen);
    empty.show();
    // Pending layout work has to run before any geometry is read.
    QCoreApplication::processEvents();
    const QRect detail = empty.detailLabel()->geometry();
    EXPECT_LE(detail.width(), 320);
    // One pixel of slack covers QRect's integer centre. A 320-wide label in 700 spans 190 to 509
    // and reports 349, against 350 for half the width.
    EXPECT_NEAR(detail.center().x(), empty.width() / 2, 1);
    EXPECT_EQ(empty.detailLabel()->maximumLines(), 3);
    EXPECT_TRUE(empty.detailLabel()->isTruncated());
    // At 200 wide the 320 cap no longer limits the label, so the side margins of 20 must.
    // QRect::right() is the last pixel inside, which a full margin puts at 179.
    empty.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(empty.detailLabel()->geometry().left(), 20);
    EXPECT_LE(empty.detailLabel()->geometry().right(), 200 - 20);
}

// A table of three rows with the kit's row drawing, shown off screen.
struct Table {
    QTableView view;
    QStandardItemModel model{0, 1};
    // Adds one row per value, so the row count follows the list passed in. The model owns the
    // appended items.
    explicit Table(const QStringList& values) {
        for (const QString& value : values)
            model.appendRow(new QStandardItem(value));
        view.setModel(&model);
        TavoTableRowView::install(&view);
        view.horizontalHeader()->hide();
        // The single column is stretched over the viewport, so row samples near the left and right
        // edges both fall inside a cell.
        view.horizontalHeader()->setStretchLastSection(true);
        view.resize(300, 140);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
    }
};

// Renders the viewport to an image and samples single pixels around the selected row, first with
// selection allowed and then with it forbidden.
TEST(TableRowTest, SelectionIsDrawnTwoInsideTheRowAndTextKeepsItsColour) {
    Table table({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    QPalette palette = table.view.palette();
    palette.setColor(QPalette::Base, P::canvas());
    table.view.setPalette(palette);
    // A new QImage has undefined content. The viewport's own fill, now the canvas colour, gives
    // the pixels outside the selection a known value to compare with.
    table.view.viewport()->setAutoFillBackground(true);
    table.view.selectRow(1);
    QCoreApplication::processEvents();
    // visualRect answers in viewport coordinates, and the image has the viewport's size, so the
    // row's positions serve directly as pixel positions.
    const QRect row = table.view.visualRect(table.model.index(1, 0));
    QImage image(table.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    table.view.viewport()->render(&image);
    const int midY = row.center().y();
    const QColor outside = image.pixelColor(1, midY); // within 2 of the edge: untouched
    // A 1-wide line centred on 2.5 covers 2 to 3, which is pixel 2; pixel 1 is still outside the
    // selection shape.
    const QColor border = image.pixelColor(2, midY);  // the 1-wide accent border at 2.5
    // Four below the row's top is past the border on that side, so this pixel shows the tint.
    const QColor tinted = image.pixelColor(20, row.top() + 4);
    EXPECT_TRUE(test::near(outside, P::canvas(), 2)) << outside.name().toStdString();
    EXPECT_FALSE(test::near(border, P::canvas(), 6)) << border.name().toStdString();
    EXPECT_GT(tinted.green(), P::canvas().green()) << "accent tint inside";
    EXPECT_TRUE(test::near(image.pixelColor(20, row.top()), P::canvas(), 2)) << "the row's top edge stays clear";

    // A table that selects nothing draws no selection.
    table.view.setSelectionMode(QAbstractItemView::NoSelection);
    // NoSelection limits what the view selects for the user, but the selection model still accepts
    // a direct call. The row is thus selected in the model, and the drawing must respect the
    // view's mode.
    table.view.selectionModel()->select(table.model.index(1, 0), QItemSelectionModel::Select);
    QImage plain(table.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    table.view.viewport()->render(&plain);
    EXPECT_TRUE(test::near(plain.pixelColor(20, row.top() + 4), P::canvas(), 2));
}

TEST(TableRowTest, LongValuesAreCutAndShownWholeAsToolTip) {
    const QString longValue =
        QStringLiteral("Meet at noon by the river and bring the printed agenda and the budget for everyone");
    Table table({longValue});
    table.view.setColumnWidth(0, 120);
    const QRect cell = table.view.visualRect(table.model.index(0, 0));
    // Sending the help event straight to the viewport asks for the tip without waiting for the
    // mouse to rest there.
    QHelpEvent help(QEvent::ToolTip, cell.center(), table.view.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table.view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longValue);
    // The tool tip is shared by the whole application, so it is dismissed before the second half,
    // which checks the standalone cell view and its own label.
    QToolTip::hideText();

    TavoTableCellView view(longValue, TavoFont::system(12.5), P::secondaryText());
    view.resize(160, 34);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.valueLabel()->toolTip(), longValue);
    EXPECT_TRUE(view.valueLabel()->isTruncated());
    EXPECT_EQ(view.valueLabel()->geometry().left(), 10);
    // Margins of 10 on both sides leave 140 of the 160 for the text, too little for this value, so
    // the label must cut it and carry the whole text as its tip.
    EXPECT_LE(view.valueLabel()->geometry().right(), 160 - 10);
    EXPECT_EQ(view.valueLabel()->textColor(), P::secondaryText());
}

TEST(GuidedStepTest, NumberCentredOnItsBadgeAndControlUnderTheTexts) {
    auto* control = new QWidget;
    control->setFixedSize(120, 34);
    TavoGuidedStepView withControl(2, QStringLiteral("Name the speaker"), QStringLiteral("Type a name and apply it."),
                                   control);
    TavoGuidedStepView plain(1, QStringLiteral("Choose who spoke"), QStringLiteral("Pick a label in the transcript."));
    for (TavoGuidedStepView* step : {&plain, &withControl}) {
        // The step with a control gets 50 more in height, room for the 34-high control and the gap
        // above it.
        step->resize(400, step == &plain ? 90 : 140);
        step->setAttribute(Qt::WA_DontShowOnScreen);
        step->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(step->badge()->objectName(), QStringLiteral("tavo.guided-step.badge"));
        EXPECT_EQ(step->numberLabel()->objectName(), QStringLiteral("tavo.guided-step.number"));
        EXPECT_EQ(step->badge()->geometry(), QRect(14, 14, 30, 30));
        // The label's geometry is relative to the badge, whose centre is 15 in its own
        // coordinates. QRectF keeps half pixels that QRect's centre would drop: a 9-wide label
        // starting at 10 is centred on 14.5 and passes.
        const QRectF number = step->numberLabel()->geometry();
        EXPECT_LE(std::abs(number.center().x() - 15.0), 0.5);
        EXPECT_LE(std::abs(number.center().y() - 15.0), 1.0);
        // A label stretched over the whole badge would have its centre at 15 too, so the smaller
        // height shows that the text's own box is centred.
        EXPECT_LT(number.height(), 30);
        EXPECT_EQ(step->titleLabel()->geometry().left(), 14 + 30 + 12);
        EXPECT_EQ(step->titleLabel()->geometry().top(), 12);
    }
    EXPECT_EQ(plain.numberLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(control->geometry().left(), withControl.titleLabel()->geometry().left());
    // bottom() is the last pixel inside the detail label, hence the extra 1 before the gap of 10:
    // a bottom of 79 puts the control at 90.
    EXPECT_EQ(control->geometry().top(), withControl.detailLabel()->geometry().bottom() + 1 + 10);
}

} // namespace
