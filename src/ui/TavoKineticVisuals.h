#pragma once

#include <QWidget>

class QTimer;

namespace tavo {

enum class TavoCapabilityVisualKind { dictation, meeting, audioFile, voiceStudio };

// The 30 × 30 tile with a line glyph for one capability (the home page's cards).
class TavoCapabilityGlyphView : public QWidget {
    Q_OBJECT
public:
    explicit TavoCapabilityGlyphView(TavoCapabilityVisualKind kind, QWidget* parent = nullptr);
    TavoCapabilityVisualKind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavoCapabilityVisualKind kind_;
};

// Three audio-file cards spread like a hand of cards (the drop zone of file transcription).
class TavoAudioFileStackVisual : public QWidget {
    Q_OBJECT
public:
    explicit TavoAudioFileStackVisual(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {96, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 22 × 22 ring of fourteen pulsing dots that turns while work runs. Hidden and still until
// startAnimating(); still (but shown) under Reduce Motion.
class TavoActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit TavoActivityIndicatorView(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    qreal phase() const { return phase_; }
    // One timer tick: the ring turns by 0.09.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    qreal phase_ = 0;
};

} // namespace tavo
