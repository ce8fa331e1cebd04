#pragma once

#include "dictation/SignalMeterModel.h"

#include <QTimer>
#include <QWidget>

#include <span>

namespace tavo {

// Seven bars on a baseline, the newest block on the right.
class TavoSignalMeterView : public QWidget {
    Q_OBJECT
public:
    explicit TavoSignalMeterView(QWidget* parent = nullptr);

    // Takes one recorded block and keeps the bars moving at 30 frames a second.
    void feed(std::span<const float> samples);
    // Stops the animation and returns to silence.
    void reset();
    void setReduceMotion(bool reduceMotion);

    const SignalMeterModel& model() const { return model_; }
    bool isAnimating() const { return timer_.isActive(); }
    bool isReducingMotion() const { return reduceMotion_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    SignalMeterModel model_;
    QTimer timer_;
    bool reduceMotion_ = false;
};

} // namespace tavo
