/*
 * Runs a page that lists pairs of heard text and replacement, adds to them and deletes from them.
 * The table reads the store through callbacks, so a change in the store has to be followed by
 * reload, which also renews the count and the empty state. Edits in the two fields and changes of
 * selection lead to updateActionAvailability, which decides which buttons can be used. Adding and
 * deleting hand the store a callback that reports the outcome in the status line and reloads only
 * on success.
 */
#include "windows/CustomDictionaryWindowController.h"

#include "processing/CustomDictionaryStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "windows/PageLabel.h"
#include "windows/StoreTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo {
namespace {

namespace P = TavoPalette;

// Serves both as the column's key in the model and as the test in the cell callback, which treats
// any other column as the replacement.
const QString heardColumn = QStringLiteral("heard");

} // namespace

CustomDictionaryWindowController::CustomDictionaryWindowController(CustomDictionaryStore& store, QObject* parent)
    : QObject(parent), store_(store), page_(QStringLiteral("Tavo Dictionary"), QSize(760, 540)),
      tableView_(new QTableView), spokenField_(new QLineEdit), replacementField_(new QLineEdit),
      countLabel_(new TavoLabel(QString(), TavoLabel::Mode::singleLine)),
      statusLabel_(new TavoLabel(QString(), TavoLabel::Mode::wrapping)) {
    // The callbacks use the row directly as an index into the store's entries, so a row must be
    // below the current entry count. The model has to exist before buildContent, which attaches it
    // to the table.
    model_ = new StoreTableModel(
        {{heardColumn, QStringLiteral("Heard as")}, {QStringLiteral("replacement"), QStringLiteral("Replace with")}},
        {.rowCount = [this] { return static_cast<int>(store_.entries().size()); },
         .idAt = [this](int row) { return store_.entries()[row].id; },
         .cell =
             [this](int row, const QString& column) {
                 const CustomDictionaryEntry& entry = store_.entries()[row];
                 return StoreTableModel::Cell{column == heardColumn ? entry.spoken : entry.replacement,
                                              TavoFont::system(13)};
             }},
        this);
    buildContent();
    // Must follow buildContent, which creates the two buttons. The count label stays blank until
    // the first reload.
    updateActionAvailability();
}

CustomDictionaryWindowController::~CustomDictionaryWindowController() = default;

void CustomDictionaryWindowController::buildContent() {
    auto* backdrop = new TavoBackdropView;
    auto* fill = new QVBoxLayout(page_.content());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(backdrop);

    auto* eyebrow = makePageLabel(QStringLiteral("VOICE VOCABULARY"), 10, QFont::Bold, P::accentText());
    auto* title = makePageLabel(QStringLiteral("Custom Dictionary"), 26, QFont::Bold, P::primaryText());
    auto* description = makePageLabel(
        QStringLiteral(
            "Teach Tavo names, jargon, and exact spellings. Replacements stay local and apply before paste."),
        12.5, QFont::Normal, P::secondaryText());

    tableView_->setObjectName(QStringLiteral("tavo.dictionary.table"));
    tableView_->setAccessibleName(title->text());
    tableView_->setAccessibleDescription(description->text());
    model_->attach(*tableView_);
    TavoTableRowView::install(tableView_);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->verticalHeader()->setDefaultSectionSize(36);
    // The header has sections to resize only once the model supplies the columns, so this comes
    // after attach. The second column is the last and stretches over the remaining width.
    tableView_->horizontalHeader()->resizeSection(0, 260);
    tableView_->horizontalHeader()->resizeSection(1, 320);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableSurface_ = new TavoDataSurfaceView(
        tableView_, QStringLiteral("text.book.closed"), QStringLiteral("No dictionary entries yet"),
        QStringLiteral("Add what the model hears and the exact replacement Tavo should insert."));
    tableSurface_->setMinimumHeight(260);
    // A view has no selection model before it is given a model, and gets a new one with each model
    // set, so this connection must also come after attach.
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CustomDictionaryWindowController::updateActionAvailability);

    const QString heardTitle = QStringLiteral("What the model hears");
    const QString replacementTitle = QStringLiteral("Exact replacement");
    spokenField_->setPlaceholderText(heardTitle);
    spokenField_->setAccessibleName(heardTitle);
    replacementField_->setPlaceholderText(replacementTitle);
    replacementField_->setAccessibleName(replacementTitle);
    // The slot uses both button pointers, which are still null here. Nothing between this point
    // and their creation may change the text or the selection.
    connect(spokenField_, &QLineEdit::textChanged, this, &CustomDictionaryWindowController::updateActionAvailability);
    connect(replacementField_, &QLineEdit::textChanged, this,
            &CustomDictionaryWindowController::updateActionAvailability);
    // Return obeys the same condition as the button, so with a field left blank it does nothing,
    // not even show a message.
    connect(spokenField_, &QLineEdit::returnPressed, this, [this] {
        if (addButton_->isEnabled()) addEntry();
    });
    connect(replacementField_, &QLineEdit::returnPressed, this, [this] {
        if (addButton_->isEnabled()) addEntry();
    });

    addButton_ = new TavoActionButton(QStringLiteral("Add or Replace"), TavoActionButton::Kind::primary);
    addButton_->setObjectName(QStringLiteral("tavo.dictionary.add"));
    connect(addButton_, &TavoActionButton::clicked, this, &CustomDictionaryWindowController::addEntry);
    deleteButton_ = new TavoActionButton(QStringLiteral("Delete Selected"), TavoActionButton::Kind::danger);
    deleteButton_->setObjectName(QStringLiteral("tavo.dictionary.delete"));
    connect(deleteButton_, &TavoActionButton::clicked, this, &CustomDictionaryWindowController::deleteSelected);

    // The groups take a third and two fifths of the row; the button the rest, at the fields' foot.
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(10);
    inputRow->addWidget(tavoFieldGroup(heardTitle, QString(), spokenField_), 33);
    inputRow->addWidget(tavoFieldGroup(replacementTitle, QString(), replacementField_), 40);
    inputRow->addWidget(addButton_, 27, Qt::AlignBottom);

    countLabel_->setFont(TavoFont::system(13));
    countLabel_->setTextColor(P::primaryText());
    auto* footerRow = new QHBoxLayout;
    footerRow->setSpacing(10);
    footerRow->addWidget(countLabel_);
    footerRow->addStretch(1);
    footerRow->addWidget(deleteButton_);

    statusLabel_->setFont(TavoFont::system(11.5));
    statusLabel_->setTextColor(P::secondaryText());
    statusLabel_->setAccessibleName(QStringLiteral("Dictionary status"));

    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(24, 46, 24, 22);
    stack->setSpacing(12);
    stack->addWidget(eyebrow);
    stack->addWidget(title);
    stack->addWidget(description);
    stack->addLayout(inputRow);
    // Only the table has a stretch factor, so extra window height goes to it.
    stack->addWidget(tableSurface_, 1);
    stack->addLayout(footerRow);
    stack->addWidget(statusLabel_);
}

void CustomDictionaryWindowController::updateActionAvailability() {
    // Uses the same trimming as addEntry, so a field holding only spaces counts as empty and
    // leaves the button off.
    addButton_->setEnabled(!spokenField_->text().trimmed().isEmpty() && !replacementField_->text().trimmed().isEmpty());
    // The id is null when no row is selected.
    deleteButton_->setEnabled(!StoreTableModel::selectedId(*tableView_).isNull());
}

void CustomDictionaryWindowController::setStatus(const QString& text) { statusLabel_->setText(text); }

// Brings the page in line with the store. It leaves the status line alone, so a message set just
// before it stays visible.
void CustomDictionaryWindowController::reload() {
    model_->reload();
    const auto count = store_.entries().size();
    // One entry reads "1 custom entry"; none reads "0 custom entries" and also turns on the empty
    // state below.
    countLabel_->setText(QString::number(count) + QStringLiteral(" custom ") +
                         (count == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    tableSurface_->setEmpty(count == 0);
    // The selection may differ after the model's reload, so the delete button is judged again.
    updateActionAvailability();
}

void CustomDictionaryWindowController::addEntry() {
    // The trimmed texts are what gets stored, and the callback keeps its own copies to compare
    // with the fields later.
    const QString spoken = spokenField_->text().trimmed();
    const QString replacement = replacementField_->text().trimmed();
    // The button and the Return key are already held back for blank fields; this check covers
    // direct calls, since the method is public.
    if (spoken.isEmpty() || replacement.isEmpty()) {
        setStatus(QStringLiteral("Enter both what the model hears and the exact replacement."));
        return;
    }
    // Written on the store's queue; the page hears how it went when the write answers.
    QPointer<CustomDictionaryWindowController> self(this);
    store_.addLater(spoken, replacement, [self, spoken, replacement](const std::optional<QString>& failure) {
        // The pointer becomes null if the page is destroyed before the answer arrives, and the
        // result is then dropped.
        if (!self) return;
        if (failure) {
            // What the user typed stays in the fields to try again.
            self->setStatus(QStringLiteral("Tavo could not save the entry (%1).").arg(*failure));
            return;
        }
        // Unless the user has typed the next entry meanwhile.
        if (self->spokenField_->text().trimmed() == spoken &&
            self->replacementField_->text().trimmed() == replacement) {
            // Clearing emits textChanged, which switches the add button off again.
            self->spokenField_->clear();
            self->replacementField_->clear();
        }
        // Passing both texts in one arg call fills the places in a single pass. With chained
        // calls, a "%2" typed into the first text would itself be replaced by the second.
        self->setStatus(QStringLiteral("Saved \u201C%1\u201D \u2192 \u201C%2\u201D.").arg(spoken, replacement));
        self->reload();
    });
}

void CustomDictionaryWindowController::deleteSelected() {
    // The entry is found by the id of the selected row, so a reordered list cannot redirect it.
    const QUuid id = StoreTableModel::selectedId(*tableView_);
    const auto& entries = store_.entries();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.id == id; });
    // A null id means no selection; an id without an entry means the row no longer matches the
    // store. Both end in the same message.
    if (id.isNull() || it == entries.end()) {
        setStatus(QStringLiteral("Choose an entry before deleting it."));
        return;
    }
    // A copy, because the list could change while the confirmation is open and leave the iterator
    // dangling. The text shown and the id removed then still belong to the same entry.
    const CustomDictionaryEntry entry = *it;
    if (!confirmTavoDestructiveAction(QStringLiteral("Delete this dictionary entry?"),
                                      QStringLiteral("Tavo will stop replacing \u201C%1\u201D with \u201C%2\u201D.")
                                          .arg(entry.spoken, entry.replacement),
                                      QStringLiteral("Delete Entry")))
        return;
    QPointer<CustomDictionaryWindowController> self(this);
    // An empty optional means success. On failure the table is not reloaded and the status line
    // gives the reason.
    store_.removeLater(entry.id, [self](const std::optional<QString>& failure) {
        if (!self) return;
        if (failure) {
            self->setStatus(QStringLiteral("Tavo could not delete the entry (%1).").arg(*failure));
            return;
        }
        self->setStatus(QStringLiteral("Dictionary entry deleted."));
        self->reload();
    });
}

} // namespace tavo
