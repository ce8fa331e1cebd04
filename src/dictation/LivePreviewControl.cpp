// The words, halo or meter shown while a dictation records.
#include "dictation/DictationController.h"

#include "core/MainThread.h"
#include "core/Settings.h"

namespace tavo {

void DictationController::beginLivePreviewIfAvailable() {
    lastLiveTranscript_.reset();
    const ListeningDisplayMode mode = Settings::listeningDisplayMode();
    if (mode == ListeningDisplayMode::hidden) {
        parts_.recorder->setSamplesHandler(nullptr);
        return;
    }
    // Each preview gets its own id, which its callbacks carry along; a callback whose id is no
    // longer the current one does nothing.
    const QUuid id = QUuid::createUuid();
    livePreviewID_ = id;

    if (mode == ListeningDisplayMode::waveform || mode == ListeningDisplayMode::signalMeter) {
        const bool meter = mode == ListeningDisplayMode::signalMeter;
        // On the audio thread: only hand the block to the main thread.
        parts_.recorder->setSamplesHandler([this, id, meter](const std::vector<float>& block) {
            // The posted call holds its own copy of the block, and state and id are checked when
            // it runs, not when it was posted, since the recording may have ended in between.
            postToMain(this, [this, id, meter, block] {
                if (state_ != DictationState::recording || livePreviewID_ != id) return;
                if (meter)
                    overlay_->showSignalMeter(block, false);
                else
                    overlay_->showWaveform(block, false);
            });
        });
        return;
    }

    std::shared_ptr<LivePreview> preview = engine_ ? engine_->makeLivePreview() : nullptr;
    if (!preview) { // Whisper has no live words: the overlay shows its hint instead
        parts_.recorder->setSamplesHandler(nullptr);
        return;
    }
    livePreview_ = preview;
    // The handler shares ownership of the preview, so the preview lives at least as long as the
    // handler does.
    parts_.recorder->setSamplesHandler([preview](const std::vector<float>& block) { preview->append(block); });
    // The QPointer turns null once the controller is destroyed, so words arriving later are
    // dropped.
    preview->start([self = QPointer<DictationController>(this), id](const QString& text) {
        if (!self || self->state_ != DictationState::recording || self->livePreviewID_ != id) return;
        self->lastLiveTranscript_ = text;
        self->overlay_->showListening(text);
    });
}

std::shared_future<void> DictationController::stopLivePreview() {
    livePreviewID_ = QUuid::createUuid(); // blocks and words still on their way are ignored
    std::shared_ptr<LivePreview> preview = std::move(livePreview_);
    livePreview_.reset();
    auto stopped = std::make_shared<std::promise<void>>();
    std::shared_future<void> handle = stopped->get_future().share();
    if (!preview) {
        stopped->set_value();
        return handle;
    }
    preview->finishAudio();
    // stop() runs on the queue and the caller gets a future to wait on instead; without a preview
    // that future is ready at once.
    livePreviewStops_->async([preview, stopped] {
        preview->stop();
        stopped->set_value();
    });
    return handle;
}

} // namespace tavo
