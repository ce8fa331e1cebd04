#pragma once

#include "ui/PaintParts.h"
#include "ui/TavoMetrics.h"

#include <QWidget>

namespace tavo {

// The card that groups content on every page. Options: selected (selection fill and stronger
// border, each switchable), corner radius, and the deeper "hardware" look with a top-lit
// gradient ("tavo.card.matte-depth"), an inner border ("tavo.card.inner-border") and a shadow.
class TavoCardView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor)
    Q_PROPERTY(QColor borderColor READ borderColor)
public:
    explicit TavoCardView(QWidget* parent = nullptr);

    // Each setter restyles, also when the value does not change.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setUsesSelectionFill(bool uses);
    bool usesSelectionFill() const { return usesSelectionFill_; }
    void setUsesSelectionBorder(bool uses);
    bool usesSelectionBorder() const { return usesSelectionBorder_; }
    void setCardCornerRadius(qreal radius);
    qreal cardCornerRadius() const { return cornerRadius_; }
    void setUsesHardwareDepth(bool uses);
    bool usesHardwareDepth() const { return usesHardwareDepth_; }

    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    qreal borderWidth() const { return 1; }
    qreal shadowOpacity() const { return usesHardwareDepth_ ? 0.16 : 0; }
    qreal shadowRadius() const { return usesHardwareDepth_ ? 4 : 0; }
    QPointF shadowOffset() const { return {0, 1}; } // one down

    // "tavo.card.matte-depth" and "tavo.card.inner-border", and nothing else.
    const PaintParts& paintParts() const;

    // Recomputes the look now; subclasses call it after changing what it depends on.
    virtual void updateStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts() const;

    bool selected_ = false;
    bool usesSelectionFill_ = true;
    bool usesSelectionBorder_ = true;
    qreal cornerRadius_ = TavoMetrics::cardCornerRadius;
    bool usesHardwareDepth_ = false;
    QColor fill_;
    QColor border_;
    mutable PaintParts parts_;
};

} // namespace tavo
