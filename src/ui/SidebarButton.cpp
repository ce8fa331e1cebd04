/*
 * Combines two animated layers with the selection and focus state of a sidebar row. A change in
 * either layer schedules a repaint, selection changes go through the virtual restyle(), and focus
 * changes go through the virtual keyboardFocusChanged(), so a derived row can react to both.
 */
#include "ui/SidebarButton.h"

#include "ui/ButtonKeys.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoLayer.h"
#include "ui/TavoMotion.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tavo {

SidebarButton::SidebarButton(QFont::Weight weight, int height, QSizePolicy::Policy horizontalPolicy, QWidget* parent)
    : QAbstractButton(parent), indicator_(new TavoLayer(this, 0)), pressLayer_(new TavoLayer(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFont(TavoFont::system(13, weight));
    setFixedHeight(height);
    setSizePolicy(horizontalPolicy, QSizePolicy::Fixed);
    // The bar starts at 72% of its height, which leaves it room to grow when the row is selected.
    indicator_->setScaleY(0.72);
    connect(indicator_, &TavoLayer::changed, this, qOverload<>(&QWidget::update));
    connect(pressLayer_, &TavoLayer::changed, this, qOverload<>(&QWidget::update));
    TavoMotion::followPresses(*this, *pressLayer_);
}

SidebarButton::~SidebarButton() = default;

void SidebarButton::setSelectedPage(bool selected) {
    const bool changed = selected != selectedPage_;
    // Stored before restyle(), which reads it; picking the same state again restyles without
    // animation.
    selectedPage_ = selected;
    restyle(changed);
    if (changed && QAccessible::isActive()) {
        QAccessible::State state;
        // In this event a set bit says which state changed, not its new value, so it is true for a
        // deselected row too.
        state.selected = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarButton::restyle(bool animateSelection) {
    TavoMotion::setSelectionVisible(selectedPage_, *indicator_, animateSelection);
    update();
}

void SidebarButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Set before the hook runs, so an override of keyboardFocusChanged() sees the new value.
    showsKeyboardFocus_ = CurrentEvent::isKeyboardFocus(*event);
    keyboardFocusChanged();
}

void SidebarButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    showsKeyboardFocus_ = false;
    keyboardFocusChanged();
}

void SidebarButton::keyPressEvent(QKeyEvent* event) {
    // A true result means that the key was used up here; other keys keep the behaviour of
    // QAbstractButton.
    if (ButtonKeys::pressOnEnter(*this, *event)) return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavo
