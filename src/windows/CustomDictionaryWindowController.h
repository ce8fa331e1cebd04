#pragma once

#include "windows/EmbeddablePageWindow.h"

#include <QObject>
#include <QUuid>

class QLineEdit;
class QTableView;

namespace tavo {

class CustomDictionaryStore;
class StoreTableModel;
class TavoActionButton;
class TavoDataSurfaceView;
class TavoLabel;

// The Dictionary page: the custom dictionary's entries in a table, a form that adds an entry or
// replaces the one heard the same way, and deletion after a confirmation. Its own window
// ("Tavo Dictionary") is shown only by the preview; the application lends its content to the
// workbench. The store announces nothing, so the page reloads after its own changes and
// whoever shows it reloads it first.
class CustomDictionaryWindowController : public QObject {
    Q_OBJECT
public:
    explicit CustomDictionaryWindowController(CustomDictionaryStore& store, QObject* parent = nullptr);
    ~CustomDictionaryWindowController() override;

    // Rereads the table, the count and the empty state.
    void reload();
    void addEntry();
    void deleteSelected();

    QWidget* window() const { return page_.window(); }
    // The page for the workbench, taken out of its window on first use.
    QWidget* embeddedView() { return page_.takeContentView(); }
    void showWindow() { page_.showCentred(); }

    QTableView* tableView() const { return tableView_; }
    QLineEdit* spokenField() const { return spokenField_; }
    QLineEdit* replacementField() const { return replacementField_; }
    TavoLabel* countLabel() const { return countLabel_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    TavoActionButton* addButton() const { return addButton_; }
    TavoActionButton* deleteButton() const { return deleteButton_; }
    TavoDataSurfaceView* tableSurface() const { return tableSurface_; }

private:
    void buildContent();
    void updateActionAvailability();
    void setStatus(const QString& text);

    CustomDictionaryStore& store_;
    EmbeddablePageWindow page_;
    QTableView* tableView_;
    StoreTableModel* model_;
    QLineEdit* spokenField_;
    QLineEdit* replacementField_;
    TavoLabel* countLabel_;
    TavoLabel* statusLabel_;
    TavoActionButton* addButton_ = nullptr;
    TavoActionButton* deleteButton_ = nullptr;
    TavoDataSurfaceView* tableSurface_ = nullptr;
};

} // namespace tavo
