#pragma once

#include "ui/PaintParts.h"

#include <QStringList>
#include <QWidget>

namespace tavo {

// A row of segments with one selected (the workbench's subpage switcher). It takes focus by
// click and by Tab, shows its 2 pt accent ring whenever it has focus (except when the focus only
// passed on to it because another control was disabled or hidden), and Left/Right move the
// selection. A screen reader sees each segment as an element of its own, with
// its title, its selected state and an action that chooses it.
class TavoFocusableSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // What the segments are to a screen reader: the tabs of pages (the workbench's subpages) or
    // the choices of one setting.
    enum class Segments { pageTabs, choices };

    explicit TavoFocusableSegmentedControl(QWidget* parent = nullptr);

    void setSegmentKind(Segments kind) { kind_ = kind; }
    Segments segmentKind() const { return kind_; }

    void setSegments(const QStringList& labels);
    QStringList segments() const { return labels_; }
    int segmentCount() const { return int(labels_.size()); }
    // -1 for none; out-of-range values select nothing.
    void setSelectedSegment(int index);
    int selectedSegment() const { return selected_; }
    // The rectangle of segment `index` in the control's coordinates.
    QRectF segmentRect(int index) const;
    // Chooses segment `index` as a click on it does (segmentActivated follows); a screen
    // reader's action on a segment comes here.
    void chooseSegment(int index);

    // "tavo.segmented-control.keyboard-focus".
    const PaintParts& paintParts() const { return parts_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose a segment (click or arrow key); not emitted for setSelectedSegment().
    void segmentActivated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateRing();
    void activate(int index);
    // Tells a screen reader which segment is selected now (and focused, with the control).
    void announceSelection();

    QStringList labels_;
    int selected_ = -1;
    Segments kind_ = Segments::pageTabs;
    // The focus came with the Tab reason but not from the keyboard: Qt passed it on from a
    // control that was disabled or hidden.
    bool focusPassedOn_ = false;
    PaintParts parts_;
};

} // namespace tavo
