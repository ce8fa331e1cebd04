#pragma once

#include "windows/EmbeddablePageWindow.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

class QPlainTextEdit;
class QSplitter;
class QTableView;

namespace tavo {

class StoreTableModel;
class TavoActionButton;
class TavoCardView;
class TavoDataSurfaceView;
class TavoEmptyStateView;
class TavoLabel;
class TranscriptionHistoryStore;
struct TranscriptionRecord;

// The History page: the stored transcripts newest first, the whole text of the chosen one with
// its model and duration, and copying, deleting and clearing. Its own window ("Tavo History")
// is shown only by the preview; the application lends its content to the workbench. It follows
// the store's change notification.
//
// Copy and Delete act on the record shown in the detail pane, found by its id: a dictation that
// lands at the top of the list while one is chosen never redirects them to a neighbour.
class HistoryWindowController : public QObject {
    Q_OBJECT
public:
    explicit HistoryWindowController(TranscriptionHistoryStore& store, QObject* parent = nullptr);
    ~HistoryWindowController() override;

    // Rereads the table, the count, the empty state and the buttons.
    void reload();
    void copySelected();
    void deleteSelected();
    void clearAll();

    QWidget* window() const { return page_.window(); }
    QWidget* embeddedView() { return page_.takeContentView(); }
    void showWindow() { page_.showCentred(); }

    // The cell texts of the table.
    static QString dateText(const QDateTime& createdAt);
    static QString sourceText(const TranscriptionRecord& record);
    static QString previewText(const QString& text);
    // The detail pane's text: the transcript, a blank line, then "— model • 2.5s • Local".
    static QString detailText(const TranscriptionRecord& record);

    QTableView* tableView() const { return tableView_; }
    QPlainTextEdit* textView() const { return textView_; }
    TavoLabel* countLabel() const { return countLabel_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    TavoActionButton* copyButton() const { return copyButton_; }
    TavoActionButton* deleteButton() const { return deleteButton_; }
    TavoActionButton* clearButton() const { return clearButton_; }
    TavoDataSurfaceView* tableSurface() const { return tableSurface_; }
    TavoEmptyStateView* detailEmptyState() const { return detailEmptyState_; }
    // The record the detail pane shows; null when it shows none.
    QUuid shownRecordId() const { return shownId_; }

private:
    void buildContent();
    QWidget* buildDetailCard();
    void selectionChanged();
    void showDetail(const TranscriptionRecord* record);
    void updateActionAvailability();
    const TranscriptionRecord* shownRecord() const;

    TranscriptionHistoryStore& store_;
    EmbeddablePageWindow page_;
    QTableView* tableView_;
    StoreTableModel* model_;
    QPlainTextEdit* textView_;
    TavoLabel* countLabel_;
    TavoLabel* statusLabel_;
    TavoActionButton* copyButton_ = nullptr;
    TavoActionButton* deleteButton_ = nullptr;
    TavoActionButton* clearButton_ = nullptr;
    TavoDataSurfaceView* tableSurface_ = nullptr;
    TavoEmptyStateView* detailEmptyState_;
    QUuid shownId_;
};

} // namespace tavo
