// The end of a job: cleaning the text, its traces, and delivery to the target application.
#include "dictation/DictationController.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "dictation/VoiceContinuation.h"
#include "processing/TranscriptPostProcessor.h"

namespace tavo {
namespace {

const QString copiedReturnMessage = QStringLiteral("Copied — return to the original app to paste");

std::optional<QString> historyContext(const AppContextSnapshot& context) {
    if (context.applicationName && !context.applicationName->isEmpty()) return context.applicationName;
    if (context.bundleIdentifier && !context.bundleIdentifier->isEmpty()) return context.bundleIdentifier;
    return std::nullopt;
}

} // namespace

void DictationController::complete(int sequence, const QString& rawText) {
    if (!currentJob_ || currentJob_->sequence != sequence) return;
    auto job = std::make_shared<DictationJob>(std::move(*currentJob_));
    currentJob_.reset();
    // Privacy decides what may be kept, so the target's field must be known first; it almost
    // always is long before the engine has finished.
    job->target->whenSettled([self = QPointer<DictationController>(this), job, rawText] {
        if (self) self->completeSettled(*job, rawText);
    });
}

void DictationController::completeSettled(const DictationJob& job, const QString& rawText) {
    const AppContextSnapshot& context = job.target->snapshot();
    const QString text = TranscriptPostProcessor::process(rawText, context);
    if (text.isEmpty()) {
        processingJob_ = false;
        if (state_ != DictationState::recording && pendingJobs_.empty()) {
            setState(DictationState::idle);
            showTransientMessage(QStringLiteral("No speech detected"));
        } else {
            processNextJobIfNeeded();
        }
        return;
    }
    parts_.records->verify(job.samples, text, context);

    std::optional<VoiceContinuation::Previous> previous;
    if (lastInsertion_)
        previous = VoiceContinuation::Previous{lastInsertion_->processIdentifier, lastInsertion_->text,
                                               lastInsertion_->jobFinishedAt};
    const QString finalText = VoiceContinuation::apply(text, context.processIdentifier, job.finishedAt, previous);
    deliver(job, text, finalText);
}

// After the paste, so the target gets the text without waiting for the history; a text left on
// the clipboard is still kept.
void DictationController::recordInHistory(const DictationJob& job, const QString& text) {
    const AppContextSnapshot& context = job.target->snapshot();
    if (context.privacyPolicy().allowsHistory && Settings::saveTranscriptionHistory()) {
        parts_.records->addToHistory(text, job.duration, displayName(Settings::transcriptionModel()),
                                     historyContext(context));
    }
}

// The job stays the processing one until its text has been handed over, so the next job's
// continuation rule sees this one's insertion.
void DictationController::deliver(const DictationJob& job, const QString& text, const QString& finalText) {
    const AppContextSnapshot& context = job.target->snapshot();
    if (!targetIsInFront(context)) {
        parts_.desktop->leaveOnClipboard(finalText, context.privacyPolicy() == PrivateSessionPolicy::nothing());
        recordInHistory(job, text);
        endOnClipboard(copiedReturnMessage);
        return;
    }
    parts_.desktop->insert(
        finalText, context,
        [self = QPointer<DictationController>(this), job, text, finalText](DictationDesktop::InsertionResult result) {
            if (!self) return;
            self->recordInHistory(job, text);
            switch (result) {
            case DictationDesktop::InsertionResult::inserted: self->endWithSuccess(job, finalText); break;
            case DictationDesktop::InsertionResult::copiedNeedsAccessibility:
                self->endOnClipboard(QStringLiteral("Copied — enable Accessibility to paste"));
                break;
            case DictationDesktop::InsertionResult::copiedPasteFailed: self->endOnClipboard(copiedReturnMessage); break;
            }
        });
}

// The same window as at the start. A process id alone is not enough on X11: one process often
// has many windows (a browser, a terminal server), so a start that did not know its window
// pastes nowhere: the text waits on the clipboard.
bool DictationController::targetIsInFront(const AppContextSnapshot& context) {
    if (context.windowID == 0) return false;
    return parts_.desktop->captureWindow().windowID == context.windowID;
}

void DictationController::endOnClipboard(const QString& message) {
    processingJob_ = false;
    Log::info(QStringLiteral("Dictation"), QStringLiteral("Left on the clipboard: ") + message);
    if (state_ != DictationState::recording) showTransientMessage(message);
    if (state_ != DictationState::recording && pendingJobs_.empty()) {
        setState(DictationState::idle);
        return;
    }
    processNextJobIfNeeded();
}

void DictationController::endWithSuccess(const DictationJob& job, const QString& finalText) {
    processingJob_ = false;
    const AppContextSnapshot& context = job.target->snapshot();
    Log::info(QStringLiteral("Dictation"),
              QStringLiteral("Pasted into ") + historyContext(context).value_or(QStringLiteral("the focused window")));
    lastInsertion_ = LastInsertion{
        context.processIdentifier, context.windowID, finalText, job.finishedAt, job.samples, job.duration, context};
    lastInsertionIsPresent_ = true;
    if (onLastDictationActionsChange) onLastDictationActionsChange(true, true);
    parts_.records->recordUsage(finalText, job.duration, !context.privacyPolicy().allowsFootprints,
                                parts_.clock->now());
    if (onSuccessfulInsertion) onSuccessfulInsertion(finalText, context);
    // While a meeting is captured the system audio is recorded as the other participants:
    // a sound of ours would land in their track.
    const bool meetingCaptured = activeCaptures_[static_cast<int>(CaptureSource::meeting)] > 0;
    if (state_ != DictationState::recording && !meetingCaptured) parts_.sounds->playSuccess();
    processNextJobIfNeeded();
}

} // namespace tavo
