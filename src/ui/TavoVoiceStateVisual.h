#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

class QTimer;

namespace tavo {

enum class TavoVoiceVisualState { unavailable, loading, ready, listening, transcribing };

// The illustration of the dictation engine's state: a halo, rings with a turning tick scale, a
// spiral of dots, a dark core with five bars and a pill naming the state. The busy states
// (loading, listening, transcribing) move with a 24 Hz phase while the view is shown and
// Reduce Motion is off. Decorative: assistive technologies skip it.
class TavoVoiceStateVisual : public QWidget {
    Q_OBJECT
public:
    explicit TavoVoiceStateVisual(QWidget* parent = nullptr);
    ~TavoVoiceStateVisual() override;

    void setVisualState(TavoVoiceVisualState state);
    TavoVoiceVisualState visualState() const { return state_; }

    bool isAnimating() const;
    qreal phase() const { return phase_; }
    // Advances the phase by one timer tick (what the timer does 24 times a second).
    void tick();

    // The five bar heights as fractions of the core's radius, for the state and phase.
    std::array<qreal, 5> barLevels() const;
    static QColor stateColor(TavoVoiceVisualState state);
    static QString pillText(TavoVoiceVisualState state);

    // Geometry in the view's upward coordinates (y = 0 at the bottom).
    struct Geometry {
        QPointF centre;
        qreal radius = 0;
        qreal coreRadius = 0;
        qreal barWidth = 0;
        qreal barGap = 0;
    };
    Geometry geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    TavoVoiceVisualState state_ = TavoVoiceVisualState::ready;
    QTimer* timer_ = nullptr;
    qreal phase_ = 0;
};

} // namespace tavo
