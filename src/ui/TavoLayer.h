#pragma once

#include <QObject>
#include <QPointer>
#include <QTransform>

class QAbstractAnimation;

namespace tavo {

// The animatable state of a drawn piece (a whole control for its press-down, a selection bar):
// opacity and a scale about its centre. The owner repaints on changed().
class TavoLayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY changed)
    Q_PROPERTY(qreal scaleX READ scaleX WRITE setScaleX NOTIFY changed)
    Q_PROPERTY(qreal scaleY READ scaleY WRITE setScaleY NOTIFY changed)
public:
    explicit TavoLayer(QObject* parent = nullptr, qreal opacity = 1);

    qreal opacity() const { return opacity_; }
    qreal scaleX() const { return scaleX_; }
    qreal scaleY() const { return scaleY_; }
    void setOpacity(qreal value);
    void setScaleX(qreal value);
    void setScaleY(qreal value);
    QTransform transform() const { return QTransform::fromScale(scaleX_, scaleY_); }

    // Moves to the given values, over `durationMs` with the kit's curve, or at once when 0.
    // A running transition is replaced. The duration is kept for checks.
    void transition(qreal opacity, qreal scaleX, qreal scaleY, int durationMs);
    int lastDurationMs() const { return lastDurationMs_; }
    bool isAnimating() const;

Q_SIGNALS:
    void changed();

private:
    qreal opacity_;
    qreal scaleX_ = 1;
    qreal scaleY_ = 1;
    int lastDurationMs_ = 0;
    QPointer<QAbstractAnimation> running_;
};

} // namespace tavo
