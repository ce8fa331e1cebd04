#pragma once

#include "core/AppContextSnapshot.h"
#include "ui/OwnedPage.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace tavo {

class ConfidenceReviewStore;
class ContextVocabularyStore;
class CorrectionMemoryStore;
class PrivateZoneStore;
class StoreTableModel;
class TavoActionButton;
class TavoDataSurfaceView;
class TavoLabel;
class TavoNavButton;
class VoiceSnippetStore;

// The Personalization Studio: everything Tavo learns and keeps about the user's language and
// apps, on five pages (Learning, Vocabulary, Snippets, Private Apps, Confidence) chosen from a
// sidebar. Its own window ("Tavo Personalization Studio") is shown only by the preview; the
// application hosts single pages in the workbench. The studio follows every change of its
// stores. Each page carries its own status line, so messages show wherever the page is.
//
// Every action works on the record the user chose, found by its id when the action runs: a
// record arriving or leaving in the background never redirects it to a neighbour.
class PersonalizationWindowController : public QObject {
    Q_OBJECT
public:
    enum Page { learning, vocabulary, snippets, privateApps, confidence, pageCount };
    // The window is designed for this size at least; a page that needs more raises it.
    static constexpr QSize windowMinimum{1080, 820};

    struct Stores {
        CorrectionMemoryStore& corrections;
        ContextVocabularyStore& vocabulary;
        VoiceSnippetStore& snippets;
        PrivateZoneStore& privateApps;
        ConfidenceReviewStore& reviews;
    };
    // The shared stores of the application.
    static Stores sharedStores();

    // Where vocabulary imports come from. Each import calls `done` on the main thread with the
    // number of new terms or an error text, unless `context` is gone by then.
    struct Importers {
        using Done = std::function<void(int added, const QString& error)>;
        enum class FileKind { contacts, calendar };
        // With an empty `file`, the desktop's own address books (calendars); else that file.
        std::function<void(const QString& file, QObject* context, Done done)> contacts;
        std::function<void(const QString& file, QObject* context, Done done)> calendar;
        std::function<void(const QString& folder, QObject* context, Done done)> project;
        // The folder the user chose; nothing when they cancelled.
        std::function<std::optional<QString>()> chooseFolder;
        // The vCard or iCalendar file the user chose; nothing when they cancelled.
        std::function<std::optional<QString>(FileKind kind)> chooseFile;
    };
    // The address books, calendars and choosers of this desktop, into `store`.
    static Importers desktopImporters(ContextVocabularyStore& store);
    // Where the file chooser for an address book or calendar opens: the user's documents
    // folder, else the home folder.
    static QString importFileFolder();

    PersonalizationWindowController(Stores stores, Importers importers, QObject* parent = nullptr);
    ~PersonalizationWindowController() override;

    // Opens the window on `page` (when it is a page) for the application in `context`.
    void show(const std::optional<AppContextSnapshot>& context, std::optional<int> page);
    // The page, refreshed and taken out of the window, for the workbench; a new empty view for
    // an index that is not a page (nothing else changes then).
    QWidget* workbenchPage(const std::optional<AppContextSnapshot>& context, int page);
    void showPage(int index);
    // For the built-in checks: rereads every table, shows `page` in the window (0 Learning,
    // 2 Snippets, 3 Private Apps, 4 Confidence, ...) and lays the window out. An index that is
    // not a page does nothing.
    void prepareForDiagnostics(int page);
    int currentPage() const { return current_; }
    void reloadAll();

    // Learning.
    void approveSelectedSuggestion();
    void saveSelectedSuggestion();
    void rejectSuggestion();
    void removeCorrection();
    // Vocabulary.
    void addManualTerm();
    void removeVocabularyTerm();
    void importContacts();
    void importCalendar();
    void importProject();
    // Offered when an import of the desktop's own address books or calendars found nothing.
    void chooseImportFile();
    // Snippets, private apps and confidence reviews.
    void saveSnippet();
    void removeSnippet();
    void addPrivateBundle();
    void addOpeningApp();
    void removePrivateBundle();
    void copyAlternate();
    void removeConfidenceReview();
    void clearConfidenceReviews();

    // "73%" for 0.734; nothing sensible to show for a value that is not a percentage.
    static QString matchText(double similarity);

    QWidget* window() const { return window_.get(); }
    QWidget* page(int index) const;
    TavoLabel* pageTitleLabel() const { return pageTitle_; }
    TavoLabel* pageSubtitleLabel() const { return pageSubtitle_; }
    // The status line of a page.
    TavoLabel* statusLabel(int page) const;
    TavoNavButton* navButton(int index) const;
    QTableView* table(const QString& identifier) const;
    QLineEdit* snippetTriggerField() const { return snippetTrigger_; }
    QLineEdit* snippetTemplateField() const { return snippetTemplate_; }
    QLineEdit* privateBundleField() const { return privateBundle_; }
    QLineEdit* manualTermField() const { return manualTerm_; }
    QLineEdit* suggestionReplacementField() const { return suggestionReplacement_; }
    QComboBox* suggestionScopePopup() const { return suggestionScope_; }
    TavoLabel* suggestionHeardLabel() const { return suggestionHeard_; }
    TavoLabel* suggestionCountLabel() const { return suggestionCount_; }
    std::optional<QUuid> editingSuggestionId() const { return editingSuggestion_; }
    TavoActionButton* button(const QString& identifier) const;
    // "Choose a File…" beside the Vocabulary page's status line; hidden until offered.
    TavoActionButton* chooseFileButton() const { return chooseFile_; }
    std::optional<QUuid> editingSnippetId() const { return editingSnippet_; }
    const std::optional<AppContextSnapshot>& openingContext() const { return openingContext_; }

private:
    struct TableSpec;
    struct PageParts {
        // Ours for the studio's whole life; the workbench only borrows it.
        OwnedPage view;
        QPointer<TavoLabel> status;
    };

    void buildWindow();
    // Keeps a page for the studio's life; one the workbench gives back returns to the window
    // when it is the page the window shows.
    void adoptPage(int index, QWidget* view);
    QWidget* makeSidebar();
    QTableView* makeTable(const TableSpec& spec);
    TavoDataSurfaceView* surfaceFor(QTableView* table) const;
    QWidget* tablePage(int index, const QString& title, const QString& detail, QTableView* table,
                       const std::vector<QWidget*>& above, const std::vector<TavoActionButton*>& buttons,
                       QWidget* besideStatus = nullptr);
    void runFileImport(Importers::FileKind kind, const QString& file);
    QWidget* learningPage();
    QWidget* suggestionEditor();
    void beginEditingSelectedSuggestion();
    void clearSuggestionEditor();
    TavoActionButton* makeButton(const QString& title, int kind, const QString& identifier);
    void beginEditingSelectedSnippet();
    void updateActionAvailability();
    void setStatus(int page, const QString& text);
    void resetSnippetEditor();

    Stores stores_;
    Importers importers_;
    TavoActionButton* chooseFile_ = nullptr;
    // What "Choose a File…" imports while it is offered.
    std::optional<Importers::FileKind> fileOffer_;
    std::unique_ptr<QWidget> window_;
    TavoLabel* pageTitle_;
    TavoLabel* pageSubtitle_;
    QVBoxLayout* host_ = nullptr;
    std::array<TavoNavButton*, pageCount> navButtons_{};
    std::array<PageParts, pageCount> pages_{};
    std::vector<std::pair<QTableView*, StoreTableModel*>> tables_;
    std::vector<std::pair<QTableView*, TavoDataSurfaceView*>> surfaces_;
    std::vector<TavoActionButton*> buttons_;
    QLineEdit* snippetTrigger_ = nullptr;
    QLineEdit* snippetTemplate_ = nullptr;
    QLineEdit* privateBundle_ = nullptr;
    QLineEdit* manualTerm_ = nullptr;
    QLineEdit* suggestionReplacement_ = nullptr;
    QComboBox* suggestionScope_ = nullptr;
    TavoLabel* suggestionHeard_ = nullptr;
    TavoLabel* suggestionCount_ = nullptr;
    std::optional<QUuid> editingSuggestion_;
    std::optional<AppContextSnapshot> openingContext_;
    std::optional<QUuid> editingSnippet_;
    int current_ = learning;
    bool reloading_ = false;
};

} // namespace tavo
