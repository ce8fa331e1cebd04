#pragma once

#include "dictation/ListeningOverlay.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tavo {

// The listening overlay made after start: building its window costs a start more than any other
// part of the dictation, and nothing shows it before the tray icon is up. It is made once the
// event loop's first turn (where a start shows the tray icon) is done, or at its first use if that
// comes sooner; until then it is hidden and keeps the caret locator for the overlay it will make.
class DeferredListeningOverlay final : public QObject, public ListeningOverlay {
public:
    using Maker = std::function<std::unique_ptr<ListeningOverlay>()>;
    explicit DeferredListeningOverlay(Maker make);
    ~DeferredListeningOverlay() override;

    bool isMade() const { return overlay_ != nullptr; }

    void show(const QString& message) override;
    void showListening(const std::optional<QString>& transcript) override;
    void showTranscribing(const std::optional<QString>& transcript) override;
    void showModelPreparation(const ModelPreparationStatus& status) override;
    void showWaveform(std::span<const float> samples, bool reset) override;
    void showSignalMeter(std::span<const float> samples, bool reset) override;
    void hide() override;
    bool isVisibleOnScreen() const override;
    void setCaretLocator(std::function<std::optional<QRect>()> locator) override;
    void refreshPlacement() override;

private:
    ListeningOverlay& made();

    Maker make_;
    std::function<std::optional<QRect>()> caretLocator_;
    std::unique_ptr<ListeningOverlay> overlay_;
};

} // namespace tavo
