#pragma once

#include "core/ModelPreparationStatus.h"
#include "ui/TavoCardView.h"
#include "ui/TavoLabel.h"
#include "windows/ModelCardState.h"

#include <functional>
#include <optional>
#include <utility>

class QProgressBar;

namespace tavo {

class TavoActionButton;
class TavoAnalogMeterView;
class TavoHardwareDialView;

// One recognition model on the Models page: a control bay with a dial that lights for the
// selected model, the name, a description, a status line, a download bar and the button that
// asks for the model. The card never changes the model itself; it reports the press.
class ModelCardView : public TavoCardView {
    Q_OBJECT
public:
    // Whether the model's files are present (the Whisper file at its size, the Parakeet
    // engine's files).
    using InstalledCheck = std::function<bool(TranscriptionModelID)>;

    ModelCardView(TranscriptionModelID model, InstalledCheck installed, QWidget* parent = nullptr);

    TranscriptionModelID model() const { return model_; }
    // Called with the card's model when its button is pressed.
    std::function<void(TranscriptionModelID)> onUse;
    // Called when its button is pressed while the model downloads.
    std::function<void()> onCancel;
    // Seconds on a steady clock; the pace of a download is judged by it.
    std::function<double()> clock;

    // The base state from the stored model and the files.
    void refresh();
    // Applies a status that names this card's model; others leave the card alone.
    void update(const ModelPreparationStatus& status);
    void showError(const QString& message);
    void useModel();

    const ModelCardState& state() const { return state_; }
    TavoActionButton* button() const { return button_; }
    QProgressBar* progressBar() const { return progress_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    TavoHardwareDialView* dial() const { return dial_; }
    TavoAnalogMeterView* meter() const { return meter_; }
    QWidget* activeLabel() const { return activeLabel_; }
    QWidget* controlBay() const { return bay_; }

private:
    void apply(const ModelCardState& state);

    TranscriptionModelID model_;
    InstalledCheck installed_;
    ModelCardState state_;
    TavoLabel* statusLabel_;
    QProgressBar* progress_;
    TavoActionButton* button_;
    TavoHardwareDialView* dial_;
    TavoLabel* activeLabel_;
    TavoAnalogMeterView* meter_;
    QWidget* bay_;
    std::function<void()> relayout_;
    // When the running download was first seen, and how far it was then.
    std::optional<std::pair<double, double>> downloadSeen_;
};

} // namespace tavo
