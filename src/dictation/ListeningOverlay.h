#pragma once

#include "core/ModelPreparationStatus.h"

#include <QRect>
#include <QString>

#include <functional>

#include <optional>
#include <span>

namespace tavo {

// What the dictation controller shows while it works: the floating overlay (HUDPanel), or a
// recording stand-in in tests. Main thread only.
class ListeningOverlay {
public:
    virtual ~ListeningOverlay() = default;

    virtual void show(const QString& message) = 0;
    virtual void showListening(const std::optional<QString>& transcript) = 0;
    virtual void showTranscribing(const std::optional<QString>& transcript) = 0;
    virtual void showModelPreparation(const ModelPreparationStatus& status) = 0;
    virtual void showWaveform(std::span<const float> samples, bool reset) = 0;
    virtual void showSignalMeter(std::span<const float> samples, bool reset) = 0;
    // Clears the presentation, resets the halo and the meter, and takes the overlay away.
    virtual void hide() = 0;
    virtual bool isVisibleOnScreen() const = 0;
    // Where the target's caret is, for an overlay that follows it (nothing while unknown).
    virtual void setCaretLocator(std::function<std::optional<QRect>()> locator) = 0;
    // The caret became known: an overlay that follows it moves there.
    virtual void refreshPlacement() = 0;
};

} // namespace tavo
