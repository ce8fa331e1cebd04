#include "processing/BackgroundConfidenceVerifier.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/TranscriptSimilarity.h"

#include <QDateTime>
#include <QFileInfo>

namespace tavo {
namespace {

std::optional<QString> labelOf(const std::optional<AppContextSnapshot>& context) {
    if (!context) return std::nullopt;
    if (context->applicationName && !context->applicationName->isEmpty()) return context->applicationName;
    if (context->bundleIdentifier && !context->bundleIdentifier->isEmpty()) return context->bundleIdentifier;
    return std::nullopt;
}

// A model file as it is now: a replaced or repaired file reads differently.
QString identityOf(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("%1|%2|%3").arg(path).arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

} // namespace

void SecondOpinionStatus::setProblem(std::optional<QString> problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    NotificationCenter::shared().post(Notification::secondOpinionDidChange);
}

BackgroundConfidenceVerifier::BackgroundConfidenceVerifier(SecondOpinionSource source,
                                                           std::shared_ptr<SecondOpinionStatus> status)
    : source_(std::move(source)), status_(status ? std::move(status) : std::make_shared<SecondOpinionStatus>()),
      queue_(QStringLiteral("tavo.confidence-verifier"), SerialQueue::Priority::utility) {}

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
        // An unchanged file that failed fails the same way: it was logged and shown once.
        const QString identity = identityOf(modelPath);
        if (failedModel_ == identity) return;
        engine_.reset();
        modelPath_.reset();
        QString reason;
        try {
            if (source_.load) engine_ = source_.load(modelPath, language);
        } catch (const std::exception& error) {
            engine_.reset();
            const auto* tavoError = dynamic_cast<const TavoError*>(&error);
            reason = tavoError ? tavoError->message() : QString::fromUtf8(error.what());
        }
        if (!engine_) {
            failedModel_ = identity;
            const QString problem = QStringLiteral("The second opinion is off: Tavo could not load %1 (%2).")
                                        .arg(QFileInfo(modelPath).fileName(),
                                             reason.isEmpty() ? QStringLiteral("no reason given") : reason);
            Log::error(QStringLiteral("Confidence"), problem);
            report(problem);
            return;
        }
        failedModel_.reset();
        modelPath_ = modelPath;
        report(std::nullopt);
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

void BackgroundConfidenceVerifier::report(std::optional<QString> problem) {
    postToMain(&receiver_, [status = status_, problem = std::move(problem)] { status->setProblem(problem); });
}

} // namespace tavo
