// Taking the last dictation back, or transcribing its audio again.
#include "dictation/DictationController.h"

namespace tavo {
namespace {

const QString unverifiedMessage =
    QStringLiteral("Tavo left the text unchanged because it could not verify the exact insertion");

} // namespace

// Works only while idle and while the inserted text is believed to be in its field. The answer
// comes through a callback, by which time the controller may be gone or a newer dictation may have
// landed, so the callback checks for both. The insertion record with its audio is kept, so a retry
// is still possible after an undo.
void DictationController::undoLastDictation() {
    if (state_ != DictationState::idle || !lastInsertionIsPresent_ || !lastInsertion_) {
        showTransientMessage(QStringLiteral("The last Tavo insertion is no longer available"));
        return;
    }
    // A copy, because lastInsertion_ can be replaced before the answer arrives; the callback
    // compares the two.
    const LastInsertion insertion = *lastInsertion_;
    parts_.desktop->undoExact(insertion.text, insertion.processIdentifier, insertion.windowID,
                              [self = QPointer<DictationController>(this), insertion](bool removed) {
                                  if (!self) return;
                                  if (!removed) {
                                      self->reportUnlessRecording(unverifiedMessage);
                                      return;
                                  }
                                  // Another dictation may have landed while the field was read.
                                  if (self->lastInsertion_ && self->lastInsertion_->text == insertion.text &&
                                      self->lastInsertion_->jobFinishedAt == insertion.jobFinishedAt)
                                      self->lastInsertionIsPresent_ = false;
                                  if (self->onLastDictationActionsChange)
                                      self->onLastDictationActionsChange(false, self->lastInsertion_.has_value());
                                  self->reportUnlessRecording(QStringLiteral("Last Tavo dictation removed"));
                              });
}

// Text that was already taken back goes straight to queueRetry(). Text still in place has to be
// removed first, or the new transcription would be added to the old one.
void DictationController::retryLastDictation() {
    // Captures the bare `this`, so the callback below calls it only after `self` has shown that
    // the controller still exists. It is asked a second time there because a job may have started
    // in the meantime.
    const auto available = [this] {
        return state_ == DictationState::idle && !processingJob_ && pendingJobs_.empty() && lastInsertion_;
    };
    const QString unavailable = QStringLiteral("No recent dictation is available to retry");
    if (!available()) {
        showTransientMessage(unavailable);
        return;
    }
    if (!lastInsertionIsPresent_) {
        queueRetry();
        return;
    }
    const LastInsertion insertion = *lastInsertion_;
    parts_.desktop->undoExact(
        insertion.text, insertion.processIdentifier, insertion.windowID,
        [self = QPointer<DictationController>(this), insertion, available, unavailable](bool removed) {
            if (!self) return;
            if (!removed) {
                self->reportUnlessRecording(unverifiedMessage);
                return;
            }
            const bool same = self->lastInsertion_ && self->lastInsertion_->text == insertion.text &&
                              self->lastInsertion_->jobFinishedAt == insertion.jobFinishedAt;
            // Recorded before the second availability check, so that a retry refused below takes
            // the direct path next time instead of removing the text twice.
            if (same) self->lastInsertionIsPresent_ = false;
            // The text is gone but the audio stays: a retry once the controller is free again uses it.
            if (!same || !available()) {
                self->reportUnlessRecording(unavailable);
                return;
            }
            self->queueRetry();
        });
}

// Needs a value in lastInsertion_, which both callers have checked. The record is used up here:
// neither undo nor another retry is available until a new insertion is recorded.
void DictationController::queueRetry() {
    const LastInsertion insertion = std::move(*lastInsertion_);
    // Moving the value out leaves the optional engaged, so it must be emptied for the checks above
    // to see it gone.
    lastInsertion_.reset();
    lastInsertionIsPresent_ = false;
    DictationJob job;
    job.sequence = ++nextSequence_;
    job.samples = insertion.samples;
    job.duration = insertion.duration;
    job.target = DictationTarget::settled(insertion.context);
    job.finishedAt = parts_.clock->now();
    // A retry has no live preview to clean up, so the job gets a future that is already fulfilled
    // and waiting on it returns at once.
    std::promise<void> noPreview;
    noPreview.set_value();
    job.livePreviewCleanup = noPreview.get_future().share();
    pendingJobs_.push_back(std::move(job));
    if (onLastDictationActionsChange) onLastDictationActionsChange(false, false);
    setState(DictationState::transcribing);
    showTranscribingPresentation(std::nullopt);
    processNextJobIfNeeded();
}

} // namespace tavo
