/*
 * Holds one state of a model's preparation as a kind, a model and the extra value that some kinds
 * need. Values are made through the named factories, which fill the unused fields with 0 or empty
 * text, and have no setters: a change of state is a new value. The texts are derived from these
 * fields on request.
 */
#pragma once

#include "core/TranscriptionModel.h"

#include <QString>

namespace tavo {

// How far the selected model is from use, with its three fixed wordings.
class ModelPreparationStatus {
public:
    enum class Kind { unavailable, downloading, loading, ready, failed };

    static ModelPreparationStatus unavailable(TranscriptionModelID m) { return {Kind::unavailable, m, 0, {}}; }
    static ModelPreparationStatus downloading(TranscriptionModelID m, double fraction) {
        return {Kind::downloading, m, fraction, {}};
    }
    static ModelPreparationStatus loading(TranscriptionModelID m) { return {Kind::loading, m, 0, {}}; }
    static ModelPreparationStatus ready(TranscriptionModelID m) { return {Kind::ready, m, 0, {}}; }
    static ModelPreparationStatus failed(TranscriptionModelID m, QString message) {
        return {Kind::failed, m, 0, std::move(message)};
    }

    Kind kind() const { return kind_; }
    TranscriptionModelID model() const { return model_; }
    // Meaningful while downloading; the other factories set it to 0. It is kept as given,
    // unclamped, so a caller that needs a bounded number uses percentage().
    double fraction() const { return fraction_; }
    // Empty unless the state was made by failed().
    const QString& message() const { return message_; }
    bool isReady() const { return kind_ == Kind::ready; }

    QString compactTitle() const;  // overlay and controller messages
    QString checkupDetail() const; // checkup row and workbench home
    QString modelsDetail() const;  // Models page status line

    // Floored, then clamped to 0...100.
    static int percentage(double fraction);

    friend bool operator==(const ModelPreparationStatus& a, const ModelPreparationStatus& b);

private:
    // Private, so a kind cannot be paired with a fraction or message that does not belong to it.
    ModelPreparationStatus(Kind kind, TranscriptionModelID model, double fraction, QString message)
        : kind_(kind), model_(model), fraction_(fraction), message_(std::move(message)) {}

    Kind kind_;
    TranscriptionModelID model_;
    double fraction_;
    QString message_;
};

} // namespace tavo
