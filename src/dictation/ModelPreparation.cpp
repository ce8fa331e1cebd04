// Getting the selected model loaded: at launch and after every accepted model change.
#include "dictation/DictationController.h"

#include "core/Settings.h"

namespace tavo {

// Starts a new preparation and replaces the one under way. The new id and the visibility flag are
// set before anything is published, since publishing reads the flag and the callbacks compare the
// id. A quiet preparation still reports its status to the listener but leaves the overlay alone.
void DictationController::prepare(bool quietly) {
    const TranscriptionModelID model = Settings::transcriptionModel();
    if (preparationTask_) preparationTask_->cancel();
    const QUuid id = QUuid::createUuid();
    preparationID_ = id;
    preparationShown_ = !quietly;
    // The old engine is let go before the new one is requested, so this object does not hold two
    // models at once.
    engine_.reset();
    setState(DictationState::loadingModel);
    const bool installed = parts_.engines->isInstalled(model);
    publishModelPreparation(installed ? ModelPreparationStatus::loading(model)
                                      : ModelPreparationStatus::downloading(model, 0));

    // Only the latest preparation may speak: anything an older one still reports is dropped.
    const QPointer<DictationController> self(this);
    // Tests two things: the controller still exists, and no later preparation or cancelled
    // download has replaced the id. With A started and then B, a late "loaded" from A compares A's
    // id with B's and is dropped.
    auto current = [self, id] { return self && self->preparationID_ == id; };
    RecognitionEngineLoader::Callbacks callbacks;
    callbacks.progress = [self, current](const ModelPreparationStatus& status) {
        if (current()) self->publishModelPreparation(status);
    };
    callbacks.loaded = [self, current, model](std::shared_ptr<RecognitionEngine> engine) {
        if (!current()) return;
        self->engine_ = std::move(engine);
        self->publishModelPreparation(ModelPreparationStatus::ready(model));
        self->setState(DictationState::idle);
    };
    callbacks.failed = [self, current, model](const QString& message) {
        if (!current()) return;
        self->publishModelPreparation(ModelPreparationStatus::failed(model, message));
        self->setState(DictationState::noModel);
    };
    // The loader may call back before it returns, as it does when the model's family has no
    // loader; the id is already in place, so that failure is accepted.
    preparationTask_ = parts_.engines->prepare(model, *transcribeQueue_, std::move(callbacks));
}

// Refused while busy, because preparing drops the current engine. The setting is stored first,
// since prepare() reads the model from there.
bool DictationController::changeModel(TranscriptionModelID model) {
    if (isBusy()) {
        showTransientMessage(QStringLiteral("Finish current dictations before changing models"));
        return false;
    }
    Settings::setTranscriptionModel(model);
    prepare();
    return true;
}

void DictationController::cancelModelDownload() {
    // Loading a model that is already installed is not stopped here.
    if (modelPreparationStatus_.kind() != ModelPreparationStatus::Kind::downloading) return;
    if (preparationTask_) preparationTask_->cancel();
    preparationID_ = QUuid::createUuid(); // nothing the stopped preparation still reports is published
    publishModelPreparation(
        ModelPreparationStatus::failed(modelPreparationStatus_.model(), QStringLiteral("You cancelled the download.")));
    setState(DictationState::noModel);
}

// The status is stored before anyone is told, because modelProblemMessage() reads it from the
// member. Recovered meetings are considered on both paths, quiet or shown.
void DictationController::publishModelPreparation(const ModelPreparationStatus& status) {
    modelPreparationStatus_ = status;
    if (onModelPreparationChange) onModelPreparationChange(status);
    if (!preparationShown_) {
        announceRecoveredMeetingsOnceSettled();
        return;
    }
    switch (status.kind()) {
    case ModelPreparationStatus::Kind::ready: overlay_->hide(); break;
    case ModelPreparationStatus::Kind::downloading:
    case ModelPreparationStatus::Kind::loading: overlay_->showModelPreparation(status); break;
    case ModelPreparationStatus::Kind::unavailable:
    case ModelPreparationStatus::Kind::failed: showTransientMessage(modelProblemMessage()); break;
    }
    announceRecoveredMeetingsOnceSettled();
}

QString DictationController::modelProblemMessage() const {
    const QString& reason = modelPreparationStatus_.message();
    return reason.isEmpty() ? modelPreparationStatus_.compactTitle()
                            : modelPreparationStatus_.compactTitle() + QStringLiteral(": ") + reason;
}

} // namespace tavo
