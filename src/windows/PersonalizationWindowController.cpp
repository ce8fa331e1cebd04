/*
 * Builds and runs a paged window for looking through and editing five stores: learned corrections,
 * vocabulary, snippets, private apps and confidence reviews. Tables read their rows straight from
 * the stores through small functions, and a change notification from a store leads to reloadAll,
 * which refreshes the lists and then the buttons. buildWindow has to create the tables before the
 * pages, because the pages look them up by identifier. A page is a widget that showPage puts into
 * this window or workbenchPage lends to another host, so it sits in one place at a time. The flag
 * reloading_ keeps selection changes made by a reload from reaching the editors.
 */
#include "windows/PersonalizationWindowController.h"

#include "core/NotificationCenter.h"
#include "core/PrivateZoneStore.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoMotion.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"
#include "windows/PageLabel.h"
#include "windows/StoreTableModel.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {
namespace {

namespace P = TavoPalette;

// Texts and symbol name for one page. The title serves both the sidebar button and the heading
// above the page, so changing it changes both.
struct PageMetadata {
    QString title;
    QString subtitle;
    QString symbol;
};

// Indexed by page number, so the entries must stay in the order of the page constants. One entry
// too many fails to compile, but one too few leaves empty strings without an error. The strings
// are set up when the program starts, so a controller must not be built from another file's static
// initialisation.
const std::array<PageMetadata, PersonalizationWindowController::pageCount> pageMetadata{{
    {QStringLiteral("Learning"), QStringLiteral("Approve what Tavo learns from your edits."),
     QStringLiteral("brain.head.profile")},
    {QStringLiteral("Vocabulary"), QStringLiteral("Give distinctive names and terms the spelling they deserve."),
     QStringLiteral("textformat.abc")},
    {QStringLiteral("Snippets"), QStringLiteral("Turn a spoken trigger into a complete reusable response."),
     QStringLiteral("quote.bubble")},
    {QStringLiteral("Private Apps"), QStringLiteral("Choose where Tavo should leave no memory behind."),
     QStringLiteral("hand.raised.fill")},
    {QStringLiteral("Confidence"),
     QStringLiteral("Review only the transcriptions where local models strongly disagree."),
     QStringLiteral("checkmark.seal")},
}};

namespace Id {
// These strings become object names, and table() and button() find their widgets by comparing
// them. The same constant must therefore be used when a widget is made and when it is looked up,
// and no two tables or two buttons may share one.
const QString suggestions = QStringLiteral("tavo.personalization.suggestions");
const QString corrections = QStringLiteral("tavo.personalization.corrections");
const QString vocabulary = QStringLiteral("tavo.personalization.vocabulary");
const QString snippets = QStringLiteral("tavo.personalization.snippets");
const QString privateApps = QStringLiteral("tavo.personalization.private-apps");
const QString confidence = QStringLiteral("tavo.personalization.confidence");
const QString approve = QStringLiteral("tavo.personalization.approve");
const QString saveSuggestion = QStringLiteral("tavo.personalization.save-suggestion");
const QString removeSuggestion = QStringLiteral("tavo.personalization.remove-suggestion");
const QString forget = QStringLiteral("tavo.personalization.forget");
const QString addTerm = QStringLiteral("tavo.personalization.add-term");
const QString removeTerm = QStringLiteral("tavo.personalization.remove-term");
const QString saveSnippet = QStringLiteral("tavo.personalization.save-snippet");
const QString removeSnippet = QStringLiteral("tavo.personalization.remove-snippet");
const QString addPrivateApp = QStringLiteral("tavo.personalization.add-private-app");
const QString removePrivateApp = QStringLiteral("tavo.personalization.remove-private-app");
const QString copyAlternate = QStringLiteral("tavo.personalization.copy-alternate");
const QString dismissReview = QStringLiteral("tavo.personalization.dismiss-review");
const QString clearReviews = QStringLiteral("tavo.personalization.clear-reviews");
} // namespace Id

// No identifier means the entry applies in all apps. An identifier that is present is shown as it
// is, even if it is empty.
QString scopeText(const std::optional<QString>& bundleIdentifier) {
    return bundleIdentifier ? *bundleIdentifier : QStringLiteral("Everywhere");
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a new source is added.
QString sourceText(ContextTermSource source) {
    switch (source) {
    case ContextTermSource::contacts: return QStringLiteral("Contacts");
    case ContextTermSource::calendar: return QStringLiteral("Calendar");
    case ContextTermSource::project: return QStringLiteral("Project");
    case ContextTermSource::manual: return QStringLiteral("Manual");
    }
    // Reached only by a value that matches none of the cases, which then shows as an empty cell.
    return {};
}

// A private application is an identifier, not a record with an id; it is named by a stable id
// derived from its identifier, the way the list itself compares them (ignoring case).
QUuid privateAppId(const QString& bundleIdentifier) {
    // A version 5 UUID is a hash of the namespace and the name, so the same identifier gives the
    // same id in each run and nothing has to be stored. "Org.App" and "org.app" are both hashed as
    // "org.app" and share one id. Changing the namespace changes the id of each entry.
    static const QUuid space(QStringLiteral("{5b0f4a52-8d37-4c2e-9a51-0c1f3e7d2b64}"));
    return QUuid::createUuidV5(space, bundleIdentifier.toLower());
}

// The field must already exist, since the pointer is not checked. Text made up only of spaces
// comes back empty, which is how the button rules treat it as blank.
QString trimmed(const QLineEdit* field) { return field->text().trimmed(); }

} // namespace

// Describes one table for makeTable. The three functions must agree with one another: idAt and
// text index the store's list without a bounds check, so they may only be called with rows from 0
// up to rowCount() minus 1.
struct PersonalizationWindowController::TableSpec {
    QString identifier;
    std::vector<std::tuple<QString, QString, int>> columns; // identifier, title, width
    std::function<int()> rowCount;
    // Gives the row's identity apart from its position, so a selection can be named by id when
    // rows move. A null id must not be returned, because a null selected id is read as no
    // selection.
    std::function<QUuid(int)> idAt;
    // The second argument is the column's identifier, the first item of its tuple, and not the
    // title the user sees. Titles can be reworded without touching these functions.
    std::function<QString(int, const QString&)> text;
    // Handed to the surface around the table, which reloadAll marks as empty when the model has no
    // rows.
    QString emptySymbol, emptyTitle, emptyDetail;
};

// The values are matched to the fields of Stores by position, so this order must follow the order
// of its fields.
PersonalizationWindowController::Stores PersonalizationWindowController::sharedStores() {
    return {CorrectionMemoryStore::shared(), ContextVocabularyStore::shared(), VoiceSnippetStore::shared(),
            PrivateZoneStore::shared(), ConfidenceReviewStore::shared()};
}

QString PersonalizationWindowController::matchText(double similarity) {
    const double percent = std::trunc(similarity * 100);
    // Converting a double to int is undefined when the value does not fit, so this test must come
    // before the cast. NaN, infinity and values beyond the int range give a dash instead.
    if (!std::isfinite(percent) || std::abs(percent) > std::numeric_limits<int>::max()) return QStringLiteral("—");
    return QString::number(static_cast<int>(percent)) + QLatin1Char('%');
}

// The title and subtitle labels are made in the initialiser list because buildWindow, called from
// the body, places them in the header. They start with the first page's texts and are replaced by
// each call to showPage.
PersonalizationWindowController::PersonalizationWindowController(Stores stores, Importers importers, QObject* parent)
    : QObject(parent), stores_(stores), importers_(std::move(importers)), window_(std::make_unique<QWidget>()),
      pageTitle_(makePageLabel(pageMetadata[0].title, 27, QFont::Bold, P::primaryText())),
      pageSubtitle_(makePageLabel(pageMetadata[0].subtitle, 13.5, QFont::Normal, P::secondaryText())) {
    buildWindow();
    // The five notifications share one handler that reloads the whole window. Which store changed
    // does not matter to it, so a newly added store needs its notification in this list and
    // nothing more here.
    for (const QString& name : {Notification::correctionMemoryDidChange, Notification::contextVocabularyDidChange,
                                Notification::voiceSnippetsDidChange, Notification::privateZonesDidChange,
                                Notification::confidenceReviewsDidChange})
        NotificationCenter::shared().observe(name, this, [this](QObject*) { reloadAll(); });
    // No text or selection has changed yet, so no signal has set the buttons. This call gives them
    // their first state, with actions that lack a selection or text disabled.
    updateActionAvailability();
}

// Defined here, where QWidget is a complete type, because the unique_ptr in window_ needs that to
// delete the window.
PersonalizationWindowController::~PersonalizationWindowController() = default;

// Hands a finished page over to its slot in pages_. The slot keeps the widget whether it is shown
// here, put aside or lent to another host.
void PersonalizationWindowController::adoptPage(int index, QWidget* view) {
    // When the callback runs, it shows the page in this window only if that page is still the
    // current one. For a different index it does nothing, so a page cannot push out the one chosen
    // since. The index is captured by value because the callback outlives this call.
    pages_[index].view.adopt(view, [this, index](QWidget*) {
        if (index == current_) showPage(index);
    });
}

// Null for an index out of range, so a caller must check the result before using it.
QWidget* PersonalizationWindowController::page(int index) const {
    return index >= 0 && index < pageCount ? pages_[index].view.get() : nullptr;
}

// Null for an index out of range. setStatus relies on this to ignore a bad page number.
TavoLabel* PersonalizationWindowController::statusLabel(int page) const {
    return page >= 0 && page < pageCount ? pages_[page].status : nullptr;
}

TavoNavButton* PersonalizationWindowController::navButton(int index) const {
    return index >= 0 && index < pageCount ? navButtons_[index] : nullptr;
}

// Searches the tables registered by makeTable and gives null for an unknown identifier.
// updateActionAvailability dereferences the result without a check, so the identifiers it asks for
// must belong to tables that exist by then.
QTableView* PersonalizationWindowController::table(const QString& identifier) const {
    for (const auto& [view, model] : tables_)
        if (view->objectName() == identifier) return view;
    return nullptr;
}

// Finds only buttons that makeButton was given an identifier for. Null for an unknown one, which
// the enabling code in updateActionAvailability tolerates.
TavoActionButton* PersonalizationWindowController::button(const QString& identifier) const {
    for (TavoActionButton* b : buttons_)
        if (b->objectName() == identifier) return b;
    return nullptr;
}

// Maps a table to the surface that wraps it. The page builders and reloadAll use the result
// unchecked, so a table passed here must come from makeTable.
TavoDataSurfaceView* PersonalizationWindowController::surfaceFor(QTableView* table) const {
    for (const auto& [view, surface] : surfaces_)
        if (view == table) return surface;
    return nullptr;
}

// The kind travels as an int and is cast back here, so callers must pass a value of
// TavoActionButton::Kind. The button has no parent yet and gets one when a layout takes it in.
TavoActionButton* PersonalizationWindowController::makeButton(const QString& title, int kind,
                                                              const QString& identifier) {
    auto* button = new TavoActionButton(title, static_cast<TavoActionButton::Kind>(kind));
    button->setObjectName(identifier);
    // A button without an identifier is not registered, so button() cannot find it and
    // updateActionAvailability never changes its state. That suits actions such as the imports,
    // which depend on neither a selection nor a field.
    if (!identifier.isEmpty()) buttons_.push_back(button);
    return button;
}

// Builds the view, its model and the surface around them, and registers both pairs. Only the view
// is returned, and the surface is fetched later with surfaceFor. The spec is usually a temporary,
// so whatever must last is copied out of it.
QTableView* PersonalizationWindowController::makeTable(const TableSpec& spec) {
    auto* view = new QTableView;
    view->setObjectName(spec.identifier);
    std::vector<StoreTableModel::Column> columns;
    for (const auto& [identifier, title, width] : spec.columns)
        columns.push_back({identifier, title});
    // The cell function captures its own copy of spec.text, since a reference into the spec would
    // dangle once the caller's statement ends. The model is given the controller as its parent and
    // so is deleted with it.
    auto* model = new StoreTableModel(std::move(columns),
                                      {.rowCount = spec.rowCount,
                                       .idAt = spec.idAt,
                                       .cell =
                                           [text = spec.text](int row, const QString& column) {
                                               return StoreTableModel::Cell{text(row, column), TavoFont::system(13)};
                                           }},
                                      this);
    // This must come before the header and selection code below. The header has no sections to
    // size until the view has a model, and a view given a model also gets a new selection model,
    // so an earlier connection would miss the changes.
    model->attach(*view);
    TavoTableRowView::install(view);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(36);
    QHeaderView* header = view->horizontalHeader();
    header->setMinimumSectionSize(70);
    for (int i = 0; i < static_cast<int>(spec.columns.size()); ++i)
        header->resizeSection(i, std::get<2>(spec.columns[i]));
    // The confidence table gives its spare width to the primary result, the others to their last column.
    const int stretching = spec.identifier == Id::confidence ? 0 : static_cast<int>(spec.columns.size()) - 1;
    // Stretch overrides the width set for this one section in the loop above. Vocabulary has three
    // columns, so section 2 stretches, while confidence stretches section 0. A spec without
    // columns would give -1, so at least one is required.
    header->setSectionResizeMode(stretching, QHeaderView::Stretch);
    // From here on table() can find the view and reloadAll includes it.
    tables_.emplace_back(view, model);
    auto* surface = new TavoDataSurfaceView(view, spec.emptySymbol, spec.emptyTitle, spec.emptyDetail);
    surfaces_.emplace_back(view, surface);
    // A selection made by the user first fills the matching editor and then updates the buttons.
    // The order matters because the buttons for a suggestion depend on the editor's contents and
    // on editingSuggestion_.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
        // A reload can change the selection too. Without this guard it would load the selected row
        // into an editor and overwrite what the user is typing. Nothing is missed, because
        // reloadAll updates the buttons itself at the end.
        if (reloading_) return;
        if (view->objectName() == Id::snippets) beginEditingSelectedSnippet();
        if (view->objectName() == Id::suggestions) beginEditingSelectedSuggestion();
        updateActionAvailability();
    });
    return view;
}

// Runs once, from the constructor, and its order matters: first the tables, then the pages that
// hold them, then the signals of the fields, then the sidebar, and last showPage, which needs the
// host layout and the navigation buttons.
void PersonalizationWindowController::buildWindow() {
    window_->setWindowTitle(QStringLiteral("Tavo Personalization Studio"));
    window_->resize(1180, 900);
    window_->setMinimumSize(windowMinimum);
    auto* backdrop = new TavoBackdropView;
    auto* fill = new QVBoxLayout(window_.get());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(backdrop);

    // The functions below capture this by reference, which binds them to the stores_ member itself
    // and not to the local name. They stay valid after this method returns, for as long as the
    // controller lives.
    auto& s = stores_;
    // The returned view is not kept for this table or the next one, because learningPage looks
    // both up by identifier.
    makeTable({Id::suggestions,
               {{QStringLiteral("heard"), QStringLiteral("Tavo heard"), 190},
                {QStringLiteral("replacement"), QStringLiteral("You changed it to"), 210},
                {QStringLiteral("scope"), QStringLiteral("App"), 130}},
               [&s] { return static_cast<int>(s.corrections.suggestions().size()); },
               [&s](int row) { return s.corrections.suggestions()[row].id; },
               [&s](int row, const QString& column) {
                   const auto& item = s.corrections.suggestions()[row];
                   if (column == QLatin1String("heard")) return item.heard;
                   if (column == QLatin1String("replacement")) return item.replacement;
                   return scopeText(item.bundleIdentifier);
               },
               QStringLiteral("checkmark.seal"),
               QStringLiteral("No suggestions waiting"),
               QStringLiteral("Tavo will place repeated corrections here for your approval.")});
    makeTable({Id::corrections,
               {{QStringLiteral("heard"), QStringLiteral("Heard"), 190},
                {QStringLiteral("replacement"), QStringLiteral("Use"), 210},
                {QStringLiteral("scope"), QStringLiteral("Scope"), 130}},
               [&s] { return static_cast<int>(s.corrections.corrections().size()); },
               [&s](int row) { return s.corrections.corrections()[row].id; },
               [&s](int row, const QString& column) {
                   const auto& item = s.corrections.corrections()[row];
                   if (column == QLatin1String("heard")) return item.heard;
                   if (column == QLatin1String("replacement")) return item.replacement;
                   return scopeText(item.bundleIdentifier);
               },
               QStringLiteral("text.badge.checkmark"),
               QStringLiteral("No approved rules yet"),
               QStringLiteral("Approve a suggestion to create your first local spelling rule.")});
    QTableView* vocabularyView =
        makeTable({Id::vocabulary,
                   {{QStringLiteral("value"), QStringLiteral("Term"), 320},
                    {QStringLiteral("source"), QStringLiteral("Source"), 140},
                    {QStringLiteral("scope"), QStringLiteral("Scope"), 160}},
                   [&s] { return static_cast<int>(s.vocabulary.terms().size()); },
                   [&s](int row) { return s.vocabulary.terms()[row].id; },
                   [&s](int row, const QString& column) {
                       const auto& item = s.vocabulary.terms()[row];
                       if (column == QLatin1String("value")) return item.value;
                       if (column == QLatin1String("source")) return sourceText(item.source);
                       return scopeText(item.bundleIdentifier);
                   },
                   QStringLiteral("textformat.abc"),
                   QStringLiteral("No vocabulary terms yet"),
                   QStringLiteral("Add an exact spelling or import names from a source you approve.")});
    QTableView* snippetsView =
        makeTable({Id::snippets,
                   {{QStringLiteral("trigger"), QStringLiteral("Spoken trigger"), 260},
                    {QStringLiteral("template"), QStringLiteral("Inserted template"), 380}},
                   [&s] { return static_cast<int>(s.snippets.snippets().size()); },
                   [&s](int row) { return s.snippets.snippets()[row].id; },
                   [&s](int row, const QString& column) {
                       const auto& item = s.snippets.snippets()[row];
                       return column == QLatin1String("trigger") ? item.trigger : item.templateText;
                   },
                   QStringLiteral("quote.bubble"),
                   QStringLiteral("No voice snippets yet"),
                   QStringLiteral("Create a spoken trigger that inserts reusable text instantly.")});
    // A private app is a bare string, so its row id is computed with privateAppId. The text
    // function ignores the column because this table has only one.
    QTableView* privateAppsView =
        makeTable({Id::privateApps,
                   {{QStringLiteral("bundle"), QStringLiteral("Private application identifier"), 640}},
                   [&s] { return static_cast<int>(s.privateApps.bundleIdentifiers().size()); },
                   [&s](int row) { return privateAppId(s.privateApps.bundleIdentifiers()[row]); },
                   [&s](int row, const QString&) { return s.privateApps.bundleIdentifiers()[row]; },
                   QStringLiteral("hand.raised"),
                   QStringLiteral("No private apps added"),
                   QStringLiteral("Secure text fields are always private. Add an app for broader private behavior.")});
    QTableView* confidenceView =
        makeTable({Id::confidence,
                   {{QStringLiteral("primary"), QStringLiteral("Primary result"), 290},
                    {QStringLiteral("alternate"), QStringLiteral("Whisper alternative"), 290},
                    {QStringLiteral("score"), QStringLiteral("Match"), 70}},
                   [&s] { return static_cast<int>(s.reviews.reviews().size()); },
                   [&s](int row) { return s.reviews.reviews()[row].id; },
                   [&s](int row, const QString& column) {
                       const auto& item = s.reviews.reviews()[row];
                       if (column == QLatin1String("primary")) return item.primaryText;
                       if (column == QLatin1String("alternate")) return item.alternateText;
                       return matchText(item.similarity);
                   },
                   QStringLiteral("checkmark.seal"),
                   QStringLiteral("No confidence reviews"),
                   QStringLiteral("Tavo only saves a review when two local models strongly disagree.")});

    using K = TavoActionButton::Kind;
    // Needs the suggestions and corrections tables from above. It also creates
    // suggestionReplacement_, which the loop over the fields further down connects.
    adoptPage(learning, learningPage());

    manualTerm_ = new QLineEdit;
    manualTerm_->setPlaceholderText(QStringLiteral("Add a name, company, acronym, or project term"));
    manualTerm_->setAccessibleName(QStringLiteral("Vocabulary term"));
    manualTerm_->setMinimumWidth(380);
    styleRowField(manualTerm_);
    auto* addTerm = makeButton(QStringLiteral("Add Term"), int(K::primary), Id::addTerm);
    // The three import buttons get an empty identifier and so stay out of
    // updateActionAvailability.
    auto* importContactsButton = makeButton(QStringLiteral("Import Contacts"), int(K::secondary), QString());
    auto* importCalendarButton = makeButton(QStringLiteral("Import Calendar"), int(K::secondary), QString());
    auto* importProjectButton = makeButton(QStringLiteral("Import Project Folder…"), int(K::secondary), QString());
    auto* removeTerm = makeButton(QStringLiteral("Remove Selected"), int(K::danger), Id::removeTerm);
    connect(addTerm, &TavoActionButton::clicked, this, &PersonalizationWindowController::addManualTerm);
    // Return in the field calls the handler directly, whatever the state of Add Term. The handler
    // can therefore be reached with a blank field even though the button is disabled then.
    connect(manualTerm_, &QLineEdit::returnPressed, this, &PersonalizationWindowController::addManualTerm);
    connect(importContactsButton, &TavoActionButton::clicked, this, &PersonalizationWindowController::importContacts);
    connect(importCalendarButton, &TavoActionButton::clicked, this, &PersonalizationWindowController::importCalendar);
    connect(importProjectButton, &TavoActionButton::clicked, this, &PersonalizationWindowController::importProject);
    connect(removeTerm, &TavoActionButton::clicked, this, &PersonalizationWindowController::removeVocabularyTerm);
    chooseFile_ = makeButton(QStringLiteral("Choose a File\u2026"), int(K::secondary),
                             QStringLiteral("tavo.personalization.choose-import-file"));
    // As tall as the status line allows, so that offering it does not push the page up.
    chooseFile_->setFixedHeight(28);
    // A widget hidden explicitly stays hidden when its page is shown, so the offer appears only
    // once something shows the button itself.
    chooseFile_->setVisible(false);
    connect(chooseFile_, &TavoActionButton::clicked, this, &PersonalizationWindowController::chooseImportFile);
    auto* termRow = new QWidget;
    auto* termRowLayout = new QHBoxLayout(termRow);
    termRowLayout->setContentsMargins(0, 0, 0, 0);
    termRowLayout->setSpacing(8);
    // The stretch factor gives the row's spare width to the field and leaves the button at its own
    // size.
    termRowLayout->addWidget(manualTerm_, 1);
    termRowLayout->addWidget(addTerm);
    adoptPage(
        vocabulary,
        tablePage(vocabulary, QStringLiteral("Context vocabulary"),
                  QStringLiteral(
                      "Tavo uses conservative, local spelling correction for distinctive terms. Imports store names "
                      "only—not contact details, event notes, or project contents."),
                  vocabularyView,
                  {tavoFieldGroup(QStringLiteral("Name, company, acronym, or project term"),
                                  QStringLiteral("Use the exact spelling you want Tavo to insert."), termRow)},
                  {importContactsButton, importCalendarButton, importProjectButton, removeTerm}, chooseFile_));

    snippetTrigger_ = new QLineEdit;
    snippetTrigger_->setPlaceholderText(QStringLiteral("Spoken trigger, e.g. insert my scheduling link"));
    snippetTrigger_->setAccessibleName(QStringLiteral("Spoken snippet trigger"));
    snippetTemplate_ = new QLineEdit;
    snippetTemplate_->setPlaceholderText(QStringLiteral("Template; supports {{date}}, {{time}}, and {{clipboard}}"));
    snippetTemplate_->setAccessibleName(QStringLiteral("Snippet text to insert"));
    auto* save = makeButton(QStringLiteral("Save Snippet"), int(K::primary), Id::saveSnippet);
    auto* removeSnippetButton = makeButton(QStringLiteral("Remove Selected"), int(K::danger), Id::removeSnippet);
    connect(save, &TavoActionButton::clicked, this, &PersonalizationWindowController::saveSnippet);
    connect(removeSnippetButton, &TavoActionButton::clicked, this, &PersonalizationWindowController::removeSnippet);
    adoptPage(
        snippets,
        tablePage(snippets, QStringLiteral("Voice snippets"),
                  QStringLiteral(
                      "If a dictation exactly matches a trigger, Tavo inserts the template instantly without an AI "
                      "pass."),
                  snippetsView,
                  {tavoFieldGroup(QStringLiteral("Spoken trigger"),
                                  QStringLiteral("The exact phrase that activates this snippet."), snippetTrigger_),
                   tavoFieldGroup(QStringLiteral("Inserted text"),
                                  QStringLiteral("Supports {{date}}, {{time}}, and {{clipboard}}."), snippetTemplate_)},
                  {save, removeSnippetButton}));

    privateBundle_ = new QLineEdit;
    privateBundle_->setPlaceholderText(QStringLiteral("org.gnome.Evolution"));
    privateBundle_->setAccessibleName(QStringLiteral("Private application identifier"));
    privateBundle_->setMinimumWidth(380);
    styleRowField(privateBundle_);
    auto* addBundle = makeButton(QStringLiteral("Add App ID"), int(K::primary), Id::addPrivateApp);
    auto* addOpening = makeButton(QStringLiteral("Add App I Was Using"), int(K::secondary), QString());
    auto* removeBundle = makeButton(QStringLiteral("Remove Selected"), int(K::danger), Id::removePrivateApp);
    connect(addBundle, &TavoActionButton::clicked, this, &PersonalizationWindowController::addPrivateBundle);
    connect(addOpening, &TavoActionButton::clicked, this, &PersonalizationWindowController::addOpeningApp);
    connect(removeBundle, &TavoActionButton::clicked, this, &PersonalizationWindowController::removePrivateBundle);
    // As with vocabulary terms, Return bypasses the button's disabled state, so addPrivateBundle
    // can be called with a blank field.
    connect(privateBundle_, &QLineEdit::returnPressed, this, &PersonalizationWindowController::addPrivateBundle);
    auto* bundleRow = new QWidget;
    auto* bundleRowLayout = new QHBoxLayout(bundleRow);
    bundleRowLayout->setContentsMargins(0, 0, 0, 0);
    bundleRowLayout->setSpacing(8);
    bundleRowLayout->addWidget(privateBundle_, 1);
    bundleRowLayout->addWidget(addBundle);
    adoptPage(
        privateApps,
        tablePage(privateApps, QStringLiteral("Private zones"),
                  QStringLiteral(
                      "Tavo still dictates normally, but skips history, correction learning, contextual vocabulary, "
                      "and confidence reviews in these apps. Secure text fields are always private."),
                  privateAppsView,
                  {tavoFieldGroup(
                      QStringLiteral("Application identifier"),
                      QStringLiteral("Example: org.gnome.Evolution. Tavo continues dictating but keeps no optional "
                                     "memory there."),
                      bundleRow)},
                  {addOpening, removeBundle}));

    auto* copy = makeButton(QStringLiteral("Copy Whisper Alternative"), int(K::primary), Id::copyAlternate);
    auto* dismiss = makeButton(QStringLiteral("Dismiss"), int(K::danger), Id::dismissReview);
    auto* clear = makeButton(QStringLiteral("Clear All"), int(K::danger), Id::clearReviews);
    connect(copy, &TavoActionButton::clicked, this, &PersonalizationWindowController::copyAlternate);
    connect(dismiss, &TavoActionButton::clicked, this, &PersonalizationWindowController::removeConfidenceReview);
    connect(clear, &TavoActionButton::clicked, this, &PersonalizationWindowController::clearConfidenceReviews);
    // This page has no input fields, so nothing is passed to go above the table.
    adoptPage(
        confidence,
        tablePage(confidence, QStringLiteral("Confidence reviews"),
                  QStringLiteral(
                      "Only strong disagreements appear here. The primary transcription is never delayed or silently "
                      "replaced."),
                  confidenceView, {}, {copy, dismiss, clear}));

    // textChanged also fires when code sets the text, unlike textEdited, so the buttons stay right
    // when an editor is filled from a selected row or cleared. The fields must all have been
    // created by now. The scope box is left out because no button depends on it.
    for (QLineEdit* field : {snippetTrigger_, snippetTemplate_, privateBundle_, manualTerm_, suggestionReplacement_})
        connect(field, &QLineEdit::textChanged, this, &PersonalizationWindowController::updateActionAvailability);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(pageTitle_);
    header->addWidget(pageSubtitle_);
    auto* hostWidget = new QWidget;
    // The layout is installed on hostWidget, so host_->parentWidget() returns that widget.
    // showPage compares with it to tell a page that sits in this window from one held by another
    // host.
    host_ = new QVBoxLayout(hostWidget);
    host_->setContentsMargins(0, 0, 0, 0);
    auto* main = new QVBoxLayout;
    // The top inset of 52 is also the sidebar's, so the page title and the brand row start at the
    // same height.
    main->setContentsMargins(32, 52, 28, 14);
    main->setSpacing(20);
    main->addLayout(header);
    main->addWidget(hostWidget, 1);
    auto* row = new QHBoxLayout(backdrop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    row->addLayout(main, 1);
    // Has to be last, since it adds the page to host_ and marks the navigation buttons that
    // makeSidebar has just created.
    showPage(learning);
}

// Builds the brand row, one navigation button for each page and the note at the bottom. It also
// fills navButtons_, which showPage uses without a null check.
QWidget* PersonalizationWindowController::makeSidebar() {
    auto* sidebar = new TavoSidebarView;
    sidebar->setFixedWidth(220);
    auto* stack = new QVBoxLayout(sidebar);
    stack->setContentsMargins(18, 52, 18, 24);
    stack->setSpacing(26);

    auto* icon = new TavoDecorativeImageView;
    icon->setFixedSize(44, 44);
    const QImage image = BundleResources::image(QStringLiteral("MenuBarIcon"));
    // If the image cannot be loaded, the icon stays blank but keeps its 44 by 44 space, so the
    // titles beside it do not move.
    if (!image.isNull()) icon->setImage(QPixmap::fromImage(image));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makePageLabel(QStringLiteral("Studio"), 20, QFont::Bold, P::primaryText()));
    titles->addWidget(makePageLabel(QStringLiteral("PERSONAL · PRIVATE"), 9.5, QFont::DemiBold, P::tertiaryText()));
    auto* brand = new QHBoxLayout;
    brand->setSpacing(12);
    brand->addWidget(icon, 0, Qt::AlignVCenter);
    brand->addLayout(titles, 1);
    stack->addLayout(brand);

    auto* navigation = new QVBoxLayout;
    navigation->setSpacing(6);
    for (int index = 0; index < pageCount; ++index) {
        auto* nav = new TavoNavButton(pageMetadata[index].title, pageMetadata[index].symbol);
        nav->setSelectedPage(index == 0);
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(nav, &TavoNavButton::clicked, this, [this, index] { showPage(index); });
        navButtons_[index] = nav;
        navigation->addWidget(nav);
    }
    stack->addLayout(navigation);
    // The stretch takes the spare height, which keeps the navigation at the top and pushes the
    // note to the bottom.
    stack->addStretch(1);
    auto* note = makePageLabel(QStringLiteral("Nothing in this studio leaves your computer."), 11.5, QFont::Normal,
                               P::secondaryText());
    note->setMaximumLines(3);
    stack->addWidget(note);
    return sidebar;
}

// Builds the page layout shared by the four pages with a single table: a card with texts, fields,
// table and buttons, and a status line below it. The table must come from makeTable. The widgets
// passed in get their parents from the layouts here, and besideStatus may be null.
QWidget* PersonalizationWindowController::tablePage(int index, const QString& title, const QString& detail,
                                                    QTableView* table, const std::vector<QWidget*>& above,
                                                    const std::vector<TavoActionButton*>& buttons,
                                                    QWidget* besideStatus) {
    auto* card = new TavoCardView;
    auto* content = new QVBoxLayout(card);
    content->setContentsMargins(18, 17, 18, 17);
    content->setSpacing(10);
    content->addWidget(makePageLabel(title, 17, QFont::DemiBold, P::primaryText()));
    auto* detailLabel = makePageLabel(detail, 12.5, QFont::Normal, P::secondaryText());
    detailLabel->setMaximumLines(3);
    content->addWidget(detailLabel);
    for (QWidget* view : above)
        content->addWidget(view);
    // The card's title and detail are the table's name and description for a screen reader.
    table->setAccessibleName(title);
    table->setAccessibleDescription(detail);
    // The surface goes into the layout in place of the bare table, since it wraps the table and
    // can show the empty state instead.
    TavoDataSurfaceView* surface = surfaceFor(table);
    surface->setMinimumHeight(250);
    content->addWidget(surface, 1);
    if (!buttons.empty()) {
        auto* actions = new QWidget;
        // The name is derived from the table's, so the row of buttons can be found on its own: the
        // vocabulary table gives "tavo.personalization.vocabulary.actions".
        actions->setObjectName(table->objectName() + QStringLiteral(".actions"));
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Every button as wide as the widest, the first at least 150.
        int width = 150;
        // The widest button has to be known before a size is fixed, hence two passes. With size
        // hints of 130, 185 and 140 the width goes from 150 to 185 and stays there, so all three
        // become 185. If no hint exceeds 150, they all get 150.
        for (TavoActionButton* button : buttons)
            width = std::max(width, button->sizeHint().width());
        for (TavoActionButton* button : buttons) {
            button->setFixedSize(width, 40);
            row->addWidget(button);
        }
        row->addStretch(1);
        content->addWidget(actions);
    }

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tavo.personalization.page.") + QString::number(index));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(card, 1);
    auto* status = makePageLabel(QString(), 12, QFont::Normal, P::secondaryText());
    // learningPage gives its status line the same name. showPage keeps at most one page in the
    // window, so a search by this name from the window does not meet two of them.
    status->setObjectName(QStringLiteral("tavo.personalization.status"));
    // With a companion widget the status shares a row with it, and the stretch at the end keeps
    // both to the left. Otherwise the label goes into the column directly.
    if (besideStatus) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // The offer follows the sentence it answers.
        row->addWidget(status);
        row->addWidget(besideStatus, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        column->addWidget(status);
    }
    // setStatus writes to the label through this pointer, so a page builder that leaves it unset
    // gives a page that cannot show messages.
    pages_[index].status = status;
    return view;
}

// Puts two tables on one page, suggestions above approved rules, which is why it does not use
// tablePage. It must set the page's status label itself for the same reason.
QWidget* PersonalizationWindowController::learningPage() {
    // The count, the widget below the table and the button may each be null and are then left out.
    // The suggestions section passes a count and an editor, the rules section only a button.
    auto section = [this](const QString& title, const QString& detail, TavoLabel* count, QTableView* table,
                          QWidget* below, TavoActionButton* button) {
        auto* card = new TavoCardView;
        auto* content = new QVBoxLayout(card);
        content->setContentsMargins(TavoMetrics::compactCardInsets);
        content->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(makePageLabel(title, 15, QFont::DemiBold, P::primaryText()));
        auto* detailLabel = makePageLabel(detail, 11, QFont::Normal, P::secondaryText());
        detailLabel->setMaximumLines(2);
        texts->addWidget(detailLabel);
        auto* header = new QHBoxLayout;
        header->addLayout(texts, 1);
        if (count) header->addWidget(count, 0, Qt::AlignVCenter);
        content->addLayout(header);
        table->setAccessibleName(title);
        table->setAccessibleDescription(detail);
        TavoDataSurfaceView* surface = surfaceFor(table);
        surface->setMinimumHeight(128);
        content->addWidget(surface, 1);
        if (below) content->addWidget(below);
        // Left alignment keeps the button at its own width; without it the column would stretch it
        // across the card.
        if (button) content->addWidget(button, 0, Qt::AlignLeft);
        return card;
    };
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tavo.personalization.learning-layout"));
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    // Created empty and filled in by reloadAll, so it must exist before the first reload.
    suggestionCount_ = makePageLabel(QString(), 10.5, QFont::Normal, P::secondaryText());
    auto* forgetButton =
        makeButton(QStringLiteral("Forget Selected Rule"), int(TavoActionButton::Kind::danger), Id::forget);
    forgetButton->setFixedHeight(40);
    connect(forgetButton, &TavoActionButton::clicked, this, &PersonalizationWindowController::removeCorrection);
    QWidget* suggestionsSection = section(QStringLiteral("Suggestions from recent edits"),
                                          QStringLiteral("Select one to correct it, approve it, or remove it."),
                                          suggestionCount_, table(Id::suggestions), suggestionEditor(), nullptr);
    suggestionsSection->setMinimumHeight(390);
    suggestionsSection->setObjectName(QStringLiteral("tavo.personalization.suggestions-section"));
    stack->addWidget(suggestionsSection, 1);
    stack->addWidget(
        section(QStringLiteral("Approved spelling rules"),
                QStringLiteral("Select a rule to remove it. Tavo applies approved rules before insertion."), nullptr,
                table(Id::corrections), nullptr, forgetButton),
        1);
    auto* status = makePageLabel(QString(), 12, QFont::Normal, P::secondaryText());
    status->setObjectName(QStringLiteral("tavo.personalization.status"));
    stack->addWidget(status);
    pages_[learning].status = status;
    return view;
}

// Creates the controls for changing one suggestion and keeps pointers to those that other methods
// fill, read or disable. The suggestion being edited is tracked by id in editingSuggestion_,
// separately from the table's selection.
QWidget* PersonalizationWindowController::suggestionEditor() {
    using K = TavoActionButton::Kind;
    suggestionHeard_ = makePageLabel(QStringLiteral("Select a suggestion above to review it."), 11.5, QFont::Normal,
                                     P::secondaryText());
    suggestionHeard_->setMaximumLines(2);
    suggestionReplacement_ = new QLineEdit;
    suggestionReplacement_->setObjectName(QStringLiteral("tavo.personalization.replacement"));
    suggestionReplacement_->setPlaceholderText(QStringLiteral("Enter the exact text Tavo should use"));
    suggestionReplacement_->setAccessibleName(QStringLiteral("Corrected text"));
    suggestionScope_ = new QComboBox;
    suggestionScope_->setObjectName(QStringLiteral("tavo.personalization.suggestion-scope"));
    suggestionScope_->addItems({QStringLiteral("Everywhere"), QStringLiteral("This app only")});
    auto* approve = makeButton(QStringLiteral("Approve Rule"), int(K::primary), Id::approve);
    auto* save = makeButton(QStringLiteral("Save Edit"), int(K::secondary), Id::saveSuggestion);
    auto* remove = makeButton(QStringLiteral("Remove Suggestion"), int(K::danger), Id::removeSuggestion);
    connect(approve, &TavoActionButton::clicked, this, &PersonalizationWindowController::approveSelectedSuggestion);
    connect(save, &TavoActionButton::clicked, this, &PersonalizationWindowController::saveSelectedSuggestion);
    connect(remove, &TavoActionButton::clicked, this, &PersonalizationWindowController::rejectSuggestion);

    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("tavo.personalization.suggestion-editor"));
    // The editor keeps the measure of its fields (360 + 14 + 160) on a wide page instead of
    // stretching its lines and buttons across the whole card.
    editor->setMaximumWidth(540);
    auto* stack = new QVBoxLayout(editor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(
        makePageLabel(QStringLiteral("Review selected suggestion"), 12.5, QFont::DemiBold, P::primaryText()));
    stack->addWidget(suggestionHeard_);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(14);
    QWidget* correctTo = tavoFieldGroup(QStringLiteral("Correct to"), QString(), suggestionReplacement_);
    correctTo->setFixedWidth(360);
    QWidget* apply = tavoFieldGroup(QStringLiteral("Apply"), QString(), suggestionScope_);
    apply->setFixedWidth(160);
    fields->addWidget(correctTo, 0, Qt::AlignBottom);
    fields->addWidget(apply, 0, Qt::AlignBottom);
    // Takes the width left over by the two fixed groups, so they stay together on the left.
    fields->addStretch(1);
    stack->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (TavoActionButton* b : {approve, save, remove}) {
        // Three buttons of 170 and two gaps of 8 make 526, which fits within the editor's maximum
        // width of 540. A wider button or a fourth one would not fit without raising that limit.
        b->setFixedSize(170, 40);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    stack->addWidget(makePageLabel(
        QStringLiteral("Only the correction and app identifier are stored—not the surrounding dictation."), 10.5,
        QFont::Normal, P::secondaryText()));
    return editor;
}

// Moves the window to a page: takes out the page that was there, reclaims the new one, updates
// heading and navigation, lays the page out and recomputes the minimum window size. An index out
// of range changes nothing.
void PersonalizationWindowController::showPage(int index) {
    if (index < 0 || index >= pageCount) return;
    // A page that is not shown leaves the window altogether (the destructor still owns it), so
    // nothing of it is found, focused or clicked through the window.
    for (PageParts& page : pages_)
        if (page.view && page.view->parentWidget() == host_->parentWidget()) page.view.putAside();
    // adoptPage's callback compares with this value, so from here on only the new page can bring
    // itself back into the window.
    current_ = index;
    // Shown here, the page is no longer lent: a host that still has it loses it.
    pages_[index].view.reclaim();
    pageTitle_->setText(pageMetadata[index].title);
    pageSubtitle_->setText(pageMetadata[index].subtitle);
    for (int i = 0; i < pageCount; ++i)
        navButtons_[i]->setSelectedPage(i == index);
    if (QWidget* view = pages_[index].view) {
        // workbenchPage sets insets on this same widget. They are reset here because the column
        // around the host already provides the distance to the edges.
        view->layout()->setContentsMargins(0, 0, 0, 0);
        host_->addWidget(view);
        // Qt hides a widget when its parent changes, so a page that has just been moved into the
        // host needs an explicit show.
        view->show();
    }
    // The window's least size holds the page it shows whole: its wrapping texts give it the height
    // it needs at the least width, and a shorter window would squeeze its cards over one another.
    if (QLayout* layout = window_->layout()) {
        // Drops the cached sizes, which still describe the previous page, before the new minimum
        // is measured.
        layout->invalidate();
        // Takes the larger value in each direction. If windowMinimum were 900 by 600 and the
        // layout needed 950 by 580, this gives 950 by 600. If the texts then needed a height of
        // 720 at width 950, the result would be 950 by 720.
        QSize minimum = windowMinimum.expandedTo(layout->totalMinimumSize());
        if (layout->hasHeightForWidth())
            minimum.setHeight(std::max(minimum.height(), layout->totalHeightForWidth(minimum.width())));
        // The calculation starts from windowMinimum each time, not from the last result, so the
        // limit drops again after a tall page gives way to a shorter one.
        window_->setMinimumSize(minimum);
    }
}

// Brings a page to its final content and layout without showing the window. Polishing applies the
// styles first, because they can change the sizes that the layout then works with. A page out of
// range is ignored.
void PersonalizationWindowController::prepareForDiagnostics(int page) {
    if (page < 0 || page >= pageCount) return;
    reloadAll();
    showPage(page);
    window_->ensurePolished();
    if (QLayout* layout = window_->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

// Remembers the context the window was opened from, refreshes the lists and then brings the window
// up. Without a valid page number the current page is kept, so reopening returns to where the user
// was.
void PersonalizationWindowController::show(const std::optional<AppContextSnapshot>& context, std::optional<int> page) {
    openingContext_ = context;
    reloadAll();
    if (page && *page >= 0 && *page < pageCount) showPage(*page);
    WindowPlacement::showCentred(*window_);
}

// Prepares a page as for this window and then hands it to another host. The same widget is used in
// both places, so typed text and selection go with it, and showing the page here later takes it
// back.
QWidget* PersonalizationWindowController::workbenchPage(const std::optional<AppContextSnapshot>& context, int index) {
    // A bad index gives a new empty widget and not null, so the caller still has something to
    // place.
    if (index < 0 || index >= pageCount) return new QWidget;
    openingContext_ = context;
    reloadAll();
    showPage(index);
    // Lending comes after showPage, which reclaims the page and sets its margins to zero. The
    // insets below would be lost if they were set before that call.
    QWidget* view = pages_[index].view.lend();
    // In the window the column around the host keeps the page off the edges; in the workbench
    // the page keeps its own distance from the sidebar, the tab rail and the window's edges.
    view->layout()->setContentsMargins(TavoMetrics::pageInsets);
    return view;
}

// Brings the whole window in line with the stores. It runs on each store notification and before a
// page is shown, so it must be harmless to call at any moment while the user is typing.
void PersonalizationWindowController::reloadAll() {
    // The editors and fields keep what the user typed; only the lists and the selections follow.
    reloading_ = true;
    for (const auto& [view, model] : tables_) {
        model->reload();
        // The row count is read after the model has reloaded; before that it would describe the
        // old list, and the empty message would lag one change behind.
        surfaceFor(view)->setEmpty(model->rowCount() == 0);
    }
    // Cleared before the editor and buttons are updated, so selection changes made by the user are
    // handled again.
    reloading_ = false;
    // The editor keeps what the user typed while its suggestion is still waiting; a suggestion
    // that left the list takes the editor with it.
    const auto& suggestions = stores_.corrections.suggestions();
    // none_of is true for an empty list, so the editor is also cleared when the last suggestion
    // has been approved or removed. With nothing being edited the first test is already true, and
    // the clearing keeps the editor in its blank state.
    if (!editingSuggestion_ || std::none_of(suggestions.begin(), suggestions.end(),
                                            [&](const auto& s) { return s.id == *editingSuggestion_; }))
        clearSuggestionEditor();
    // Only a count of exactly one is a special case, and its text is the same as the general form
    // would give; zero shows as "0 waiting".
    suggestionCount_->setText(suggestions.size() == 1
                                  ? QStringLiteral("1 waiting")
                                  : QString::number(suggestions.size()) + QStringLiteral(" waiting"));
    // The selection handler was silent during the reload, so the buttons are brought up to date
    // here, after the editor has settled.
    updateActionAvailability();
}

// A page number out of range has no label, and the message is then dropped.
void PersonalizationWindowController::setStatus(int page, const QString& text) {
    if (TavoLabel* label = statusLabel(page)) label->setText(text);
}

// Works out the state of the buttons afresh from the stores, the selections and the fields, and
// remembers nothing between calls. It can therefore be called after a change of whatever kind, but
// only once buildWindow has created the tables and fields it reads.
void PersonalizationWindowController::updateActionAvailability() {
    // A null id stands for no selection.
    auto selected = [this](const QString& id) { return !StoreTableModel::selectedId(*table(id)).isNull(); };
    auto enable = [this](const QString& id, bool on) {
        if (TavoActionButton* b = button(id)) b->setEnabled(on);
    };
    // The suggestion is found through the id being edited and not through the table's selection,
    // so the buttons act on what the editor shows. It stays null when nothing is being edited or
    // the suggestion has left the list.
    const CorrectionSuggestion* suggestion = nullptr;
    for (const auto& s : stores_.corrections.suggestions())
        if (editingSuggestion_ && s.id == *editingSuggestion_) suggestion = &s;
    const QString replacement = trimmed(suggestionReplacement_);
    // A rule must change something besides upper and lower case. If "tavoo" was heard, "Tavo" can
    // be approved, while "Tavoo" cannot because it is equal when case is ignored. A single letter
    // is too short. The length is measured after trimming, so added spaces do not help.
    const bool approvable =
        suggestion && replacement.size() >= 2 && replacement.compare(suggestion->heard, Qt::CaseInsensitive) != 0;
    enable(Id::approve, approvable);
    // Saving also needs a difference from the stored replacement, and here case counts: with
    // "Tavo" stored, typing "TAVO" enables Save Edit, while unchanged text leaves only approval
    // open.
    enable(Id::saveSuggestion, approvable && replacement != suggestion->replacement);
    // Removal does not depend on the typed text, so a suggestion can be removed even while its
    // replacement is blank or too short.
    enable(Id::removeSuggestion, suggestion != nullptr);
    suggestionReplacement_->setEnabled(suggestion != nullptr);
    suggestionScope_->setEnabled(suggestion != nullptr);
    enable(Id::forget, selected(Id::corrections));
    enable(Id::addTerm, !trimmed(manualTerm_).isEmpty());
    enable(Id::removeTerm, selected(Id::vocabulary));
    // Both fields need something other than spaces; a trigger without a template, or the reverse,
    // cannot be saved with the button.
    enable(Id::saveSnippet, !trimmed(snippetTrigger_).isEmpty() && !trimmed(snippetTemplate_).isEmpty());
    enable(Id::removeSnippet, selected(Id::snippets));
    enable(Id::addPrivateApp, !trimmed(privateBundle_).isEmpty());
    enable(Id::removePrivateApp, selected(Id::privateApps));
    enable(Id::copyAlternate, selected(Id::confidence));
    enable(Id::dismissReview, selected(Id::confidence));
    // Clearing affects the whole list, so it depends on the store having entries and not on a
    // selected row.
    enable(Id::clearReviews, !stores_.reviews.reviews().empty());
}

} // namespace tavo
