#pragma once

#include "core/SerialQueue.h"
#include "core/TavoError.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfile.h"
#include "voice/VoiceSynthesisRuntime.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

struct VoiceSynthesisProgress {
    int completedSections = 0;
    int totalSections = 0;
    int generatedTokens = 0; // in the section the report is about

    friend bool operator==(const VoiceSynthesisProgress&, const VoiceSynthesisProgress&) = default;
};

// The handle of one generation: cancelling it stops the generation between events and
// deletes the partial file.
class VoiceSynthesisJob {
public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};

// Reads a text aloud in the saved voice into a WAV file in the profile's "Generated" folder.
// It checks its gates in order, loads the model once, prepares the voice conditioning once
// per recording (keyed by the profile's createdAt), generates sentence sections of at most
// 1,200 characters, joins them seamlessly straight into the file, and reports progress on
// the main thread, waiting for each report. All of its work and state live on its own
// serial queue, so generations and unload never overlap; nothing blocks the main thread.
class LocalVoiceSynthesisEngine {
public:
    using ProgressHandler = std::function<void(const VoiceSynthesisProgress&)>;
    // On the main thread: the finished file, or the error.
    using Completion = std::function<void(std::optional<QString> file, std::optional<TavoError> error)>;

    static constexpr int maximumSectionCharacters = 1200;
    static constexpr int maximumTextCharacters = 20000;

    // `manifest`: the model files that must be present (checks serve a smaller model).
    explicit LocalVoiceSynthesisEngine(std::shared_ptr<VoiceSynthesisRuntime> runtime,
                                       std::vector<VoiceModelFile> manifest = VoiceModelStore::files());
    // Cancels what runs and waits for it; no completion is delivered afterwards.
    ~LocalVoiceSynthesisEngine();
    LocalVoiceSynthesisEngine(const LocalVoiceSynthesisEngine&) = delete;
    LocalVoiceSynthesisEngine& operator=(const LocalVoiceSynthesisEngine&) = delete;

    std::shared_ptr<VoiceSynthesisJob> synthesize(const QString& text, const TavoVoiceProfile& profile,
                                                  ProgressHandler progress, Completion completion);
    // Drops the model and the conditioning; `done` runs on the main thread afterwards.
    void unload(std::function<void()> done = {});

    // Sentence sections of at most `maximumCharacters` user-perceived characters.
    static std::vector<QString> chunk(const QString& text, int maximumCharacters);
    static const QString& cancellationMessage();

private:
    QString run(const QString& text, const TavoVoiceProfile& profile, const VoiceSynthesisJob& job,
                const ProgressHandler& progress);
    VoiceModel& loadModelIfNeeded();
    const VoiceConditioning& prepareConditioningIfNeeded(VoiceModel& model, const TavoVoiceProfile& profile);
    void report(const ProgressHandler& progress, const VoiceSynthesisProgress& value, const VoiceSynthesisJob& job);

    std::shared_ptr<VoiceSynthesisRuntime> runtime_;
    std::vector<VoiceModelFile> manifest_;
    // Touched only on queue_.
    std::unique_ptr<VoiceModel> model_;
    std::shared_ptr<const VoiceConditioning> conditioning_;
    std::optional<QDateTime> conditionedProfileDate_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    SerialQueue queue_{QStringLiteral("tavo.voice-synthesis")}; // last: stopped before the rest goes
};

} // namespace tavo
