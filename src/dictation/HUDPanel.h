#pragma once

#include "core/ModelPreparationStatus.h"
#include "dictation/ListeningOverlay.h"
#include "dictation/OverlayArtwork.h"
#include "platform/OverlayWindowSystem.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class QLabel;
class QProgressBar;
class QWidget;

namespace tavo {

class HUDWindow;
class HeadTruncatingLabel;
class TavoDecorativeImageView;
class TavoSignalMeterView;
class TavoVoiceHaloView;

// The floating listening overlay: messages, the model's status, the live transcript, the voice
// halo and the signal meter. It floats above every window on every desktop and never takes the
// keyboard focus, the mouse or a place in the taskbar. Main thread only.
class HUDPanel : public QObject, public ListeningOverlay {
    Q_OBJECT
public:
    enum class Presentation { message, transcript, waveform, signalMeter };
    // The caret of the focused field in desktop coordinates, or nothing when it is unknown.
    using CaretLocator = std::function<std::optional<QRect>()>;

    explicit HUDPanel(const OverlayArtwork& artwork = OverlayArtwork::fromBundle(), QObject* parent = nullptr);
    ~HUDPanel() override;

    // Where "near target window" places the panel; without a locator it falls back to the bottom.
    void setCaretLocator(CaretLocator locator) override;
    // Asked whenever the halo or the meter appears; when true their rings and bars keep fixed
    // sizes and only colour strength follows the voice. By default the desktop's own setting.
    void setReducedMotionPreference(std::function<bool()> preference);
    // The desktop's window system, asked for the panel's place on every desktop, whether it
    // blends translucent windows and the desktop's motion setting; set before the panel first
    // shows. Without one the panel asks nothing: windows blend and animations stay on.
    void setWindowSystem(std::shared_ptr<OverlayWindowSystem> windowSystem);

    void show(const QString& message) override;
    void showListening(const std::optional<QString>& transcript) override;
    void showTranscribing(const std::optional<QString>& transcript) override;
    void showModelPreparation(const ModelPreparationStatus& status) override;
    void showWaveform(std::span<const float> samples, bool reset) override;
    void showSignalMeter(std::span<const float> samples, bool reset) override;
    void hide() override;

    // Visible, and on some screen's usable area.
    bool isVisibleOnScreen() const override;
    void refreshPlacement() override;
    std::optional<Presentation> presentation() const { return presentation_; }
    // The panel (the card, without its shadow room) in desktop coordinates.
    QRect frame() const;
    bool hasLogo() const { return hasLogo_; }
    QWidget* window() const;
    const TavoVoiceHaloView& voiceHalo() const { return *voiceHaloView_; }
    const TavoSignalMeterView& signalMeter() const { return *signalMeterView_; }

private:
    void present(Presentation presentation);
    void showText(const QString& status, const QColor& statusColor, const std::optional<QString>& transcript,
                  bool listening);
    void moveTo(QSize size);
    QRect placement(QSize size) const;

    std::unique_ptr<HUDWindow> window_;
    TavoDecorativeImageView* logoView_ = nullptr;
    QWidget* textStack_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    HeadTruncatingLabel* transcriptLabel_ = nullptr;
    QProgressBar* modelProgress_ = nullptr;
    TavoVoiceHaloView* voiceHaloView_ = nullptr;
    TavoSignalMeterView* signalMeterView_ = nullptr;
    bool hasLogo_ = false;
    std::optional<Presentation> presentation_;
    CaretLocator caretLocator_;
    std::function<bool()> reducedMotion_;
    std::shared_ptr<OverlayWindowSystem> windowSystem_;
};

} // namespace tavo
