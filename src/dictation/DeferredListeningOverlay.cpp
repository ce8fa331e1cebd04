/*
 * Stands in for a listening overlay until one is needed. Calls that put something on screen go
 * through made(), which builds the overlay on first use; hiding, placement and visibility queries
 * act only on one that exists, so they never cause it to be built.
 */
#include "dictation/DeferredListeningOverlay.h"

#include <QTimer>

namespace tavo {

// Both timers have this object as context, so destroying it cancels them. If a show call came
// first, the late made() changes nothing.
DeferredListeningOverlay::DeferredListeningOverlay(Maker make) : make_(std::move(make)) {
    // Twice round the event loop: the start's own first turn (the tray icon among it) goes first.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { made(); }); });
}

DeferredListeningOverlay::~DeferredListeningOverlay() = default;

ListeningOverlay& DeferredListeningOverlay::made() {
    if (!overlay_) {
        // The maker must return an overlay: the result is dereferenced unchecked.
        overlay_ = make_();
        if (caretLocator_) overlay_->setCaretLocator(std::move(caretLocator_));
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        caretLocator_ = nullptr;
    }
    return *overlay_;
}

void DeferredListeningOverlay::show(const QString& message) { made().show(message); }

void DeferredListeningOverlay::showListening(const std::optional<QString>& transcript) {
    made().showListening(transcript);
}

void DeferredListeningOverlay::showTranscribing(const std::optional<QString>& transcript) {
    made().showTranscribing(transcript);
}

void DeferredListeningOverlay::showModelPreparation(const ModelPreparationStatus& status) {
    made().showModelPreparation(status);
}

void DeferredListeningOverlay::showWaveform(std::span<const float> samples, bool reset) {
    made().showWaveform(samples, reset);
}

void DeferredListeningOverlay::showSignalMeter(std::span<const float> samples, bool reset) {
    made().showSignalMeter(samples, reset);
}

void DeferredListeningOverlay::hide() {
    if (overlay_) overlay_->hide();
}

bool DeferredListeningOverlay::isVisibleOnScreen() const { return overlay_ && overlay_->isVisibleOnScreen(); }

// Before the overlay exists, a later locator replaces the earlier one.
void DeferredListeningOverlay::setCaretLocator(std::function<std::optional<QRect>()> locator) {
    if (overlay_)
        overlay_->setCaretLocator(std::move(locator));
    else
        caretLocator_ = std::move(locator);
}

void DeferredListeningOverlay::refreshPlacement() {
    if (overlay_) overlay_->refreshPlacement();
}

} // namespace tavo
