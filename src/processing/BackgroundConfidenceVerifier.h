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
    // Second passes not yet started are dropped; a running one is awaited.
    ~BackgroundConfidenceVerifier();
    BackgroundConfidenceVerifier(const BackgroundConfidenceVerifier&) = delete;
    BackgroundConfidenceVerifier& operator=(const BackgroundConfidenceVerifier&) = delete;

    // Called on the main thread after each dictation with non-empty text; returns at once.
    // Nothing runs unless verification is on, a Parakeet model is selected, the context (when
    // there is one) allows reviews and a Whisper model is installed.
    void verify(std::vector<float> samples, const QString& primaryText,
                const std::optional<AppContextSnapshot>& context);

private:
    void runSecondPass(const std::vector<float>& samples, const QString& primaryText, const QString& modelPath,
                       const QString& language, const std::optional<QString>& contextLabel);

    SecondOpinionSource source_;
    // Only touched on the queue: the engine kept between runs and the file it was loaded from.
    std::unique_ptr<SecondOpinionEngine> engine_;
    std::optional<QString> modelPath_;
    // Results come back to the main thread through this object; once it is gone they are dropped.
    QObject receiver_;
    // Declared last so that it stops, and awaits a running pass, before the engine goes.
    SerialQueue queue_;
};

} // namespace tavo
