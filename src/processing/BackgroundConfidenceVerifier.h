#pragma once

#include "core/AppContextSnapshot.h"
#include "core/MainThreadReceiver.h"
#include "core/SerialQueue.h"
#include "processing/SecondOpinionEngine.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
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
    // Tells the second pass under way to stop and, unless stop() came first, awaits it.
    ~BackgroundConfidenceVerifier();
    BackgroundConfidenceVerifier(const BackgroundConfidenceVerifier&) = delete;
    BackgroundConfidenceVerifier& operator=(const BackgroundConfidenceVerifier&) = delete;

    // Called on the main thread after each dictation with non-empty text; returns at once.
    // Nothing runs unless verification is on, a Parakeet model is selected, the context (when
    // there is one) allows reviews and a Whisper model is installed.
    void verify(std::vector<float> samples, const QString& primaryText,
                const std::optional<AppContextSnapshot>& context);
    const std::shared_ptr<SecondOpinionStatus>& status() const { return status_; }
    // For the end of the process: second passes not yet started never run, the one under way is
    // told to stop (a model being loaded is never used) and is not waited for: it ends soon, or
    // with the process. Later calls of verify() do nothing.
    void stop();

private:
    // What the second passes use; touched only on the queue, and shared with its task, which may
    // outlive the verifier once stopped.
    struct Passes {
        SecondOpinionSource source;
        std::shared_ptr<SecondOpinionStatus> status; // read and written on the main thread only
        std::unique_ptr<SecondOpinionEngine> engine; // kept between runs
        std::optional<QString> modelPath;            // the file it was loaded from
        std::optional<QString> failedModel;          // the model file (path and identity) whose load failed
    };
    static void runSecondPass(Passes& passes, MainThreadReceiver& answers, const std::vector<float>& samples,
                              const QString& primaryText, const QString& modelPath, const QString& language,
                              const std::optional<QString>& contextLabel, const std::stop_token& stop);
    static void report(const Passes& passes, MainThreadReceiver& answers, std::optional<QString> problem);

    std::shared_ptr<SecondOpinionStatus> status_;
    // Results come back to the main thread through this object; once it is gone they are dropped.
    QObject receiver_;
    std::shared_ptr<MainThreadReceiver> answers_ = std::make_shared<MainThreadReceiver>(&receiver_);
    std::shared_ptr<Passes> passes_;
    std::stop_source stop_;
    // Declared last so that it stops, and awaits a running pass, before the rest goes.
    SerialQueue queue_;
};

} // namespace tavo
