/*
 * Shows the stored transcripts as a table beside a detail pane and lets the user copy, delete or
 * clear them. The table's callbacks read the store's records by row. Choosing a row puts a record
 * id in shownId_, and copying, deleting and the buttons look the record up by that id and not by
 * row. A deletion or clearing goes to the store, whose change notification leads back to reload().
 * The constructor fills in no count, so the first reload() must come from the page's user or from
 * that notification.
 */
#include "windows/HistoryWindowController.h"

#include "core/NotificationCenter.h"
#include "processing/TranscriptionHistoryStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "windows/PageLabel.h"
#include "windows/StoreTableModel.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {
namespace {

namespace P = TavoPalette;

// These ids tie the headings in the constructor to the branches of the cell callback, so both
// sides must use the same constant; an id without a branch falls through to the transcript text.
const QString dateColumn = QStringLiteral("date");
const QString contextColumn = QStringLiteral("context");
const QString previewColumn = QStringLiteral("preview");

} // namespace

// The short format is edited before it is applied, so the time keeps the order and the AM/PM mark
// of the user's locale. The stored moment is shown in local time.
QString HistoryWindowController::dateText(const QDateTime& createdAt) {
    const QLocale locale;
    // Some locales (the plain C one among them) keep seconds in their short form; a list of
    // transcripts has no use for them, and its date column has no room.
    QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    // Takes out the separator together with one or two s letters: "h:mm:ss AP" becomes "h:mm AP"
    // and "HH.mm.ss" becomes "HH.mm". The lookahead leaves a longer run of letters alone.
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?(?![a-zA-Z])")));
    return locale.toString(createdAt.toLocalTime(), format);
}

// A recorded context wins, even an empty one; without it the source's raw value is shown with a
// capital first letter, as "file" would become "File". An empty raw value stays empty, as left()
// and mid() accept it.
QString HistoryWindowController::sourceText(const TranscriptionRecord& record) {
    if (record.context) return *record.context;
    const QString raw = rawValue(record.source);
    return raw.left(1).toUpper() + raw.mid(1);
}

// Works on a copy because replace() edits in place. Each newline becomes one space, so a blank
// line between paragraphs shows as two spaces.
QString HistoryWindowController::previewText(const QString& text) {
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The duration is rounded to one decimal, 2.46 to "2.5s", with a point in every locale because
// asprintf() does not follow the user's one. This text is for reading: copySelected() takes the
// bare transcript.
QString HistoryWindowController::detailText(const TranscriptionRecord& record) {
    return record.text + QStringLiteral("\n\n\u2014 ") + record.modelName + QStringLiteral(" \u2022 ") +
           QString::asprintf("%.1f", record.duration) + QStringLiteral("s \u2022 Local");
}

HistoryWindowController::HistoryWindowController(TranscriptionHistoryStore& store, QObject* parent)
    : QObject(parent), store_(store), page_(QStringLiteral("Tavo History"), QSize(920, 620)),
      tableView_(new QTableView), textView_(new QPlainTextEdit),
      countLabel_(new TavoLabel(QString(), TavoLabel::Mode::singleLine)),
      statusLabel_(new TavoLabel(QString(), TavoLabel::Mode::wrapping)),
      detailEmptyState_(new TavoEmptyStateView(
          QStringLiteral("text.alignleft"), QStringLiteral("Choose a transcription"),
          QStringLiteral("Select a row to read the complete local transcript and model details."))) {
    model_ = new StoreTableModel(
        {{dateColumn, QStringLiteral("Date")},
         {contextColumn, QStringLiteral("App / Source")},
         {previewColumn, QStringLiteral("Transcript")}},
        {.rowCount = [this] { return static_cast<int>(store_.records().size()); },
         .idAt = [this](int row) { return store_.records()[row].id; },
         .cell =
             [this](int row, const QString& column) {
                 const TranscriptionRecord& record = store_.records()[row];
                 if (column == dateColumn)
                     return StoreTableModel::Cell{dateText(record.createdAt), TavoFont::system(13)};
                 if (column == contextColumn)
                     return StoreTableModel::Cell{sourceText(record), TavoFont::system(13, QFont::Medium)};
                 return StoreTableModel::Cell{previewText(record.text), TavoFont::system(13)};
             }},
        this);
    // The order matters: buildContent() attaches model_ and creates the buttons that
    // updateActionAvailability() then disables, as no record is shown yet. Observing comes last,
    // so a notification finds all the widgets that reload() touches.
    buildContent();
    updateActionAvailability();
    NotificationCenter::shared().observe(Notification::historyDidChange, this, [this](QObject*) { reload(); });
}

HistoryWindowController::~HistoryWindowController() = default;

void HistoryWindowController::buildContent() {
    auto* backdrop = new TavoBackdropView;
    auto* fill = new QVBoxLayout(page_.content());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(backdrop);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(makePageLabel(QStringLiteral("LOCAL LIBRARY"), 10, QFont::Bold, P::accentText()));
    header->addWidget(makePageLabel(QStringLiteral("History"), 27, QFont::Bold, P::primaryText()));
    header->addWidget(
        makePageLabel(QStringLiteral("Review, copy, or remove the transcript text Tavo stores on this computer."), 13,
                      QFont::Normal, P::secondaryText()));

    tableView_->setObjectName(QStringLiteral("tavo.history.table"));
    tableView_->setAccessibleName(QStringLiteral("History"));
    tableView_->setAccessibleDescription(
        QStringLiteral("Review, copy, or remove the transcript text Tavo stores on this computer."));
    // Comes before the header sizes and the selection connection below. A table view has no
    // selection model until it has a model, and resizing a section that does not exist does
    // nothing.
    model_->attach(*tableView_);
    TavoTableRowView::install(tableView_);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->verticalHeader()->setDefaultSectionSize(36);
    QHeaderView* columns = tableView_->horizontalHeader();
    // No column can be dragged narrower than this. With the first two at 150 and 128, the list
    // needs at least 150 + 128 + 112 = 390, which fits the 440 given to its card.
    columns->setMinimumSectionSize(112);
    // Wide enough for a short date and time such as "12/17/26 12:05 PM" in the interface face.
    columns->resizeSection(0, 150);
    columns->resizeSection(1, 128);
    // Only the transcript column follows the width of the list, down to its minimum. It is given
    // no width of its own: a stretched last section never shrinks below one, and would run past
    // the card.
    columns->setStretchLastSection(true);
    tableSurface_ = new TavoDataSurfaceView(
        tableView_, QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No local history yet"),
        QStringLiteral("When text-only history is enabled, completed dictations appear here. Microphone audio is "
                       "never stored."));
    // With the preview card, whole in a 1100 × 720 window beside the sidebar.
    tableSurface_->setMinimumWidth(440);
    // Covers changes made by mouse, keyboard or code alike. Giving the table another model later
    // would also give it a new selection model and leave this connection on the old one.
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindowController::selectionChanged);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("tavo.history.split"));
    // A clear gutter between the two cards; dragging it resizes them.
    split->setHandleWidth(10);
    split->setChildrenCollapsible(false);
    split->addWidget(tableSurface_);
    split->addWidget(buildDetailCard());
    // Resizing the window widens or narrows the list first.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // Together 884, the page's 920 less the side margins of 18 each. QSplitter treats the figures
    // as shares and fits them to the width it really has, so the handle's 10 needs no separate
    // allowance.
    split->setSizes({520, 364});
    split->setMinimumHeight(390);

    clearButton_ = new TavoActionButton(QStringLiteral("Clear History\u2026"), TavoActionButton::Kind::danger);
    clearButton_->setObjectName(QStringLiteral("tavo.history.clear"));
    connect(clearButton_, &TavoActionButton::clicked, this, &HistoryWindowController::clearAll);
    countLabel_->setFont(TavoFont::system(13));
    countLabel_->setTextColor(P::primaryText());
    auto* note = new TavoLabel(QStringLiteral("Text only \u00B7 stored locally \u00B7 no microphone audio saved"),
                               TavoLabel::Mode::singleLine);
    note->setFont(TavoFont::system(13));
    note->setTextColor(P::secondaryText());
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    toolbar->addWidget(countLabel_);
    toolbar->addWidget(note);
    toolbar->addStretch(1);
    toolbar->addWidget(clearButton_);

    statusLabel_->setFont(TavoFont::system(11.5));
    statusLabel_->setTextColor(P::secondaryText());
    statusLabel_->setAccessibleName(QStringLiteral("History status"));

    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(18, 46, 18, 18);
    stack->setSpacing(12);
    stack->addLayout(header);
    stack->addWidget(split, 1);
    stack->addLayout(toolbar);
    stack->addWidget(statusLabel_);
}

// Returns the card without a parent; the splitter in buildContent() takes it over. It also sets
// copyButton_ and deleteButton_, so it must run before anything that calls
// updateActionAvailability().
QWidget* HistoryWindowController::buildDetailCard() {
    auto* card = new TavoCardView;
    card->setUsesHardwareDepth(false);
    card->setMinimumWidth(340);

    copyButton_ = new TavoActionButton(QStringLiteral("Copy"), TavoActionButton::Kind::primary);
    copyButton_->setObjectName(QStringLiteral("tavo.history.copy"));
    connect(copyButton_, &TavoActionButton::clicked, this, &HistoryWindowController::copySelected);
    deleteButton_ = new TavoActionButton(QStringLiteral("Delete"), TavoActionButton::Kind::danger);
    deleteButton_->setObjectName(QStringLiteral("tavo.history.delete"));
    deleteButton_->setAccessibleName(QStringLiteral("Delete selected transcription"));
    connect(deleteButton_, &TavoActionButton::clicked, this, &HistoryWindowController::deleteSelected);
    for (TavoActionButton* button : {copyButton_, deleteButton_})
        button->setFixedSize(80, 40);

    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(14, 10, 12, 0);
    topBar->setSpacing(8);
    auto* caption = new TavoLabel(QStringLiteral("TRANSCRIPT PREVIEW"), TavoLabel::Mode::singleLine);
    caption->setFont(TavoFont::system(9.5, QFont::Bold));
    caption->setTextColor(P::accentText());
    topBar->addWidget(caption, 0, Qt::AlignVCenter);
    topBar->addStretch(1);
    topBar->addWidget(copyButton_, 0, Qt::AlignVCenter);
    topBar->addWidget(deleteButton_, 0, Qt::AlignVCenter);

    textView_->setObjectName(QStringLiteral("tavo.history.text"));
    textView_->setAccessibleName(QStringLiteral("Transcript preview"));
    textView_->setReadOnly(true);
    // setReadOnly() replaces the interaction flags itself, so keyboard selection has to be added
    // after it.
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setFont(TavoFont::system(13.5));
    textView_->document()->setDocumentMargin(10);
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Base, P::withAlpha(P::canvas(), 0.35));
    palette.setColor(QPalette::Text, P::primaryText());
    textView_->setPalette(palette);

    // The placeholder lies over the text, on the same four edges.
    auto* detail = new QGridLayout;
    detail->setContentsMargins(1, 0, 1, 1);
    detail->addWidget(textView_, 0, 0);
    detail->addWidget(detailEmptyState_, 0, 0);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(topBar);
    column->addLayout(detail, 1);
    return card;
}

// Searches the store afresh by id at each call, so the answer holds after records were added,
// moved or removed. The pointer leads into the store's own list and must not be kept across a
// change to it; null means that nothing is shown or that the record is gone.
const TranscriptionRecord* HistoryWindowController::shownRecord() const {
    if (shownId_.isNull()) return nullptr;
    const auto& records = store_.records();
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == shownId_; });
    return it == records.end() ? nullptr : &*it;
}

// Sets the id and the pane together, so the buttons, which go by the id, act on the text the user
// is reading. A null record empties both.
void HistoryWindowController::showDetail(const TranscriptionRecord* record) {
    shownId_ = record ? record->id : QUuid();
    // An empty pane draws no caret, so nothing blinks behind its placeholder; it stays in the
    // keyboard loop, which gathers its stops once per page.
    textView_->setTextInteractionFlags(record ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
    if (record) {
        textView_->setPlainText(detailText(*record));
        detailEmptyState_->hide();
    } else {
        textView_->clear();
        detailEmptyState_->show();
        detailEmptyState_->raise();
    }
}

void HistoryWindowController::selectionChanged() {
    // The selection is turned into an id and then into a row. A negative row means that no record
    // matches, and it empties the pane.
    const int row = model_->rowOf(StoreTableModel::selectedId(*tableView_));
    showDetail(row >= 0 ? &store_.records()[row] : nullptr);
    updateActionAvailability();
}

// Asks for the record itself and not just for a non-null id, so the buttons go off when the chosen
// record has left the store.
void HistoryWindowController::updateActionAvailability() {
    const bool chosen = shownRecord() != nullptr;
    copyButton_->setEnabled(chosen);
    deleteButton_->setEnabled(chosen);
}

void HistoryWindowController::reload() {
    model_->reload();
    const auto count = store_.records().size();
    countLabel_->setText(QString::number(count) +
                         (count == 1 ? QStringLiteral(" transcription") : QStringLiteral(" transcriptions")));
    tableSurface_->setEmpty(count == 0);
    clearButton_->setEnabled(count > 0);
    // A record removed elsewhere must not stay on show as if it could still be copied.
    if (!shownRecord()) showDetail(nullptr);
    updateActionAvailability();
}

// Copies the transcript alone, without the model and duration line that the pane adds. A missing
// record is handled here too, because the method is public and can be called without the button.
void HistoryWindowController::copySelected() {
    const TranscriptionRecord* record = shownRecord();
    if (!record) {
        statusLabel_->setText(QStringLiteral("Choose a transcription before copying."));
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(record->text);
    statusLabel_->setText(QStringLiteral("Transcript copied."));
}

void HistoryWindowController::deleteSelected() {
    const TranscriptionRecord* record = shownRecord();
    if (!record) {
        statusLabel_->setText(QStringLiteral("Choose a transcription before deleting."));
        return;
    }
    // The id is copied out before the question: the record pointer may be stale by the time the
    // user answers, if the store changed in the meantime.
    const QUuid id = record->id;
    if (!confirmTavoDestructiveAction(QStringLiteral("Delete this transcript?"),
                                      QStringLiteral("This permanently removes the selected transcript text from "
                                                     "this computer."),
                                      QStringLiteral("Delete Transcript")))
        return;
    // The page shows what the file holds: the record goes once its deletion is written.
    store_.remove(id, [page = QPointer<HistoryWindowController>(this)](const std::optional<QString>& failure) {
        // The store may report back after the page has been destroyed. The QPointer is null by
        // then, and the result is dropped.
        if (!page) return;
        if (failure) {
            page->statusLabel_->setText(
                QStringLiteral("Tavo could not delete the transcript from this computer (%1).").arg(*failure));
            return;
        }
        // The list has reloaded, the record's detail with it.
        page->statusLabel_->setText(QStringLiteral("Transcript deleted from this computer."));
    });
}

// Acts on the whole store whatever is selected, and does nothing when the user declines. The list,
// the count and the pane are not touched here: they follow through reload() when the store
// announces the change.
void HistoryWindowController::clearAll() {
    if (!TavoHooks::confirm(QStringLiteral("Clear transcription history?"),
                            QStringLiteral("This permanently deletes Tavo's locally stored transcript text."),
                            QStringLiteral("Clear History")))
        return;
    store_.clear([page = QPointer<HistoryWindowController>(this)](const std::optional<QString>& failure) {
        if (!page) return;
        if (failure) {
            page->statusLabel_->setText(
                QStringLiteral("Tavo could not clear the transcription history (%1).").arg(*failure));
            return;
        }
        page->statusLabel_->setText(QStringLiteral("Local transcription history cleared."));
    });
}

} // namespace tavo
