#pragma once

#include "dictation/DictationRecords.h"

#include <memory>

namespace tavo {

class BackgroundConfidenceVerifier;
class SecondOpinionStatus;
class FootprintsStore;
class TranscriptionHistoryStore;

// A dictation's traces in the user's stores: the history, the usage statistics and the
// background second opinion.
class DictationRecordsOnStores final : public DictationRecords {
public:
    DictationRecordsOnStores(TranscriptionHistoryStore& history, FootprintsStore& footprints,
                             std::unique_ptr<BackgroundConfidenceVerifier> verifier);
    ~DictationRecordsOnStores() override;
    // The shared stores, with a second opinion from the installed Whisper model that tells
    // `secondOpinion` when it cannot run.
    static std::unique_ptr<DictationRecordsOnStores>
    shared(std::shared_ptr<SecondOpinionStatus> secondOpinion = nullptr);

    void addToHistory(const QString& text, double duration, const QString& modelName,
                      const std::optional<QString>& context) override;
    void addTranscriptionToHistory(TranscriptionSource source, const QString& text, double duration,
                                   const QString& modelName, const QString& context) override;
    void verify(std::shared_ptr<const std::vector<float>> samples, const QString& text,
                const AppContextSnapshot& context) override;
    void recordUsage(const QString& text, double duration, bool isPrivate, const QDateTime& now) override;
    void stopBackgroundWork() override;

private:
    TranscriptionHistoryStore& history_;
    FootprintsStore& footprints_;
    std::unique_ptr<BackgroundConfidenceVerifier> verifier_;
};

} // namespace tavo
