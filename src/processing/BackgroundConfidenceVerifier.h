#pragma once

#include "core/AppContextSnapshot.h"
#include "core/SerialQueue.h"
#include "processing/SecondOpinionEngine.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

namespace Notification {
// The second opinion's model could be loaded, or could not (see SecondOpinionStatus).
inline const QString secondOpinionDidChange = QStringLiteral("TavoSecondOpinionDidChange");
} // namespace Notification

// Why the second opinion cannot run now, for the place where it is switched on. Main thread
// only; a change is posted as Notification::secondOpinionDidChange.
class SecondOpinionStatus {
public:
    const std::optional<QString>& problem() const { return problem_; }
    void setProblem(std::optional<QString> problem);

private:
    std::optional<QString> problem_;
};

// The background second opinion on Parakeet dictations: when the user turned confidence
// verification on, the installed Whisper model transcribes the same recording again on the
// queue "tavo.confidence-verifier", and a dictation whose two transcripts share too few words
// becomes a stored confidence review. The dictation itself is never delayed or changed. A model
// that cannot be loaded is logged once with its reason and shown through the status; it is not
// tried again until its file changes or another model is installed.
class BackgroundConfidenceVerifier {
public:
    // Reviews are stored for scores below this.
    static constexpr double reviewThreshold = 0.82;

    explicit BackgroundConfidenceVerifier(SecondOpinionSource source,
                                          std::shared_ptr<SecondOpinionStatus> status = nullptr);
    // Second passes not yet started are dropped; a running one is awaited.
    ~BackgroundConfidenceVerifier();
    BackgroundConfidenceVerifier(const BackgroundConfidenceVerifier&) = delete;
    BackgroundConfidenceVerifier& operator=(const BackgroundConfidenceVerifier&) = delete;

    // Called on the main thread after each dictation with non-empty text; returns at once.
    // Nothing runs unless verification is on, a Parakeet model is selected, the context (when
    // there is one) allows reviews and a Whisper model is installed.
    void verify(std::vector<float> samples, const QString& primaryText,
                const std::optional<AppContextSnapshot>& context);
    const std::shared_ptr<SecondOpinionStatus>& status() const { return status_; }

private:
    void runSecondPass(const std::vector<float>& samples, const QString& primaryText, const QString& modelPath,
                       const QString& language, const std::optional<QString>& contextLabel);

    void report(std::optional<QString> problem);

    SecondOpinionSource source_;
    std::shared_ptr<SecondOpinionStatus> status_;
    // Only touched on the queue: the engine kept between runs and the file it was loaded from.
    std::unique_ptr<SecondOpinionEngine> engine_;
    std::optional<QString> modelPath_;
    std::optional<QString> failedModel_; // the model file (path and identity) whose load failed
    // Results come back to the main thread through this object; once it is gone they are dropped.
    QObject receiver_;
    // Declared last so that it stops, and awaits a running pass, before the engine goes.
    SerialQueue queue_;
};

} // namespace tavo
