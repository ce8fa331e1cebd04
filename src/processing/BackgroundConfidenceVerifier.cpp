#include "processing/BackgroundConfidenceVerifier.h"

#include "core/MainThread.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/TranscriptSimilarity.h"

namespace tavo {
namespace {

std::optional<QString> labelOf(const std::optional<AppContextSnapshot>& context) {
    if (!context) return std::nullopt;
    if (context->applicationName && !context->applicationName->isEmpty()) return context->applicationName;
    if (context->bundleIdentifier && !context->bundleIdentifier->isEmpty()) return context->bundleIdentifier;
    return std::nullopt;
}

} // namespace

BackgroundConfidenceVerifier::BackgroundConfidenceVerifier(SecondOpinionSource source)
    : source_(std::move(source)), queue_(QStringLiteral("tavo.confidence-verifier"), SerialQueue::Priority::utility) {}

BackgroundConfidenceVerifier::~BackgroundConfidenceVerifier() = default;

void BackgroundConfidenceVerifier::verify(std::vector<float> samples, const QString& primaryText,
                                          const std::optional<AppContextSnapshot>& context) {
    if (!Settings::enableConfidenceVerification() || !isParakeet(Settings::transcriptionModel())) return;
    if (context && !context->privacyPolicy().allowsConfidenceReview) return;
    const std::optional<QString> modelPath = source_.activeModelPath ? source_.activeModelPath() : std::nullopt;
    if (!modelPath) return;
    const QString language = Settings::language();
    // The queue is owned by this verifier and drops what has not started when it goes, so
    // queued work never outlives it.
    queue_.async([this, samples = std::move(samples), primaryText, modelPath = *modelPath, language,
                  label = labelOf(context)] { runSecondPass(samples, primaryText, modelPath, language, label); });
}

void BackgroundConfidenceVerifier::runSecondPass(const std::vector<float>& samples, const QString& primaryText,
                                                 const QString& modelPath, const QString& language,
                                                 const std::optional<QString>& contextLabel) {
    // A kept engine keeps the language it was loaded with; only another model file replaces it.
    if (!engine_ || modelPath_ != modelPath) {
        engine_.reset();
        modelPath_.reset();
        try {
            if (source_.load) engine_ = source_.load(modelPath, language);
        } catch (const TavoError&) {
            engine_.reset();
        }
        if (!engine_) return; // the next dictation tries again
        modelPath_ = modelPath;
    }
    const QString alternateText = engine_->transcribe(samples);
    if (alternateText.isEmpty()) return;
    const double similarity = TranscriptSimilarity::score(primaryText, alternateText);
    postToMain(&receiver_, [primaryText, alternateText, contextLabel, similarity] {
        if (similarity >= reviewThreshold || primaryText.isEmpty() || alternateText.isEmpty()) return;
        ConfidenceReview review;
        review.primaryText = primaryText;
        review.alternateText = alternateText;
        review.context = contextLabel;
        review.similarity = similarity;
        ConfidenceReviewStore::shared().insert(review);
    });
}

} // namespace tavo
