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
    : status_(status ? std::move(status) : std::make_shared<SecondOpinionStatus>()),
      passes_(std::make_shared<Passes>(Passes{std::move(source), status_, nullptr, std::nullopt, std::nullopt})),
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
        // An unchanged file that failed fails the same way: it was logged and shown once.
        const QString identity = identityOf(modelPath);
        if (passes.failedModel == identity) return;
        passes.engine.reset();
        passes.modelPath.reset();
        QString reason;
        try {
            if (passes.source.load) passes.engine = passes.source.load(modelPath, language, stop);
        } catch (const std::exception& error) {
            passes.engine.reset();
            const auto* tavoError = dynamic_cast<const TavoError*>(&error);
            reason = tavoError ? tavoError->message() : QString::fromUtf8(error.what());
        }
        // A load broken off by the end of the process is no failure of the model.
        if (stop.stop_requested()) return;
        if (!passes.engine) {
            passes.failedModel = identity;
            const QString problem = QStringLiteral("The second opinion is off: Tavo could not load %1 (%2).")
                                        .arg(QFileInfo(modelPath).fileName(),
                                             reason.isEmpty() ? QStringLiteral("no reason given") : reason);
            Log::error(QStringLiteral("Confidence"), problem);
            report(passes, answers, problem);
            return;
        }
        passes.failedModel.reset();
        passes.modelPath = modelPath;
        report(passes, answers, std::nullopt);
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

void BackgroundConfidenceVerifier::report(const Passes& passes, MainThreadReceiver& answers,
                                          std::optional<QString> problem) {
    answers.post([status = passes.status, problem = std::move(problem)] { status->setProblem(problem); });
}

} // namespace tavo
