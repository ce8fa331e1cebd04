/*
 * Answers left-button input with short opacity and scale animations, and goes straight to the end
 * state for everything else. The helpers settle first whether motion is allowed, then give the
 * layer either a real duration or 0; revealStateChange works on a plain widget and uses an opacity
 * effect instead. Press state lives in the layer: followPresses writes its scale and
 * applyPressScale reads it back while painting. Form rows and the confirmation question share the
 * namespace but none of this state.
 */
#include "ui/TavoMotion.h"

#include "ui/TavoAccessibility.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoLayer.h"
#include "ui/TavoPalette.h"
#include "ui/TavoReduceMotion.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tavo {
namespace TavoMotion {

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    return curve;
}

bool isMouseInitiated() { return CurrentEvent::isLeftMouse(); }

void revealStateChange(QWidget* view) {
    if (!view) return;
    // No pointer to the fade is kept, so a running one is found by its object name. With
    // DeleteWhenStopped, stop() only schedules deletion; deleting here keeps the old fade from
    // being found again.
    if (auto* running =
            view->findChild<QPropertyAnimation*>(QString::fromLatin1(stateRevealKey), Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    if (!isMouseInitiated() || TavoReduceMotion::isOn()) {
        // Fully opaque at once; an effect left from an earlier fade would only cost drawing.
        if (qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) view->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0.42);
    // The widget owns its effect and deletes the previous one here, so an interrupted fade starts
    // again from 0.42.
    view->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setObjectName(QString::fromLatin1(stateRevealKey));
    fade->setStartValue(0.42);
    fade->setEndValue(1.0);
    fade->setDuration(140);
    fade->setEasingCurve(easeOut());
    QPointer<QWidget> target(view);
    QObject::connect(fade, &QPropertyAnimation::finished, view, [target, effect] {
        // The comparison leaves alone an effect that was put on the view after this one.
        if (target && target->graphicsEffect() == effect) target->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void setPointerPressed(bool pressed, TavoLayer& layer, bool allowed) {
    const bool animates = allowed && !TavoReduceMotion::isOn();
    const int duration = animates ? (pressed ? 100 : 140) : 0;
    // An allowed press gives 0.985 over 100 ms and its release 1.0 over 140 ms. A release ends at
    // 1.0 even when not allowed, so a button disabled while held does not stay shrunk.
    const qreal scale = pressed && animates ? 0.985 : 1.0;
    layer.transition(layer.opacity(), scale, scale, duration);
}

// Both objects are captured by reference. The layer is the connection's context, so the
// connections end with whichever of the two goes first. The mouse check runs when the signal
// arrives, not when connecting.
void followPresses(QAbstractButton& button, TavoLayer& layer) {
    QObject::connect(&button, &QAbstractButton::pressed, &layer,
                     [&button, &layer] { setPointerPressed(true, layer, button.isEnabled() && isMouseInitiated()); });
    QObject::connect(&button, &QAbstractButton::released, &layer,
                     [&button, &layer] { setPointerPressed(false, layer, button.isEnabled() && isMouseInitiated()); });
}

void applyPressScale(QPainter& painter, const QRectF& bounds, const TavoLayer& layer) {
    const qreal scale = layer.scaleX();
    if (qFuzzyCompare(scale, 1.0)) return;
    const QPointF centre = bounds.center();
    // Points pass through these steps in reverse: centre to origin, scale, then back. At 0.985 a
    // 200-wide control draws 197 wide, 1.5 in from each side. The painter is not restored, so call
    // this before drawing.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

void setSelectionVisible(bool visible, TavoLayer& layer, bool animated) {
    const bool animates = animated && isMouseInitiated() && !TavoReduceMotion::isOn();
    layer.transition(visible ? 1.0 : 0.0, 1.0, visible ? 1.0 : 0.72, animates ? 140 : 0);
}

} // namespace TavoMotion

QWidget* tavoFieldGroup(const QString& title, const QString& detail, QWidget* control) {
    namespace P = TavoPalette;
    // A read-only line edit matches neither branch and keeps its own look.
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !edit->isReadOnly()) {
        edit->setFrame(true);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, P::hardwareControl());
        palette.setColor(QPalette::Text, P::primaryText());
        edit->setPalette(palette);
        edit->setAutoFillBackground(true);
        edit->setFont(TavoFont::system(12.5));
        edit->setMinimumHeight(34);
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        popup->setFont(TavoFont::system(12.5, QFont::Medium));
        popup->setMinimumHeight(34);
    }
    auto* group = new QWidget;
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto* titleLabel = new TavoLabel(title);
    titleLabel->setFont(TavoFont::system(11.5, QFont::DemiBold));
    titleLabel->setTextColor(P::primaryText());
    stack->addWidget(titleLabel);
    // Only a null detail drops this row; an empty, non-null string still adds a label.
    if (!detail.isNull()) {
        auto* detailLabel = new TavoLabel(detail);
        detailLabel->setFont(TavoFont::system(10.5));
        detailLabel->setTextColor(P::secondaryText());
        detailLabel->setMaximumLines(2);
        stack->addWidget(detailLabel);
    }
    if (control) {
        control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
        stack->addWidget(control);
        // The title names the control for a screen reader unless the page gave it a name of its
        // own; the detail describes it.
        const QString ownName = control->accessibleName();
        Accessibility::labelControl(titleLabel, control, detail);
        if (!ownName.isEmpty()) control->setAccessibleName(ownName);
    }
    // Spare height collects below the control, keeping the title close to it. The returned group
    // has no parent, so the caller must place it.
    stack->addStretch();
    return group;
}

bool confirmTavoDestructiveAction(const QString& message, const QString& detail, const QString& confirmTitle) {
    return TavoHooks::confirm(message, detail, confirmTitle);
}

} // namespace tavo
