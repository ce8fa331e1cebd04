#include "support/LayoutCheck.h"

#include "ui/TavoCardView.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

namespace tavo::test {
namespace {

QString nameOf(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

QString pathOf(const QWidget* widget, const QWidget& window) {
    QStringList names;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        names.prepend(nameOf(w));
        if (w == &window) break;
    }
    return names.join(QStringLiteral(" > "));
}

QRect inWindow(const QWidget* widget, const QWidget& window) {
    return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

LayoutViolation violation(const QString& rule, const QWidget* widget, const QWidget& window, const QString& detail) {
    return {rule, pathOf(widget, window), inWindow(widget, window), detail};
}

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Visible as the window shows it: not hidden, not a window of its own, and with an area.
bool shown(const QWidget* widget, const QWidget& window) {
    return widget->isVisibleTo(&window) && !widget->isWindow() && !widget->size().isEmpty();
}

std::vector<QWidget*> childWidgets(const QWidget* parent) {
    std::vector<QWidget*> result;
    for (QObject* child : parent->children())
        if (auto* w = qobject_cast<QWidget*>(child)) result.push_back(w);
    return result;
}

// The scroll area whose viewport `widget` is, if any.
const QAbstractScrollArea* scrollAreaOfViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// Whether the area can bring content beyond its viewport into sight in that direction. A wheel
// scrolls down without a bar; content cut at the side is found by its bar alone, which must then
// stay in sight rather than fade away.
bool scrolls(const QAbstractScrollArea& area, Qt::Orientation orientation) {
    const Qt::ScrollBarPolicy policy =
        orientation == Qt::Horizontal ? area.horizontalScrollBarPolicy() : area.verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOff) return false;
    if (orientation == Qt::Vertical) return true;
    const QScrollBar* bar = area.horizontalScrollBar();
    return bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar) == 0;
}

// Children of these controls are their own business (an editor inside a spin box, the arrows of a
// tab bar): the control is checked as a whole.
bool isCompositeControl(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || widget->inherits("QAbstractSpinBox") ||
           widget->inherits("QTabBar") || widget->inherits("QCalendarWidget");
}

void collectContainment(const QWidget* widget, const QWidget& window, std::vector<LayoutViolation>& out) {
    for (QWidget* child : childWidgets(widget)) {
        if (!shown(child, window)) continue;
        // The part of the window that can show the child: every ancestor cuts it off, except in a
        // direction in which an enclosing scroll area can scroll it into sight.
        const QRect own = inWindow(child, window);
        bool clipX = true;
        bool clipY = true;
        const QWidget* cutBy = nullptr;
        QString edge;
        for (const QWidget* ancestor = child->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (const QAbstractScrollArea* area = scrollAreaOfViewport(ancestor)) {
                if (scrolls(*area, Qt::Horizontal)) clipX = false;
                if (scrolls(*area, Qt::Vertical)) clipY = false;
            }
            const QRect clip = inWindow(ancestor, window);
            const bool outX = own.left() < clip.left() || own.right() > clip.right();
            const bool outY = own.top() < clip.top() || own.bottom() > clip.bottom();
            if ((clipX && outX) || (clipY && outY)) {
                cutBy = ancestor;
                edge = text(clip);
                break;
            }
            if (ancestor == &window) break;
        }
        // A bare container or a scrolled document shows nothing of its own: what is cut is what
        // it holds, and each of those is looked at in turn.
        const bool bare = child->metaObject() == &QWidget::staticMetaObject || scrollAreaOfViewport(widget);
        if (cutBy && !bare) {
            const bool card = qobject_cast<const TavoCardView*>(cutBy) != nullptr;
            out.push_back(violation(LayoutRule::containment, child, window,
                                    QStringLiteral("reaches outside its %1 %2 (%3)")
                                        .arg(card               ? QStringLiteral("card")
                                             : cutBy == &window ? QStringLiteral("window")
                                                                : QStringLiteral("parent"),
                                             nameOf(cutBy), edge)));
            continue; // what lies inside is cut with it; one report is enough
        }
        if (!isCompositeControl(child)) collectContainment(child, window, out);
    }
}

struct Placed {
    QWidget* widget;
    const QLayout* layout;
    QRect cells; // columns and rows in a grid; empty elsewhere
};

void widgetsOf(const QLayout* layout, std::vector<Placed>& out) {
    if (qobject_cast<const QStackedLayout*>(layout)) return; // its pages lie on one another by design
    const auto* grid = qobject_cast<const QGridLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QRect cells;
        if (grid) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells = QRect(column, row, std::max(1, columns), std::max(1, rows));
        }
        if (QWidget* w = item->widget())
            out.push_back({w, layout, cells});
        else if (QLayout* inner = item->layout())
            widgetsOf(inner, out);
    }
}

// Two widgets a grid puts in the same cell are layered there on purpose (an empty state over the
// text it stands in for); anything else a layout places apart must stay apart.
bool layeredOnPurpose(const Placed& a, const Placed& b) {
    return a.layout == b.layout && !a.cells.isEmpty() && a.cells.intersects(b.cells);
}

void collectOverlap(const QWidget* widget, const QWidget& window, std::vector<LayoutViolation>& out) {
    if (const QLayout* layout = widget->layout()) {
        std::vector<Placed> placed;
        widgetsOf(layout, placed);
        std::erase_if(placed, [&](const Placed& p) { return !shown(p.widget, window); });
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const QWidget* a = placed[i].widget;
                const QWidget* b = placed[j].widget;
                const QRect common = a->geometry().intersected(b->geometry());
                if (common.isEmpty() || layeredOnPurpose(placed[i], placed[j])) continue;
                out.push_back(violation(LayoutRule::overlap, a, window,
                                        QStringLiteral("overlaps its sibling %1 (%2) by %3")
                                            .arg(nameOf(b), text(inWindow(b, window)), text(common))));
            }
    }
    for (QWidget* child : childWidgets(widget))
        if (shown(child, window) && !isCompositeControl(child)) collectOverlap(child, window, out);
}

QString plain(QString s) {
    s.remove(QLatin1Char('&'));
    return s;
}

int advance(const QWidget* widget, const QString& s) {
    const QFontMetrics metrics(widget->font());
    int widest = 0;
    for (const QString& line : s.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What is missing for the widget's text to show whole, or nothing when it fits.
QString cutTextOf(const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const TavoLabel*>(widget)) {
        if (label->text().trimmed().isEmpty()) return {};
        // A single line is cut at its end with "…" on purpose; a wrapping label shows every line
        // it lays out (its last line elided when it has a line limit), if it has the height.
        const int needed = label->mode() == TavoLabel::Mode::wrapping
                               ? label->heightForWidth(label->width())
                               : int(std::ceil(QFontMetricsF(label->font()).height())) +
                                     label->contentsMargins().top() + label->contentsMargins().bottom();
        if (label->height() + 1 < needed)
            return QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height());
        return {};
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull()) return {};
        const QRect area = label->contentsRect();
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() + 1 < needed)
                return QStringLiteral("wraps to %1 px of height, has %2").arg(needed).arg(label->height());
            return {};
        }
        const QSize hint = label->sizeHint();
        const QMargins m = label->contentsMargins();
        const int neededWidth = hint.width() - m.left() - m.right() - 2 * std::max(0, label->margin());
        if (area.width() + 1 < neededWidth)
            return QStringLiteral("needs %1 px of width, has %2").arg(neededWidth).arg(area.width());
        if (area.height() + 1 < metrics.height())
            return QStringLiteral("needs %1 px of height, has %2").arg(metrics.height()).arg(area.height());
        return {};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        if (combo->currentText().isEmpty()) return {};
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
        const int needed = advance(combo, combo->currentText()) + icon;
        if (!combo->isEditable() && field.width() + 1 < needed)
            return QStringLiteral("\"%1\" needs %2 px, the field has %3")
                .arg(combo->currentText())
                .arg(needed)
                .arg(field.width());
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().trimmed().isEmpty()) return {};
        if ((qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) &&
            button->hasHeightForWidth()) {
            // A box whose title wraps needs the height of its lines at its width.
            const int needed = button->heightForWidth(button->width());
            if (button->height() + 1 < needed)
                return QStringLiteral("wraps to %1 px of height, has %2").arg(needed).arg(button->height());
        } else if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            // Their size hint is the box, the gap and the text, nothing more.
            if (button->width() + 1 < button->sizeHint().width())
                return QStringLiteral("needs %1 px of width, has %2")
                    .arg(button->sizeHint().width())
                    .arg(button->width());
        } else if (qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button)) {
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const int needed = advance(button, plain(button->text())) + icon + 8;
            if (button->width() < needed)
                return QStringLiteral("needs %1 px of width, has %2").arg(needed).arg(button->width());
        }
        // The kit's own buttons cut their titles with "…"; every button needs a line's height.
        if (button->height() < metrics.height())
            return QStringLiteral("needs %1 px of height, has %2").arg(metrics.height()).arg(button->height());
    }
    return {};
}

void collectCutText(const QWidget* widget, const QWidget& window, std::vector<LayoutViolation>& out) {
    for (QWidget* child : childWidgets(widget)) {
        if (!shown(child, window)) continue;
        const QString cut = cutTextOf(child);
        if (!cut.isEmpty()) out.push_back(violation(LayoutRule::cutText, child, window, cut));
        if (!isCompositeControl(child)) collectCutText(child, window, out);
    }
}

double luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Of the accent's colour: its hue, clearly saturated and not dark, whatever the shade the style
// draws a tick or a fill in (a near-white or grey tick has no hue to speak of).
bool ofAccent(QColor pixel) {
    const QColor accent = TavoPalette::accent().toHsv();
    const QColor hsv = pixel.toHsv();
    if (hsv.hsvSaturationF() < 0.2 || hsv.valueF() < 0.3 || hsv.hsvHue() < 0) return false;
    const int apart = std::abs(hsv.hsvHue() - accent.hsvHue());
    return std::min(apart, 360 - apart) <= 15;
}

// The colour most pixels outside the box have: what the box is drawn on.
QColor backgroundAround(const QImage& image, const QRect& box) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!box.adjusted(-2, -2, 2, 2).contains(x, y)) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return image.pixelColor(0, 0);
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first);
}

// The weakest of the four sides: each side's best contrast within its outer three pixels, at the
// side's middle (the corners are rounded).
double outlineContrast(const QImage& image, const QRect& box, QColor background) {
    const QPoint c = box.center();
    const std::pair<QPoint, QPoint> sides[] = {{{box.left(), c.y()}, {1, 0}},
                                               {{box.right(), c.y()}, {-1, 0}},
                                               {{c.x(), box.top()}, {0, 1}},
                                               {{c.x(), box.bottom()}, {0, -1}}};
    double weakest = 1e9;
    for (const auto& [start, step] : sides) {
        double best = 1;
        for (int i = 0; i < 3; ++i) {
            const QPoint p = start + step * i;
            if (image.rect().contains(p)) best = std::max(best, contrast(image.pixelColor(p), background));
        }
        weakest = std::min(weakest, best);
    }
    return weakest;
}

// The box as drawn: the first run of rows in the style's indicator columns where anything
// stands out from the background, and the first run of columns across those rows. A box drawn
// by its own class sits where that class puts it; one too faint to find is where the style says.
QRect locateBox(const QImage& image, const QRect& indicator, QColor background) {
    const auto drawn = [&](int x, int y) { return contrast(image.pixelColor(x, y), background) >= 1.3; };
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = std::max(0, indicator.left()); x <= std::min(image.width() - 1, indicator.right()) && !any; ++x)
            any = drawn(x, y);
        if (any) {
            if (top < 0) top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0) return indicator;
    int left = -1;
    int right = -1;
    for (int x = 0; x <= std::min(image.width() - 1, indicator.right() + 6); ++x) {
        bool any = false;
        for (int y = top; y <= bottom && !any; ++y)
            any = drawn(x, y);
        if (any) {
            if (left < 0) left = x;
            right = x;
        } else if (left >= 0) {
            break;
        }
    }
    return left < 0 ? indicator : QRect(QPoint(left, top), QPoint(right, bottom));
}

void collectCheckboxes(const QWidget& window, std::vector<LayoutViolation>& out) {
    const QImage shot = const_cast<QWidget&>(window).grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) {
        if (!shown(box, window)) continue;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QRect area = inWindow(box, window);
        const QImage image = shot.copy(QRect((area.topLeft() * ratio), area.size() * ratio))
                                 .scaled(area.size())
                                 .convertToFormat(QImage::Format_RGB32);
        const QRect styled = indicator.intersected(image.rect());
        // Only a box in sight can be looked at: one scrolled out of its viewport is not drawn.
        if (styled.isEmpty() || !box->visibleRegion().boundingRect().contains(styled)) continue;
        const QColor background = backgroundAround(image, styled);
        const QRect inside = locateBox(image, styled, background);
        if (box->checkState() == Qt::Unchecked) {
            const double outline = outlineContrast(image, inside, background);
            if (outline < 3.0)
                out.push_back(violation(LayoutRule::checkbox, box, window,
                                        QStringLiteral("unchecked outline contrasts %1:1 with %2 behind it")
                                            .arg(outline, 0, 'f', 2)
                                            .arg(background.name())));
        } else {
            // A faint box is not found by its drawing; its tick or fill is still in the style's place.
            const QRect area = inside.united(styled);
            int accentPixels = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (ofAccent(image.pixelColor(x, y))) ++accentPixels;
                }
            const int all = area.width() * area.height();
            // A thin tick covers about a tenth of the box; a filled box much more.
            if (accentPixels * 20 < all)
                out.push_back(violation(LayoutRule::checkbox, box, window,
                                        QStringLiteral("checked box shows the accent colour in %1 of %2 pixels")
                                            .arg(accentPixels)
                                            .arg(all)));
        }
    }
}

} // namespace

std::vector<LayoutViolation> checkContainment(const QWidget& window) {
    std::vector<LayoutViolation> out;
    collectContainment(&window, window, out);
    return out;
}

std::vector<LayoutViolation> checkSiblingOverlap(const QWidget& window) {
    std::vector<LayoutViolation> out;
    collectOverlap(&window, window, out);
    return out;
}

std::vector<LayoutViolation> checkCutText(const QWidget& window) {
    std::vector<LayoutViolation> out;
    collectCutText(&window, window, out);
    return out;
}

std::vector<LayoutViolation> checkFillsViewport(const WidenedPage& widened) {
    if (!widened.page || !widened.viewport || !widened.page->isVisible()) return {};
    const QWidget& window = *widened.viewport->window();
    const QRect area = inWindow(widened.viewport, window);
    const QRect page = inWindow(widened.page, window);
    const int width = std::max(std::min(area.width(), widened.maximumWidth), widened.minimumWidth);
    const int left = area.left() + std::max(0, (area.width() - width) / 2);
    if (std::abs(page.width() - width) <= 1 && std::abs(page.left() - left) <= 1) return {};
    return {violation(LayoutRule::viewport, widened.page, window,
                      QStringLiteral("should be %1 px wide at x %2 in its viewport %3 (page maximum %4)")
                          .arg(width)
                          .arg(left)
                          .arg(text(area))
                          .arg(widened.maximumWidth))};
}

std::vector<LayoutViolation> checkCheckboxes(const QWidget& window) {
    std::vector<LayoutViolation> out;
    collectCheckboxes(window, out);
    return out;
}

std::vector<LayoutViolation> checkLayout(const QWidget& window, const std::vector<WidenedPage>& widened) {
    std::vector<LayoutViolation> all;
    for (auto&& part :
         {checkContainment(window), checkSiblingOverlap(window), checkCutText(window), checkCheckboxes(window)})
        all.insert(all.end(), part.begin(), part.end());
    for (const WidenedPage& page : widened)
        for (auto&& v : checkFillsViewport(page))
            all.push_back(v);
    return all;
}

QString describe(const std::vector<LayoutViolation>& violations) {
    QStringList lines;
    for (const LayoutViolation& v : violations)
        lines << QStringLiteral("[%1] %2 at %3: %4").arg(v.rule, v.path, text(v.geometry), v.detail);
    return lines.join(QLatin1Char('\n'));
}

CheckedSizes checkedSizesOf(const QWidget& window) {
    QSize minimum = window.minimumSize();
    const QSize hint = window.minimumSizeHint();
    if (hint.isValid()) minimum = minimum.expandedTo(hint);
    const QSize standard = window.size().expandedTo(minimum);
    // A window that may shrink to nothing shows nothing there; its least size is then its own.
    if (minimum.isEmpty()) minimum = standard;
    return {minimum, standard,
            QSize(std::max(1600, standard.width() * 3 / 2), std::max(1000, standard.height() * 5 / 4))};
}

QStringList layoutFaultsAtSizes(QWidget& window, const QString& state, const CheckedSizes& sizes,
                                const LayoutCheckSteps& steps) {
    QStringList faults;
    const std::pair<QString, QSize> order[] = {{QStringLiteral("minimum"), sizes.minimum},
                                               {QStringLiteral("large"), sizes.large},
                                               {QStringLiteral("default"), sizes.standard}};
    for (const auto& [name, size] : order) {
        window.resize(size);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        if (steps.settle) {
            steps.settle(window, size);
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
        }
        // A layout asked for by something that changed a moment ago is done before measuring, so
        // the check never sees a page halfway between two layouts.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::vector<LayoutViolation> found =
            checkLayout(window, steps.widened ? steps.widened() : std::vector<WidenedPage>{});
        if (!found.empty())
            faults << QStringLiteral("%1 at the %2 size %3x%4:\n%5")
                          .arg(state, name)
                          .arg(window.width())
                          .arg(window.height())
                          .arg(describe(found));
        if (steps.afterCheck) steps.afterCheck(name);
    }
    return faults;
}

void expectSoundLayoutAtSizes(QWidget& window, const QString& state, const CheckedSizes& sizes,
                              const LayoutCheckSteps& steps) {
    for (const QString& fault : layoutFaultsAtSizes(window, state, sizes, steps))
        ADD_FAILURE() << fault.toStdString();
}

} // namespace tavo::test
