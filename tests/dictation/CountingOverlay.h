/*
 * Wraps a real overlay that it owns and hands each call on to it unchanged, tallying the waveform
 * audio on the way, so that a test can compare what was recorded with what was shown. The wrapped
 * overlay must not be null, as every call goes through it unchecked.
 */
#pragma once

#include "dictation/ListeningOverlay.h"

#include <memory>

namespace tavo::test {

// The application's own overlay, counting the microphone's blocks and samples on their way to it.
class CountingOverlay final : public ListeningOverlay {
public:
    explicit CountingOverlay(std::unique_ptr<ListeningOverlay> real) : real_(std::move(real)) {}
    void show(const QString& m) override { real_->show(m); }
    void showListening(const std::optional<QString>& t) override { real_->showListening(t); }
    void showTranscribing(const std::optional<QString>& t) override { real_->showTranscribing(t); }
    void showModelPreparation(const ModelPreparationStatus& s) override { real_->showModelPreparation(s); }
    void showWaveform(std::span<const float> samples, bool reset) override {
        // An empty span is passed on but is not a block: 800, 0 and 800 samples leave blocks at 2
        // and received at 1600.
        blocks += samples.empty() ? 0 : 1;
        received += samples.size();
        real_->showWaveform(samples, reset);
    }
    void showSignalMeter(std::span<const float> samples, bool reset) override {
        real_->showSignalMeter(samples, reset);
    }
    void hide() override { real_->hide(); }
    bool isVisibleOnScreen() const override { return real_->isVisibleOnScreen(); }
    void setCaretLocator(std::function<std::optional<QRect>()> locator) override {
        real_->setCaretLocator(std::move(locator));
    }
    void refreshPlacement() override { real_->refreshPlacement(); }

    int blocks = 0;
    std::size_t received = 0;

private:
    std::unique_ptr<ListeningOverlay> real_;
};

} // namespace tavo::test
