/*
 * Lets the user put names on the voices of one transcript: rename a label throughout, or give
 * chosen rows to another speaker. The edits go through model_, which answers with a status
 * sentence, and the table reads that same model_ by reference, so after an edit it only has to be
 * told that something changed. A rename or a new speaker resets the table and refills both popups;
 * an assignment redraws the rows in place. Button states are worked out again from the popups, the
 * name field and the table selection. The edited transcript leaves through onApply when done()
 * runs.
 */
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"

#include "meetings/pages/PageWidgets.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo {

namespace P = TavoPalette;

// One row per segment of the working copy, read afresh on every call.
class SpeakerRowsModel : public QAbstractTableModel {
public:
    // Keeps a reference, not a copy, so an edit in the controller's model_ shows up in the table
    // without being passed on. The referenced model has to outlive every call a view makes here.
    explicit SpeakerRowsModel(const MeetingSpeakerEditorModel& model, QObject* parent)
        : QAbstractTableModel(parent), model_(model) {}
    // A valid parent means a view is asking for the children of a row. Rows of a flat table have
    // none, so both counts answer 0 there.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(model_.transcript().segments.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const std::array<QString, 3> titles{QStringLiteral("Time"), QStringLiteral("Speaker"),
                                                   QStringLiteral("Transcript")};
        return section >= 0 && section < 3 ? QVariant(titles[static_cast<std::size_t>(section)]) : QVariant();
    }
    // Nothing is cached, so the row is checked against the segments as they are at this moment.
    // Table row n is segment n, without sorting or filtering between them; assignSelected() relies
    // on that when it passes row numbers to the model.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& segments = model_.transcript().segments;
        if (!index.isValid() || index.row() < 0 || index.row() >= segments.size()) return {};
        const MeetingTranscriptSegment& segment = segments[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0) return MeetingSpeakerEditorModel::timestamp(segment.startTime);
            if (index.column() == 1) return segment.speaker;
            // Only column 2 gets here, since columnCount() is 3 and the two columns before it have
            // returned.
            return segment.text;
        case Qt::FontRole:
            if (index.column() == 0) return TavoFont::monospaced(11.5, QFont::Medium);
            return TavoFont::system(12.5, index.column() == 1 ? QFont::DemiBold : QFont::Normal);
        case Qt::ForegroundRole: return QBrush(index.column() == 1 ? P::accentText() : P::primaryText());
        default: return {};
        }
    }
    // The data has already changed when this is called, so nothing stands between begin and end.
    // The reset makes views ask for everything again, including the number of rows, and it also
    // drops their selection.
    void reload() {
        beginResetModel();
        endResetModel();
    }
    // Redraws every row in place, keeping the selection.
    void refreshRows() {
        // An empty table has no last row to name: rowCount - 1 would be -1 and the index invalid.
        // With 3 segments the range runs from (0, 0) to (2, 2).
        if (rowCount({}) > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, 2));
    }

private:
    const MeetingSpeakerEditorModel& model_;
};

// buildContent() has to run before refreshSpeakers(), which fills the popups and resets the row
// model made there. The window has no parent widget; window_ owns it.
MeetingSpeakerEditorWindowController::MeetingSpeakerEditorWindowController(MeetingTranscript transcript,
                                                                           QObject* parent)
    : QObject(parent), model_(std::move(transcript)), window_(std::make_unique<QWidget>()) {
    window_->setObjectName(QStringLiteral("tavo.meeting-speakers.window"));
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMaximizeButtonHint);
    PageWidgets::prepareWindow(*window_, QStringLiteral("Identify Meeting Speakers"), {1120, 680}, {980, 580});
    buildContent();
    refreshSpeakers();
}

// Defined here because the header only forward-declares QWidget, and unique_ptr needs the complete
// type to delete it.
MeetingSpeakerEditorWindowController::~MeetingSpeakerEditorWindowController() = default;

// Widgets are created without a parent and are taken over by the layouts they are added to. The
// member pointers set here own nothing and are valid as long as window_ is.
void MeetingSpeakerEditorWindowController::buildContent() {
    auto* backdrop = new TavoBackdropView;
    auto* outer = new QVBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(26, 26, 26, 22);
    stack->setSpacing(12);
    stack->addWidget(PageWidgets::label(QStringLiteral("SPEAKER IDENTITY"), 10, QFont::Bold, P::accentText()));
    stack->addWidget(
        PageWidgets::label(QStringLiteral("Put the right name on every voice."), 26, QFont::Bold, P::primaryText()));
    stack->addWidget(PageWidgets::label(
        QStringLiteral("Rename a label once to update it everywhere, or select individual transcript rows and assign "
                       "them to another person. Every export uses these names."),
        12.5, QFont::Normal, P::secondaryText()));

    // Both popups start empty and get their speakers from refreshSpeakers().
    renamePopup_ = PageWidgets::popup({}, QStringLiteral("Speaker label to rename"));
    renamePopup_->setMinimumWidth(150);
    renameField_ = new QLineEdit;
    renameField_->setPlaceholderText(QStringLiteral("Enter the person’s name"));
    renameField_->setFont(TavoFont::system(13));
    renameField_->setAccessibleName(QStringLiteral("New speaker name"));
    renameField_->setMinimumWidth(220);
    renameField_->setMinimumHeight(32);
    renameButton_ = new TavoActionButton(QStringLiteral("Rename Everywhere"), TavoActionButton::Kind::hardware);
    renameButton_->setObjectName(QStringLiteral("tavo.meeting-speakers.rename"));
    auto* renameRow = new QWidget;
    auto* renameLayout = new QHBoxLayout(renameRow);
    renameLayout->setContentsMargins(0, 0, 0, 0);
    renameLayout->setSpacing(8);
    renameLayout->addWidget(renamePopup_);
    renameLayout->addWidget(renameField_);
    renameLayout->addWidget(renameButton_);
    renameLayout->addStretch(1);
    stack->addWidget(new TavoGuidedStepView(
        1, QStringLiteral("Rename a voice everywhere"),
        QStringLiteral(
            "Choose a generated label, enter the person’s name, and update every transcript row and export."),
        renameRow));

    assignPopup_ = PageWidgets::popup({}, QStringLiteral("Speaker assigned to selected rows"));
    assignPopup_->setMinimumWidth(150);
    assignButton_ = new TavoActionButton(QStringLiteral("Assign Selected Rows"), TavoActionButton::Kind::hardware);
    assignButton_->setObjectName(QStringLiteral("tavo.meeting-speakers.assign"));
    addButton_ = new TavoActionButton(QStringLiteral("Add Speaker"), TavoActionButton::Kind::hardware);
    auto* assignRow = new QWidget;
    auto* assignLayout = new QHBoxLayout(assignRow);
    assignLayout->setContentsMargins(0, 0, 0, 0);
    assignLayout->setSpacing(8);
    assignLayout->addWidget(assignPopup_);
    assignLayout->addWidget(assignButton_);
    assignLayout->addWidget(addButton_);
    assignLayout->addStretch(1);
    stack->addWidget(new TavoGuidedStepView(
        2, QStringLiteral("Correct individual rows"),
        QStringLiteral("Select one or more transcript rows, then assign the person who actually spoke."), assignRow));

    // A child of the controller, not of the table. Members are destroyed in reverse order, so
    // window_ and its table go first, then model_, and this row model last, in the QObject
    // destructor, when no view is left to ask it for data.
    rows_ = new SpeakerRowsModel(model_, this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("tavo.meeting-speakers.table"));
    table_->setModel(rows_);
    TavoTableRowView::install(table_);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->setDefaultSectionSize(36);
    // Header sections exist only once a model is set, so the widths must come after setModel().
    // Time and Speaker start at these widths and the last section, Transcript, takes the rest.
    table_->setColumnWidth(0, 84);
    table_->setColumnWidth(1, 140);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumHeight(260);
    TavoScrollView::makeScrollBarsTransient(*table_);
    auto* tableCard = new TavoCardView;
    auto* tableLayout = new QVBoxLayout(tableCard);
    tableLayout->setContentsMargins(TavoMetrics::insideOutline);
    tableLayout->addWidget(table_);
    stack->addWidget(tableCard, 1);

    statusLabel_ =
        PageWidgets::label(QStringLiteral("Select one or more transcript rows, then assign the person who spoke."), 12,
                           QFont::Normal, P::secondaryText());
    doneButton_ = new TavoActionButton(QStringLiteral("Done"), TavoActionButton::Kind::primary);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addWidget(statusLabel_, 1);
    footer->addWidget(doneButton_);
    stack->addLayout(footer);

    connect(renameButton_, &QAbstractButton::clicked, this, &MeetingSpeakerEditorWindowController::renameEverywhere);
    connect(assignButton_, &QAbstractButton::clicked, this, &MeetingSpeakerEditorWindowController::assignSelected);
    connect(addButton_, &QAbstractButton::clicked, this, &MeetingSpeakerEditorWindowController::addSpeaker);
    connect(doneButton_, &QAbstractButton::clicked, this, &MeetingSpeakerEditorWindowController::done);
    connect(renameField_, &QLineEdit::textChanged, this,
            &MeetingSpeakerEditorWindowController::updateActionAvailability);
    // setModel() gives the view a new selection model, so this connection has to come after it. A
    // later setModel() would leave the connection on the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MeetingSpeakerEditorWindowController::updateActionAvailability);
    updateActionAvailability();
}

// Tells "nothing chosen" (index -1, as in an empty popup) apart from an entry whose text happens
// to be empty.
std::optional<QString> MeetingSpeakerEditorWindowController::selectedTitle(const QComboBox* popup) const {
    if (popup->currentIndex() < 0) return std::nullopt;
    return popup->currentText();
}

// Refills both popups from the model and gives both the model's selected speaker. Signals are
// blocked while the lists are half built, so nobody reacts to the passing states.
void MeetingSpeakerEditorWindowController::refreshSpeakers() {
    for (QComboBox* popup : {assignPopup_, renamePopup_}) {
        const QSignalBlocker blocker(popup);
        popup->clear();
        popup->addItems(model_.availableSpeakers());
        // findText() gives -1 for a name that is not in the list, which falls back to the first
        // entry. With "A" and "B" listed, a selected "B" gives 1 and an unknown name gives 0; an
        // empty list stays at -1.
        const int selected = model_.selectedSpeaker() ? popup->findText(*model_.selectedSpeaker()) : 0;
        popup->setCurrentIndex(popup->count() == 0 ? -1 : std::max(selected, 0));
    }
    // The reset clears the table selection without a selectionChanged signal, so the buttons must
    // be updated by hand right after it.
    rows_->reload();
    updateActionAvailability();
}

void MeetingSpeakerEditorWindowController::updateActionAvailability() {
    renameButton_->setEnabled(MeetingSpeakerEditorModel::canRename(selectedTitle(renamePopup_), renameField_->text()));
    // selectedRows() counts a row only if all its columns are selected; a single selected cell
    // counts as none.
    const int selectedRows =
        table_->selectionModel() ? static_cast<int>(table_->selectionModel()->selectedRows().size()) : 0;
    assignButton_->setEnabled(MeetingSpeakerEditorModel::canAssign(selectedRows, selectedTitle(assignPopup_)));
}

// The model does the rename and words the result, also when it refuses. label is a copy of the old
// text, so it still holds after the popups have been refilled.
void MeetingSpeakerEditorWindowController::renameEverywhere() {
    const std::optional<QString> label = selectedTitle(renamePopup_);
    if (!label) return;
    const QString status = model_.renameEverywhere(*label, renameField_->text());
    // Asks the same rule again to learn whether the rename was acceptable. If it was not, the
    // typed name stays in the field for the user to correct.
    if (MeetingSpeakerEditorModel::canRename(label, renameField_->text())) {
        renameField_->clear();
        refreshSpeakers();
    }
    statusLabel_->setText(status);
}

void MeetingSpeakerEditorWindowController::assignSelected() {
    QList<int> rows;
    if (table_->selectionModel()) {
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            rows.append(index.row());
    }
    // The selection model promises no order. Rows picked as 5 and then 2 reach the model as 2, 5.
    std::sort(rows.begin(), rows.end());
    const std::optional<QString> label = selectedTitle(assignPopup_);
    // The button is normally disabled in this state, but the method is public and can be called
    // without it.
    if (rows.isEmpty() || !label) {
        statusLabel_->setText(QStringLiteral("Select at least one transcript row first."));
        return;
    }
    const QString status = model_.assignRows(*label, rows);
    // The table is redrawn in place so that the selection stays.
    rows_->refreshRows();
    statusLabel_->setText(status);
}

void MeetingSpeakerEditorWindowController::addSpeaker() {
    const QString status = model_.addSpeaker();
    refreshSpeakers();
    statusLabel_->setText(status);
}

// window_ is still used after the callback returns, so a receiver that wants to drop this
// controller must defer the deletion. The transcript is passed by reference into model_, so the
// receiver has to copy what it keeps.
void MeetingSpeakerEditorWindowController::done() {
    if (onApply) onApply(model_.transcript());
    window_->close();
}

} // namespace tavo
