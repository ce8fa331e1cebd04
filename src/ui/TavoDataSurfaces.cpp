/*
 * Builds the views that present data: a card around a table with a message for when it is empty,
 * the look of table rows and headers, a single-value cell, and a numbered step card. The data
 * surface keeps the table in its layout and the empty state outside it as an overlay, and
 * setEmpty() switches between them. TavoTableRowView::install() prepares a table once and leaves a
 * delegate behind that paints each cell. Delegate, header style and cell view share one padding,
 * which keeps titles and values in line.
 */
#include "ui/TavoDataSurfaces.h"

#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSymbol.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace tavo {
namespace {

namespace P = TavoPalette;

// The round badge that carries a step's number.
class StepBadge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The half-pixel inset keeps the 1-wide circle inside the widget, whose edge would otherwise
    // cut off half the line.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(P::strongStroke(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Used by the header style, the delegate and TavoTableCellView alike; a separate value in one of
// them would put its text out of line with the others.
constexpr int cellPadding = 10;

// Header titles start where the cells' text starts.
class HeaderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_HeaderMargin) return cellPadding;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

// The image view and labels start without a parent. They become children of this view when the
// stack joins the outer layout, which is already installed here.
TavoEmptyStateView::TavoEmptyStateView(const QString& symbol, const QString& title, const QString& detail,
                                       QWidget* parent)
    : QWidget(parent), symbol_(new TavoDecorativeImageView), title_(new TavoLabel(title)),
      detail_(new TavoLabel(detail)) {
    setAccessibleName(title);
    setAccessibleDescription(detail);
    symbol_->setFixedSize(28, 28);
    symbol_->setImage(QPixmap::fromImage(TavoSymbol::image(symbol, QSizeF(28, 28), P::accentText(), 2.0)));
    title_->setFont(TavoFont::system(14, QFont::DemiBold));
    title_->setTextColor(P::primaryText());
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setFont(TavoFont::system(12));
    detail_->setTextColor(P::secondaryText());
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setMaximumLines(3);
    detail_->setMaximumWidth(320);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(7);
    stack->addWidget(symbol_, 0, Qt::AlignHCenter);
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    // Centred by stretches rather than by alignment: an aligned item gets its one-line size
    // hint, so a detail long enough to wrap was cut after its first line.
    auto* detailRow = new QHBoxLayout;
    // The detail has the only stretch factor, so it widens first, up to its 320 limit, and the two
    // stretches share the rest. In a view 500 wide, the margins leave 460, which puts 70 on either
    // side of the detail.
    detailRow->addStretch();
    detailRow->addWidget(detail_, 1);
    detailRow->addStretch();
    stack->addLayout(detailRow);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 0);
    outer->addStretch();
    outer->addLayout(stack);
    outer->addStretch();
}

TavoDataSurfaceView::TavoDataSurfaceView(QTableView* table, const QString& emptySymbol, const QString& emptyTitle,
                                         const QString& emptyDetail, QWidget* parent)
    : TavoCardView(parent), table_(table),
      emptyState_(new TavoEmptyStateView(emptySymbol, emptyTitle, emptyDetail, this)) {
    // Names are derived once, here: a table called "jobs" gives "jobs.surface" and "jobs.empty".
    // The table must therefore have its object name before it is passed in; without one, or
    // without a table, both views stay unnamed.
    const QString identifier = table ? table->objectName() : QString();
    if (!identifier.isEmpty()) {
        setObjectName(identifier + QStringLiteral(".surface"));
        emptyState_->setObjectName(identifier + QStringLiteral(".empty"));
    }
    setUsesHardwareDepth(false);
    setCardCornerRadius(TavoMetrics::cardCornerRadius);
    auto* layout = new QVBoxLayout(this);
    // Inside the card's 1-wide border.
    layout->setContentsMargins(TavoMetrics::insideOutline);
    if (table) {
        table->setFrameShape(QFrame::NoFrame);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        TavoScrollView::makeScrollBarsTransient(*table);
        // This makes the table a child of the card, which deletes it along with its other
        // children.
        layout->addWidget(table);
    }
    // The empty state was created first, so the table, added later as a sibling, would otherwise
    // lie above it.
    emptyState_->raise();
}

void TavoDataSurfaceView::resizeEvent(QResizeEvent* event) {
    TavoCardView::resizeEvent(event);
    // No layout manages the empty state; it has to follow the card's size by hand.
    emptyState_->setGeometry(rect());
}

// Shows exactly one of the two views. Without a table, a false value just hides the message.
// Placing and raising the message again makes it cover the card whatever happened to the size or
// stacking before.
void TavoDataSurfaceView::setEmpty(bool empty) {
    empty_ = empty;
    if (table_) table_->setVisible(!empty);
    emptyState_->setVisible(empty);
    emptyState_->setGeometry(rect());
    emptyState_->raise();
}

TavoTableRowView::TavoTableRowView(QObject* parent) : QStyledItemDelegate(parent) {}

void TavoTableRowView::install(QTableView* table) {
    if (!table) return;
    // A view does not take ownership of its delegate, so the table is made its parent and deletes
    // it.
    table->setItemDelegate(new TavoTableRowView(table));
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalHeader()->hide();
    // The same 34 is the least height in sizeHint(), so default rows and rows sized to their
    // contents agree; change both together.
    table->verticalHeader()->setDefaultSectionSize(34);
    table->horizontalHeader()->setHighlightSections(false);
    table->setWordWrap(false);
    // The row drawing owns the selection; the style's own highlight must not show under it.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, P::primaryText());
    table->setPalette(palette);
    // Together with the transparent Base and Window colours, this lets the card's fill show behind
    // the rows.
    table->viewport()->setAutoFillBackground(false);
    QHeaderView* header = table->horizontalHeader();
    header->setFont(TavoFont::system(11, QFont::DemiBold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Button, P::surface());
    headerPalette.setColor(QPalette::Window, P::surface());
    headerPalette.setColor(QPalette::ButtonText, P::secondaryText());
    headerPalette.setColor(QPalette::Light, P::stroke());
    headerPalette.setColor(QPalette::Dark, P::stroke());
    headerPalette.setColor(QPalette::Mid, P::stroke());
    header->setPalette(headerPalette);
    // Built from the style's name, the proxy gets a base style of its own. Handing it the existing
    // style object would make the proxy that object's owner, though other widgets may still use
    // it. setStyle() takes no ownership either, so the header becomes the parent.
    auto* headerStyle = new HeaderStyle(header->style()->name());
    headerStyle->setParent(header);
    header->setStyle(headerStyle);
}

// Takes the rectangle of the full row, not of one cell. A row of 400 by 34 gives a fill of 396 by
// 30 with radius 6, and a border path of 395 by 29. The border's radius shrinks by the same 0.5 as
// its inset, so the two curves stay parallel.
void TavoTableRowView::drawSelection(QPainter& painter, const QRectF& row) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = row.adjusted(2, 2, -2, -2);
    QPainterPath fill;
    fill.addRoundedRect(r, 6, 6);
    painter.fillPath(fill, P::selectionTint());
    QPainterPath border;
    border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.strokePath(border, QPen(P::withAlpha(P::accentText(), 0.72), 1));
    painter.restore();
}

void TavoTableRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // A table that allows no selection never shows one, even if the state flag is set. Without a
    // view the cell counts as selectable and stands for the whole row.
    const bool selectable = !view || view->selectionMode() != QAbstractItemView::NoSelection;
    if (selectable && option.state.testFlag(QStyle::State_Selected)) {
        // The whole row is one shape; each cell draws its share of it.
        const int rowWidth = view ? view->viewport()->width() : option.rect.width();
        // Cell rectangles are in viewport coordinates, so the row starts at 0. In a viewport 400
        // wide, a cell from 120 to 240 clips out a straight middle piece, while the cells at the
        // ends show the rounded corners. Drawing each cell's own rectangle would give every cell
        // its own rounded box.
        const QRectF row(0, option.rect.top(), rowWidth, option.rect.height());
        painter->save();
        painter->setClipRect(option.rect);
        drawSelection(*painter, row);
        painter->restore();
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant fontData = index.data(Qt::FontRole);
    // The model may set font and colour per cell; otherwise the view's font and the primary text
    // colour apply. The text colour does not depend on the selection.
    const QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
    const QVariant colorData = index.data(Qt::ForegroundRole);
    const QColor color = colorData.isValid() ? colorData.value<QBrush>().color() : P::primaryText();
    const QRectF textRect = QRectF(option.rect).adjusted(cellPadding, 0, -cellPadding, 0);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // Shortened with the same font and width it is drawn with, so the ellipsis falls inside the
    // padding.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter->restore();
}

// Adds the padding that paint() takes off again: a base hint of 80 by 22 becomes 100 by 34.
// Without it, a column sized to its contents could cut its longest text.
QSize TavoTableRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return {base.width() + 2 * cellPadding, std::max(base.height(), 34)};
}

bool TavoTableRowView::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QVariant tip = index.data(Qt::ToolTipRole);
        // Without a tooltip from the model, the full display text is shown, so a value cut by the
        // ellipsis can still be read. A tooltip that is present but empty does not fall back to
        // that text; the event goes to the base class.
        const QString text = tip.isValid() ? tip.toString() : index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            // Passing the cell's rectangle makes the tooltip disappear once the mouse leaves the
            // cell.
            QToolTip::showText(event->globalPos(), text, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

TavoTableCellView::TavoTableCellView(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), valueLabel_(new TavoLabel(text, TavoLabel::Mode::singleLine)) {
    valueLabel_->setFont(font);
    valueLabel_->setTextColor(color);
    // The label holds a single line, so the tooltip carries the whole value when the column is too
    // narrow.
    valueLabel_->setToolTip(text);
    valueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(cellPadding, 0, cellPadding, 0);
    layout->addWidget(valueLabel_, 1, Qt::AlignVCenter);
}

TavoGuidedStepView::TavoGuidedStepView(int number, const QString& title, const QString& detail, QWidget* trailing,
                                       QWidget* parent)
    : TavoCardView(parent), badge_(new StepBadge(this)), number_(new TavoLabel(QString::number(number))),
      title_(new TavoLabel(title)), detail_(new TavoLabel(detail)) {
    badge_->setObjectName(QStringLiteral("tavo.guided-step.badge"));
    badge_->setFixedSize(30, 30);
    // The number belongs to the badge but to no layout, so resizeEvent() has to place it.
    number_->setParent(badge_);
    number_->setObjectName(QStringLiteral("tavo.guided-step.number"));
    number_->setFont(TavoFont::system(12, QFont::DemiBold));
    number_->setTextColor(P::accentText());
    number_->setAlignment(Qt::AlignCenter);
    title_->setFont(TavoFont::system(14, QFont::DemiBold));
    title_->setTextColor(P::primaryText());
    title_->setMaximumLines(2);
    detail_->setFont(TavoFont::system(11.5));
    detail_->setTextColor(P::secondaryText());
    detail_->setMaximumLines(3);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addLayout(texts);
    // The trailing widget is optional. When given, it becomes a child of this card once the column
    // joins the row, and it keeps its own width at the left instead of filling the column.
    if (trailing) column->addWidget(trailing, 0, Qt::AlignLeft);
    // Extra height stays under the content.
    column->addStretch();
    auto* badgeColumn = new QVBoxLayout;
    badgeColumn->setContentsMargins(0, 2, 0, 0);
    badgeColumn->addWidget(badge_);
    // Holds the badge at the top, beside the title, however tall the texts grow.
    badgeColumn->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(TavoMetrics::compactCardInsets);
    row->setSpacing(12);
    row->addLayout(badgeColumn);
    row->addLayout(column, 1);
}

// The 30s are the badge's fixed size and must change with it. A number 15 high would be centred at
// 7.5; taking off 0.5 gives 7. The label spans the badge's full width, and its own alignment
// centres the digits across.
void TavoGuidedStepView::resizeEvent(QResizeEvent* event) {
    TavoCardView::resizeEvent(event);
    // The number sits on the badge's centre, half a point high (optical centring).
    const QSize size = number_->sizeHint();
    number_->setGeometry(
        QRect(0, 0, 30, size.height()).translated(0, int(std::round((30 - size.height()) / 2.0 - 0.5))));
}

} // namespace tavo
