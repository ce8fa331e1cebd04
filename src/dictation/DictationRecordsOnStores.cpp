/*
 * Turns the results of dictations and transcriptions into history records, usage entries and
 * second-opinion requests, handing each to the store or verifier given at construction.
 */
#include "dictation/DictationRecordsOnStores.h"

#include "dictation/WhisperSecondOpinion.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"

namespace tavo {

// verifier may be null; verify and stopBackgroundWork then do nothing.
DictationRecordsOnStores::DictationRecordsOnStores(TranscriptionHistoryStore& history, FootprintsStore& footprints,
                                                   std::unique_ptr<BackgroundConfidenceVerifier> verifier)
    : history_(history), footprints_(footprints), verifier_(std::move(verifier)) {}

// Defined where BackgroundConfidenceVerifier is a complete type, which destroying the unique_ptr
// requires.
DictationRecordsOnStores::~DictationRecordsOnStores() = default;

std::unique_ptr<DictationRecordsOnStores>
DictationRecordsOnStores::shared(std::shared_ptr<SecondOpinionStatus> secondOpinion) {
    // Each call builds a new object with its own verifier.
    return std::make_unique<DictationRecordsOnStores>(
        TranscriptionHistoryStore::shared(), FootprintsStore::shared(),
        std::make_unique<BackgroundConfidenceVerifier>(whisperSecondOpinion(), std::move(secondOpinion)));
}

void DictationRecordsOnStores::addToHistory(const QString& text, double duration, const QString& modelName,
                                            const std::optional<QString>& context) {
    // Neither privacy nor the history setting is checked here, so callers must decide first, as
    // meetingTracksDone does for meetings.
    TranscriptionRecord record;
    record.text = text;
    record.duration = duration;
    record.modelName = modelName;
    record.source = TranscriptionSource::dictation;
    record.context = context;
    record.processedLocally = true;
    history_.add(record);
}

void DictationRecordsOnStores::addTranscriptionToHistory(TranscriptionSource source, const QString& text,
                                                         double duration, const QString& modelName,
                                                         const QString& context) {
    TranscriptionRecord record;
    record.text = text;
    record.duration = duration;
    record.modelName = modelName;
    record.source = source;
    // Always a set value, even for an empty title, whereas addToHistory can store nullopt.
    record.context = context;
    record.processedLocally = true;
    history_.add(record);
}

void DictationRecordsOnStores::verify(std::shared_ptr<const std::vector<float>> samples, const QString& text,
                                      const AppContextSnapshot& context) {
    // samples must not be null when there is a verifier, because it is dereferenced here.
    if (verifier_) verifier_->verify(*samples, text, context);
}

void DictationRecordsOnStores::recordUsage(const QString& text, double duration, bool isPrivate, const QDateTime& now) {
    // isPrivate is passed on rather than acted on, so private insertions reach the store as well.
    footprints_.record(text, duration, isPrivate, now);
}

void DictationRecordsOnStores::stopBackgroundWork() {
    if (verifier_) verifier_->stop();
}

} // namespace tavo
