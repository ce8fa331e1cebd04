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
    : passes_(std::make_shared<Passes>(Passes{std::move(source), nullptr, std::nullopt})),
      queue_(QStringLiteral("tavo.confidence-verifier"), SerialQueue::Priority::utility) {}

BackgroundConfidenceVerifier::~BackgroundConfidenceVerifier() {
    stop_.request_stop();
    answers_->close();
}

void BackgroundConfidenceVerifier::stop() {
    stop_.request_stop();
    // A model load cannot be broken off, and a large one takes seconds: quitting does not wait.
    queue_.letRunningTaskFinishAlone();
}

void BackgroundConfidenceVerifier::verify(std::vector<float> samples, const QString& primaryText,
                                          const std::optional<AppContextSnapshot>& context) {
    if (stop_.stop_requested()) return;
    if (!Settings::enableConfidenceVerification() || !isParakeet(Settings::transcriptionModel())) return;
    if (context && !context->privacyPolicy().allowsConfidenceReview) return;
    const SecondOpinionSource& source = passes_->source;
    const std::optional<QString> modelPath = source.activeModelPath ? source.activeModelPath() : std::nullopt;
    if (!modelPath) return;
    const QString language = Settings::language();
    // The queue is owned by this verifier and drops what has not started when it goes; the
    // task owns what it uses.
    queue_.async([passes = passes_, answers = answers_, samples = std::move(samples), primaryText,
                  modelPath = *modelPath, language, label = labelOf(context), stop = stop_.get_token()] {
        runSecondPass(*passes, *answers, samples, primaryText, modelPath, language, label, stop);
    });
}

void BackgroundConfidenceVerifier::runSecondPass(Passes& passes, MainThreadReceiver& answers,
                                                 const std::vector<float>& samples, const QString& primaryText,
                                                 const QString& modelPath, const QString& language,
                                                 const std::optional<QString>& contextLabel,
                                                 const std::stop_token& stop) {
    if (stop.stop_requested()) return;
    // A kept engine keeps the language it was loaded with; only another model file replaces it.
    if (!passes.engine || passes.modelPath != modelPath) {
        passes.engine.reset();
        passes.modelPath.reset();
        try {
            if (passes.source.load) passes.engine = passes.source.load(modelPath, language, stop);
        } catch (const TavoError&) {
            passes.engine.reset();
        }
        if (!passes.engine) return; // the next dictation tries again
        passes.modelPath = modelPath;
    }
    // A load takes seconds and cannot be interrupted: a stop that came meanwhile is seen here.
    if (stop.stop_requested()) return;
    const QString alternateText = passes.engine->transcribe(samples, stop);
    if (alternateText.isEmpty() || stop.stop_requested()) return;
    const double similarity = TranscriptSimilarity::score(primaryText, alternateText);
    answers.post([primaryText, alternateText, contextLabel, similarity] {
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
