#pragma once

#include "meetings/MeetingSpeakerEditorModel.h"
#include "meetings/MeetingTranscript.h"

#include <QObject>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QTableView;
class QWidget;

namespace tavo {

class TavoActionButton;
class TavoLabel;
class SpeakerRowsModel;

// The window in which the user puts names on a meeting's voices: rename a label everywhere, or
// assign selected rows to another label, adding "Speaker 2", "Speaker 3" ... as needed. It
// works on its own copy and hands it back once, on Done; closing the window discards it.
class MeetingSpeakerEditorWindowController : public QObject {
    Q_OBJECT
public:
    explicit MeetingSpeakerEditorWindowController(MeetingTranscript transcript, QObject* parent = nullptr);
    ~MeetingSpeakerEditorWindowController() override;

    // Receives the edited copy when the user presses Done.
    std::function<void(const MeetingTranscript&)> onApply;

    QWidget* window() const { return window_.get(); }
    const MeetingTranscript& transcript() const { return model_.transcript(); }
    const QStringList& availableSpeakers() const { return model_.availableSpeakers(); }

    // The controls, for the opener's checks.
    QTableView* tableView() const { return table_; }
    QComboBox* assignPopup() const { return assignPopup_; }
    QComboBox* renamePopup() const { return renamePopup_; }
    QLineEdit* renameField() const { return renameField_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    TavoActionButton* renameButton() const { return renameButton_; }
    TavoActionButton* assignButton() const { return assignButton_; }
    TavoActionButton* addSpeakerButton() const { return addButton_; }
    TavoActionButton* doneButton() const { return doneButton_; }

    void renameEverywhere();
    void assignSelected();
    void addSpeaker();
    void done();

private:
    void buildContent();
    void refreshSpeakers();
    void updateActionAvailability();
    std::optional<QString> selectedTitle(const QComboBox* popup) const;

    MeetingSpeakerEditorModel model_;
    std::unique_ptr<QWidget> window_;
    SpeakerRowsModel* rows_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* assignPopup_ = nullptr;
    QComboBox* renamePopup_ = nullptr;
    QLineEdit* renameField_ = nullptr;
    TavoLabel* statusLabel_ = nullptr;
    TavoActionButton* renameButton_ = nullptr;
    TavoActionButton* assignButton_ = nullptr;
    TavoActionButton* addButton_ = nullptr;
    TavoActionButton* doneButton_ = nullptr;
};

} // namespace tavo
