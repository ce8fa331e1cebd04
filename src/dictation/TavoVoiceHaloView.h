#pragma once

#include "dictation/VoiceHaloModel.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace tavo {

class TavoDecorativeImageView;

// Two rings around a dark core that breathe with the voice, the maker's mark in the middle.
class TavoVoiceHaloView : public QWidget {
    Q_OBJECT
public:
    // `mark` may be null: three concentric circles stand in for it.
    explicit TavoVoiceHaloView(const QImage& mark, QWidget* parent = nullptr);

    // Sets the level the rings ease toward and keeps them moving at 30 frames a second.
    void feed(double targetLevel);
    // Stops the animation and returns to silence.
    void reset();
    void setReduceMotion(bool reduceMotion);

    const VoiceHaloModel& model() const { return model_; }
    bool isAnimating() const { return timer_.isActive(); }
    bool isReducingMotion() const { return reduceMotion_; }
    bool showsMark() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    VoiceHaloModel model_;
    QTimer timer_;
    TavoDecorativeImageView* markView_ = nullptr;
    bool reduceMotion_ = false;
};

} // namespace tavo
