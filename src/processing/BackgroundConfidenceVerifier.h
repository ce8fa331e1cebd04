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

// The background second opinion on Parakeet dictations: when the user turned confidence
// verification on, the installed Whisper model transcribes the same recording again on the
// queue "tavo.confidence-verifier", and a dictation whose two transcripts share too few words
// becomes a stored confidence review. The dictation itself is never delayed or changed, and
// every failure of the second pass is silent.
class BackgroundConfidenceVerifier {
public:
    // Reviews are stored for scores below this.
    static constexpr double reviewThreshold = 0.82;

    explicit BackgroundConfidenceVerifier(SecondOpinionSource source);
    // Tells the second pass under way to stop and, unless stop() came first, awaits it.
    ~BackgroundConfidenceVerifier();
    BackgroundConfidenceVerifier(const BackgroundConfidenceVerifier&) = delete;
    BackgroundConfidenceVerifier& operator=(const BackgroundConfidenceVerifier&) = delete;

    // Called on the main thread after each dictation with non-empty text; returns at once.
    // Nothing runs unless verification is on, a Parakeet model is selected, the context (when
    // there is one) allows reviews and a Whisper model is installed.
    void verify(std::vector<float> samples, const QString& primaryText,
                const std::optional<AppContextSnapshot>& context);
    // For the end of the process: second passes not yet started never run, the one under way is
    // told to stop (a model being loaded is never used) and is not waited for: it ends soon, or
    // with the process. Later calls of verify() do nothing.
    void stop();

private:
    // What the second passes use; touched only on the queue, and shared with its task, which may
    // outlive the verifier once stopped.
    struct Passes {
        SecondOpinionSource source;
        std::unique_ptr<SecondOpinionEngine> engine; // kept between runs
        std::optional<QString> modelPath;            // the file it was loaded from
    };
    static void runSecondPass(Passes& passes, MainThreadReceiver& answers, const std::vector<float>& samples,
                              const QString& primaryText, const QString& modelPath, const QString& language,
                              const std::optional<QString>& contextLabel, const std::stop_token& stop);

    // Results come back to the main thread through this object; once it is gone they are dropped.
    QObject receiver_;
    std::shared_ptr<MainThreadReceiver> answers_ = std::make_shared<MainThreadReceiver>(&receiver_);
    std::shared_ptr<Passes> passes_;
    std::stop_source stop_;
    // Declared last so that it stops, and awaits a running pass, before the rest goes.
    SerialQueue queue_;
};

} // namespace tavo
