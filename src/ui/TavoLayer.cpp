/*
 * Holds an opacity and two scales and moves them to new values, at once or animated. Both ways go
 * through the setters, which emit changed() when a value really differs, so the owner repaints
 * along the way.
 */
#include "ui/TavoLayer.h"

#include "ui/TavoMotion.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace tavo {

TavoLayer::TavoLayer(QObject* parent, qreal opacity) : QObject(parent), opacity_(opacity) {}

void TavoLayer::setOpacity(qreal value) {
    if (qFuzzyCompare(opacity_, value)) return;
    opacity_ = value;
    Q_EMIT changed();
}

void TavoLayer::setScaleX(qreal value) {
    if (qFuzzyCompare(scaleX_, value)) return;
    scaleX_ = value;
    Q_EMIT changed();
}

void TavoLayer::setScaleY(qreal value) {
    if (qFuzzyCompare(scaleY_, value)) return;
    scaleY_ = value;
    Q_EMIT changed();
}

bool TavoLayer::isAnimating() const { return running_ && running_->state() == QAbstractAnimation::Running; }

void TavoLayer::transition(qreal opacity, qreal scaleX, qreal scaleY, int durationMs) {
    if (running_) {
        // Stopping leaves the values where they are, and the next transition continues from there.
        running_->stop();
        delete running_;
    }
    lastDurationMs_ = durationMs;
    if (durationMs <= 0) {
        setOpacity(opacity);
        setScaleX(scaleX);
        setScaleY(scaleY);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    const auto animate = [&](const char* property, qreal end) {
        // No start value is set, so the animation begins at the property's current value. The name
        // must match a Q_PROPERTY.
        auto* animation = new QPropertyAnimation(this, property, group);
        animation->setDuration(durationMs);
        animation->setEasingCurve(TavoMotion::easeOut());
        animation->setEndValue(end);
    };
    animate("opacity", opacity);
    animate("scaleX", scaleX);
    animate("scaleY", scaleY);
    running_ = group;
    // The group deletes itself when done, which clears the QPointer.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tavo
