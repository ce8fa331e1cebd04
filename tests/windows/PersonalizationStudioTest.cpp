/*
 * Drives the Personalization Studio through its controller, calling its actions and reading its
 * labels, buttons and tables. StudioTest gives the studio real stores over a scratch folder, and
 * StandInImports holds each import open until the test ends it. A typical test seeds a store,
 * selects a row, acts, waits for the background write and then checks both the store and the
 * page's status line. The confidence reviews live in a store shared by the process, so they are
 * cleared around each test. The last tests put the store files on a small disk that is full or
 * read-only, to check that a failed change is undone and explained.
 */
#include "PageTestSupport.h"

#include "core/PrivateZoneStore.h"
#include "core/Settings.h"
#include "core/StoreFile.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyImporter.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "support/TestSupport.h"
#include "ui/FileDialogFolders.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoLabel.h"
#include "ui/TavoNavButton.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/StoreTableModel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace tavo {
namespace {

using Studio = PersonalizationWindowController;

// Imports that finish when the test says so.
struct StandInImports {
    // One started import. The context pointer turns null by itself when its object is destroyed,
    // which is how finish() knows that the page is gone. `folder` holds whatever path the page
    // passed: a folder, a single file, or nothing.
    struct Pending {
        QPointer<QObject> context;
        Studio::Importers::Done done;
        QString folder;
    };
    // Entries are never taken out, so an index is the order in which imports were started, counted
    // over the whole test and across all three kinds.
    std::vector<Pending> pending;
    // No value stands for a chooser the user cancelled.
    std::optional<QString> chosenFolder;
    std::optional<QString> chosenFile;
    // The kind asked for at each opening of the file chooser, cancelled ones included.
    std::vector<Studio::Importers::FileKind> fileKinds;

    // The functions hold `this` and read the chosen paths when they are called. A test can
    // therefore change its answers after the studio is built, but this object must outlive the
    // studio.
    Studio::Importers importers() {
        Studio::Importers result;
        result.contacts = [this](const QString& file, QObject* context, Studio::Importers::Done done) {
            pending.push_back({context, std::move(done), file});
        };
        // Calendar and project imports are copies of the same function, so they queue in the same
        // list and differ only in what the page does with the outcome.
        result.calendar = result.contacts;
        result.project = result.contacts;
        result.chooseFolder = [this] { return chosenFolder; };
        result.chooseFile = [this](Studio::Importers::FileKind kind) {
            fileKinds.push_back(kind);
            return chosenFile;
        };
        return result;
    }
    // Finishes import `index` the way the real importers do: nothing when the page is gone.
    void finish(std::size_t index, int added, const QString& error = {}) {
        // at() throws for an import that was never started, so a test that miscounts fails at
        // once.
        if (pending.at(index).context) pending.at(index).done(added, error);
    }
};

// Each test gets a fresh scratch folder, stores and studio. The members are built in the order
// written: the folder before the paths made from it, the settings before the store that points at
// them, and the studio after all it refers to.
class StudioTest : public ::testing::Test {
protected:
    // Cleared before as well as after, because the fixture cannot rely on other tests in the
    // process having left this store empty.
    void SetUp() override { ConfidenceReviewStore::shared().clear(); }
    void TearDown() override { ConfidenceReviewStore::shared().clear(); }

    QString folder = test::makeScratchDir(QStringLiteral("studio"));
    UserDefaults defaults{folder + QStringLiteral("/Tavo.conf")};
    CorrectionMemoryStore corrections{folder + QStringLiteral("/learning.json")};
    ContextVocabularyStore vocabulary{folder + QStringLiteral("/context-vocabulary.json")};
    VoiceSnippetStore snippets{folder + QStringLiteral("/snippets.json")};
    PrivateZoneStore privateApps{&defaults};
    ConfidenceReviewStore& reviews = ConfidenceReviewStore::shared();
    StandInImports imports;
    // Held by pointer so that a test can destroy the studio in the middle of an import or put one
    // with other importers in its place. Being last, it also goes first at the end.
    std::unique_ptr<Studio> studio = std::make_unique<Studio>(
        Studio::Stores{corrections, vocabulary, snippets, privateApps, reviews}, imports.importers());

    // Takes the short name: "snippets" finds the table called "tavo.personalization.snippets".
    QTableView* table(const char* name) const {
        return studio->table(QStringLiteral("tavo.personalization.") + QLatin1String(name));
    }
    TavoActionButton* button(const char* name) const {
        return studio->button(QStringLiteral("tavo.personalization.") + QLatin1String(name));
    }
    void selectRow(const char* tableName, int row) { table(tableName)->selectRow(row); }
    QString status(int page) const { return studio->statusLabel(page)->text(); }
    // The page never waits for the disk: it hears how a change went when the write answers.
    static bool told(const TavoLabel* line, const QString& start) {
        // Compares only the start, because a failure message goes on with a reason in brackets
        // that depends on the system.
        return test::waitUntil([&] { return line->text().startsWith(start); });
    }
    // The page's changes are written in the background: until each has answered.
    void settled() {
        // Vocabulary writes are not waited for here; tests that change terms call the vocabulary's
        // own wait. Private apps need none: their tests check the result straight after the call.
        corrections.waitForPendingWrites();
        snippets.waitForPendingWrites();
        reviews.waitForPendingWrites();
    }
    // The similarity matters only to the test of the match column, so the others take the default.
    ConfidenceReview review(const QString& primary, const QString& alternate, double similarity = 0.5) {
        ConfidenceReview r;
        r.primaryText = primary;
        r.alternateText = alternate;
        r.similarity = similarity;
        return r;
    }
};

TEST_F(StudioTest, PagesComeFromTheSidebarOrGoToTheWorkbenchAlone) {
    EXPECT_EQ(studio->window()->windowTitle(), QStringLiteral("Tavo Personalization Studio"));
    EXPECT_EQ(studio->pageTitleLabel()->text(), QStringLiteral("Learning"));
    // Pages are counted from 0, so 3 is the fourth one, Private Apps.
    studio->show(std::nullopt, 3);
    EXPECT_EQ(studio->pageTitleLabel()->text(), QStringLiteral("Private Apps"));
    EXPECT_EQ(studio->pageSubtitleLabel()->text(), QStringLiteral("Choose where Tavo should leave no memory behind."));
    for (int i = 0; i < Studio::pageCount; ++i)
        EXPECT_EQ(studio->navButton(i)->isSelectedPage(), i == 3) << i;
    // There is no page 9. The request must leave the current page as it was.
    studio->show(std::nullopt, 9);
    EXPECT_EQ(studio->currentPage(), 3);
    studio->navButton(4)->click();
    EXPECT_EQ(studio->pageTitleLabel()->text(), QStringLiteral("Confidence"));
    studio->window()->hide();

    // A first valid visit sets an opening app and page 2, so the loop below can show that a bad
    // index changes neither of them.
    AppContextSnapshot editor;
    editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    studio->workbenchPage(editor, 2);
    for (int outside : {5, 7, -1}) {
        // For an index outside the range the caller gets a new empty widget and owns it, hence the
        // unique_ptr. A real page stays with the studio and must not be deleted like this.
        std::unique_ptr<QWidget> empty(studio->workbenchPage(std::nullopt, outside));
        EXPECT_TRUE(empty->children().isEmpty());
        EXPECT_EQ(studio->openingContext()->bundleIdentifier, editor.bundleIdentifier);
        EXPECT_EQ(studio->currentPage(), 2);
    }
    QWidget* learning = studio->workbenchPage(std::nullopt, 0);
    // The page comes without a parent; the host that shows it has to adopt it.
    EXPECT_EQ(learning->parent(), nullptr);
    // The workbench has its own navigation, so the studio's sidebar buttons must not come along.
    EXPECT_TRUE(learning->findChildren<TavoNavButton*>().isEmpty());
    EXPECT_NE(learning->findChild<QLineEdit*>(QStringLiteral("tavo.personalization.replacement")), nullptr);
    // A valid visit without an app clears the one remembered from the earlier visit, unlike the
    // visits with a bad index above.
    EXPECT_FALSE(studio->openingContext().has_value());
    EXPECT_EQ(studio->workbenchPage(std::nullopt, 0), learning); // the same page on every visit
}

TEST_F(StudioTest, EachEmbeddedPageShowsItsOwnStatusLine) {
    QWidget* page = studio->workbenchPage(std::nullopt, Studio::snippets);
    // A trigger of spaces counts as missing, and the text to insert has not been filled in either.
    studio->snippetTriggerField()->setText(QStringLiteral("   "));
    studio->saveSnippet();
    settled();
    // Searched for inside the embedded page and not through the studio, so a line that stayed
    // behind in the studio's window would not be found.
    auto* line = page->findChild<TavoLabel*>(QStringLiteral("tavo.personalization.status"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Enter both a spoken trigger and the text Tavo should insert."));
}

// Hosted in the workbench, each page keeps clear of the sidebar, the tab rail and the window's
// edges, and its status line stands whole above the bottom edge; in its own window the page
// fills the window's column as before.
TEST_F(StudioTest, EmbeddedPagesKeepTheirMargins) {
    for (int index = 0; index < Studio::pageCount; ++index) {
        SCOPED_TRACE(index);
        // A new host for each page, destroyed at the end of the pass.
        QWidget host;
        // Lets the page go through showing and layout without a window appearing on the screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        QWidget* page = studio->workbenchPage(std::nullopt, index);
        page->setParent(&host);
        host.resize(960, 720);
        page->setGeometry(0, 0, 960, 720);
        host.show();
        page->show();
        QCoreApplication::processEvents();
        auto* line = page->findChild<TavoLabel*>(QStringLiteral("tavo.personalization.status"));
        ASSERT_NE(line, nullptr);
        // An empty line might take no room, so it is given a message before its place is measured.
        line->setText(QStringLiteral("Saved the snippet “typing”."));
        // Applies the layout now; the new text would otherwise move things only at a later event.
        page->layout()->activate();
        // Leaves 20 pixels free on each side. In a page of 960 by 720 the children must keep to
        // columns 20 to 939 and rows 20 to 699.
        const QRect inner = page->rect().adjusted(20, 20, -20, -20);
        // Direct children only, because the geometry of anything deeper is relative to its own
        // parent and cannot be compared with this rectangle.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The layout does not place hidden children, so their geometry means nothing here.
            if (!child->isVisibleTo(page)) continue;
            EXPECT_TRUE(inner.contains(child->geometry()))
                << child->metaObject()->className() << " " << child->objectName().toStdString() << " at " << child->x()
                << "," << child->y() << " " << child->width() << "×" << child->height();
        }
        // The height that the text needs at the width it was given; less would cut off a wrapped
        // line.
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        // Pictures are written only when a folder is named, and no check depends on them.
        if (const QString folder = qEnvironmentVariable("TAVO_GALLERY_DIR"); !folder.isEmpty())
            page->grab().save(folder + QStringLiteral("/personalization-hosted-%1.png").arg(index));
        // The page must leave the host before the host is destroyed, because a Qt parent deletes
        // its children and the studio still uses this page.
        page->setParent(nullptr);
    }
    // The page goes from the window to the workbench and back, to show that the margins it has
    // when hosted are taken off again. QMargins() is zero on every side.
    studio->show(std::nullopt, 2);
    QWidget* shown = studio->workbenchPage(std::nullopt, 2);
    studio->show(std::nullopt, 2);
    EXPECT_EQ(shown->layout()->contentsMargins(), QMargins());
    studio->window()->hide();
}

TEST_F(StudioTest, TablesFollowTheirStoresWithEmptyStatesAndMatchPercentages) {
    // Each table sits in a surface that shows a message when there are no rows. The surface has
    // the table's name with ".surface" added.
    auto surface = [&](const char* name) {
        return studio->window()->findChild<TavoDataSurfaceView*>(QStringLiteral("tavo.personalization.") +
                                                                 QLatin1String(name) + QStringLiteral(".surface"));
    };
    studio->reloadAll();
    for (const char* name : {"suggestions", "corrections"}) {
        ASSERT_NE(surface(name), nullptr) << name;
        EXPECT_TRUE(surface(name)->isEmpty()) << name;
    }
    EXPECT_EQ(studio->suggestionCountLabel()->text(), QStringLiteral("0 waiting"));
    // There is no reload after this: the page has to hear of the change from the store by itself.
    corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"), std::nullopt);
    EXPECT_EQ(studio->suggestionCountLabel()->text(), QStringLiteral("1 waiting"));
    EXPECT_FALSE(surface("suggestions")->isEmpty());
    // Column 2 is the scope. A suggestion without an app reads "Everywhere", while one with an app
    // shows its identifier.
    EXPECT_EQ(table("suggestions")->model()->index(0, 2).data().toString(), QStringLiteral("Everywhere"));
    corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"),
                        QStringLiteral("org.gnome.Evolution"));
    EXPECT_EQ(studio->suggestionCountLabel()->text(), QStringLiteral("2 waiting"));
    // Row 0 is now the second suggestion, since the newest is listed first.
    EXPECT_EQ(table("suggestions")->model()->index(0, 2).data().toString(), QStringLiteral("org.gnome.Evolution"));

    reviews.insert(review(QStringLiteral("a"), QStringLiteral("b"), 0.734));
    reviews.insert(review(QStringLiteral("c"), QStringLiteral("d"), 1.0));
    // The later review is on top here too, so 1.0 is read from row 0 and 0.734, shown as 73%, from
    // row 1.
    EXPECT_EQ(table("confidence")->model()->index(0, 2).data().toString(), QStringLiteral("100%"));
    EXPECT_EQ(table("confidence")->model()->index(1, 2).data().toString(), QStringLiteral("73%"));
    // A similarity that is not a number has no percentage, so the column gets a dash.
    EXPECT_EQ(Studio::matchText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
}

TEST_F(StudioTest, EnablingRulesFollowSelectionsFieldsAndStores) {
    // Every store gets an entry, so a button that is off below is off because nothing is chosen or
    // typed and not because its list is empty.
    corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"),
                        QStringLiteral("org.gnome.Evolution"));
    snippets.add(QStringLiteral("sign off"), QStringLiteral("Thanks"));
    privateApps.add(QStringLiteral("org.keepassxc.KeePassXC"));
    reviews.insert(review(QStringLiteral("a"), QStringLiteral("b")));
    studio->reloadAll();
    // Nothing chosen: only what the stores alone allow.
    for (const char* name :
         {"approve", "save-suggestion", "remove-suggestion", "forget", "add-term", "remove-term", "save-snippet",
          "remove-snippet", "add-private-app", "remove-private-app", "copy-alternate", "dismiss-review"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    // Clearing acts on the whole store, so it needs entries but no selection.
    EXPECT_TRUE(button("clear-reviews")->isEnabled());
    EXPECT_FALSE(studio->suggestionReplacementField()->isEnabled());

    selectRow("suggestions", 0);
    // Selecting a row loads the suggestion into the editor below the table.
    EXPECT_EQ(studio->suggestionReplacementField()->text(), QStringLiteral("Kubernetes"));
    // Entry 1 limits the rule to the suggestion's app. It is preselected because this suggestion
    // came with one.
    EXPECT_EQ(studio->suggestionScopePopup()->currentIndex(), 1);
    EXPECT_TRUE(button("approve")->isEnabled());
    EXPECT_TRUE(button("remove-suggestion")->isEnabled());
    // The text is still the stored one, so there is nothing to save, although it can be approved
    // as it stands.
    EXPECT_FALSE(button("save-suggestion")->isEnabled());
    // What each text allows. "Kubernetes!" is new, so both actions are open, while "Kubernetes" is
    // unchanged and can only be approved. "K" is under two characters, and the spaces count for
    // nothing. "CUBE ERNETES" is what was heard apart from its case, so a rule for it would change
    // nothing.
    const struct {
        QString text;
        bool approve, save;
    } edits[] = {{QStringLiteral("Kubernetes!"), true, true},
                 {QStringLiteral("Kubernetes"), true, false},
                 {QStringLiteral("K"), false, false},
                 {QStringLiteral("    "), false, false},
                 {QStringLiteral("CUBE ERNETES"), false, false}};
    for (const auto& e : edits) {
        studio->suggestionReplacementField()->setText(e.text);
        EXPECT_EQ(button("approve")->isEnabled(), e.approve) << e.text.toStdString();
        EXPECT_EQ(button("save-suggestion")->isEnabled(), e.save) << e.text.toStdString();
    }

    studio->manualTermField()->setText(QStringLiteral("  "));
    EXPECT_FALSE(button("add-term")->isEnabled());
    studio->manualTermField()->setText(QStringLiteral("Okonkwo"));
    EXPECT_TRUE(button("add-term")->isEnabled());
    // A snippet needs both halves, so the trigger alone leaves the button off until the text is
    // filled in.
    studio->snippetTriggerField()->setText(QStringLiteral("hello there"));
    EXPECT_FALSE(button("save-snippet")->isEnabled());
    studio->snippetTemplateField()->setText(QStringLiteral("Hello!"));
    EXPECT_TRUE(button("save-snippet")->isEnabled());
    studio->privateBundleField()->setText(QStringLiteral("org.gnome.Evolution"));
    EXPECT_TRUE(button("add-private-app")->isEnabled());
    // Adding goes by the text field and removing by the selected row, so each button is tested
    // with its own input.
    selectRow("private-apps", 0);
    EXPECT_TRUE(button("remove-private-app")->isEnabled());
    selectRow("confidence", 0);
    EXPECT_TRUE(button("copy-alternate")->isEnabled());
    EXPECT_TRUE(button("dismiss-review")->isEnabled());
}

TEST_F(StudioTest, ApprovingActsOnTheSuggestionBeingEditedEvenWhenAnotherArrives) {
    corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"),
                        QStringLiteral("org.gnome.Evolution"));
    studio->reloadAll();
    selectRow("suggestions", 0);
    // The edit is typed but not saved. Approving must use the text in the field, not the stored
    // one.
    studio->suggestionReplacementField()->setText(QStringLiteral("Kubernetes (K8s)"));
    // A new suggestion is learned meanwhile and takes row 0.
    corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
    EXPECT_EQ(studio->suggestionReplacementField()->text(), QStringLiteral("Kubernetes (K8s)")); // typing kept
    // Row 0 now holds another suggestion. The approval goes by the id remembered when the row was
    // chosen, so the position no longer matters.
    studio->approveSelectedSuggestion();
    settled();
    // Asserted before the list is indexed, so a missing rule ends the test instead of reading past
    // the end.
    ASSERT_EQ(corrections.corrections().size(), 1u);
    EXPECT_EQ(corrections.corrections()[0].heard, QStringLiteral("cube ernetes"));
    EXPECT_EQ(corrections.corrections()[0].replacement, QStringLiteral("Kubernetes (K8s)"));
    // The app was preselected as the scope and the new arrival must not have changed that.
    EXPECT_EQ(corrections.corrections()[0].bundleIdentifier, QStringLiteral("org.gnome.Evolution"));
    ASSERT_EQ(corrections.suggestions().size(), 1u);
    EXPECT_EQ(corrections.suggestions()[0].heard, QStringLiteral("post gres"));
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Approved \u201CKubernetes (K8s)\u201D for this app."));
    // The approved suggestion left the list and took the editor with it.
    EXPECT_FALSE(studio->editingSuggestionId().has_value());
    EXPECT_EQ(studio->suggestionHeardLabel()->text(), QStringLiteral("Select a suggestion above to review it."));
}

TEST_F(StudioTest, ASuggestionWithoutAnAppCanOnlyBeApprovedEverywhere) {
    corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
    studio->reloadAll();
    selectRow("suggestions", 0);
    // A combo box keeps its entries in a QStandardItemModel unless given another model, and that
    // model is where one entry can be switched off.
    auto* items = qobject_cast<QStandardItemModel*>(studio->suggestionScopePopup()->model());
    EXPECT_FALSE(items->item(1)->isEnabled());
    EXPECT_EQ(studio->suggestionScopePopup()->currentIndex(), 0);
    // The entry is disabled for the user, but code can still make it current. The approval has to
    // look at the suggestion itself and fall back to everywhere, or it would make an app rule with
    // no app.
    studio->suggestionScopePopup()->setCurrentIndex(1); // forced
    studio->approveSelectedSuggestion();
    settled();
    ASSERT_EQ(corrections.corrections().size(), 1u);
    EXPECT_FALSE(corrections.corrections()[0].bundleIdentifier.has_value());
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Approved \u201CPostgreSQL\u201D everywhere."));
}

TEST_F(StudioTest, SaveRejectAndForgetWithTheirMessages) {
    corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"),
                        QStringLiteral("org.gnome.Evolution"));
    studio->reloadAll();
    // The actions are called directly, past their disabled buttons, so each must check for itself
    // and say what is missing.
    studio->approveSelectedSuggestion();
    settled();
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Choose a suggestion before approving a rule."));
    studio->rejectSuggestion();
    settled();
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Choose a suggestion before removing it."));
    studio->saveSelectedSuggestion();
    settled();
    // Saving has no message of its own for a missing choice: the empty field already fails the
    // rule for the text.
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Enter a distinct correction with at least two characters."));

    selectRow("suggestions", 0);
    // The heard phrase in capitals is no correction. The refusal must leave the suggestion in
    // place for the steps below.
    studio->suggestionReplacementField()->setText(QStringLiteral("CUBE ERNETES"));
    studio->approveSelectedSuggestion();
    settled();
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Enter a distinct correction with at least two characters."));
    EXPECT_TRUE(corrections.corrections().empty());
    studio->suggestionReplacementField()->setText(QStringLiteral("Kubernetes cluster"));
    // Saving changes the suggestion but does not approve it, and it stays in the editor, which is
    // why the reject below still has a target.
    studio->saveSelectedSuggestion();
    settled();
    EXPECT_EQ(corrections.suggestions()[0].replacement, QStringLiteral("Kubernetes cluster"));
    EXPECT_EQ(studio->suggestionReplacementField()->text(), QStringLiteral("Kubernetes cluster"));
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Updated suggestion to \u201CKubernetes cluster\u201D."));
    studio->rejectSuggestion();
    settled();
    EXPECT_TRUE(corrections.suggestions().empty());
    // The message quotes what was heard, not the edited replacement.
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Removed suggestion for \u201Ccube ernetes\u201D."));

    studio->removeCorrection();

    settled();
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Choose an approved rule to forget."));
    corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
    corrections.approve(corrections.suggestions()[0], false);
    // Selected without a reload, since the table follows its store.
    selectRow("corrections", 0);
    // Starts with a refusal, so the first call shows the question and proves that the rule
    // survives a no. The same object then says yes.
    test::ScriptedConfirmation confirmation(false);
    studio->removeCorrection();
    settled();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(confirmation.questions()[0].detail,
              QStringLiteral("Tavo will stop replacing \u201Cpost gres\u201D with \u201CPostgreSQL\u201D."));
    EXPECT_EQ(corrections.corrections().size(), 1u);
    confirmation.setAnswer(true);
    studio->removeCorrection();
    settled();
    EXPECT_TRUE(corrections.corrections().empty());
    EXPECT_EQ(status(Studio::learning), QStringLiteral("Approved rule forgotten."));
}

TEST_F(StudioTest, AddTermSaysWhenTheStoreRefusedIt) {
    // What is typed, what the page answers and whether the term is kept. Outer spaces are trimmed
    // before the check and in the message. "abc" is one character short, while "2026-12-17" is
    // long enough with 10 but has no letter.
    const struct {
        QString typed;
        QString status;
        bool stored;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Enter a term using the exact spelling you want."), false},
        {QStringLiteral("  Okonkwo  "), QStringLiteral("Added \u201COkonkwo\u201D to local vocabulary."), true},
        {QStringLiteral("abc"),
         QStringLiteral("\u201Cabc\u201D was not added: a term needs 4 to 80 characters and at least one letter."),
         false},
        {QStringLiteral("2026-12-17"),
         QStringLiteral(
             "\u201C2026-12-17\u201D was not added: a term needs 4 to 80 characters and at least one letter."),
         false},
    };
    for (const auto& c : cases) {
        // Counted again for each case, because the term stored by the second case stays for the
        // later ones.
        const auto before = vocabulary.terms().size();
        studio->manualTermField()->setText(c.typed);
        studio->addManualTerm();
        vocabulary.waitForPendingWrites();
        EXPECT_EQ(status(Studio::vocabulary), c.status) << c.typed.toStdString();
        EXPECT_EQ(vocabulary.terms().size(), before + (c.stored ? 1 : 0)) << c.typed.toStdString();
        // The field is emptied only when the term was stored; a refused text stays there to be
        // corrected.
        EXPECT_EQ(studio->manualTermField()->text().isEmpty(), c.stored) << c.typed.toStdString();
    }
    // A term typed by hand belongs to no app.
    EXPECT_FALSE(vocabulary.terms()[0].bundleIdentifier.has_value());

    test::ScriptedConfirmation confirmation(true);
    studio->removeVocabularyTerm(); // nothing chosen: nothing at all
    EXPECT_TRUE(confirmation.questions().empty());
    // Row 0 is "Okonkwo", the one case that was stored.
    selectRow("vocabulary", 0);
    studio->removeVocabularyTerm();
    vocabulary.waitForPendingWrites();
    EXPECT_TRUE(vocabulary.terms().empty());
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Removed \u201COkonkwo\u201D from local vocabulary."));
}

TEST_F(StudioTest, ImportsReportTheirOwnOutcomeAndTheLastToFinishWins) {
    // Contacts become import 0 and the calendar import 1. Ending them in the other order shows
    // that each keeps its own wording and that the line has the latest outcome.
    studio->importContacts();
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Reading your address books\u2026"));
    studio->importCalendar();
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Reading your calendars\u2026"));
    imports.finish(1, 3);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Imported 3 new calendar terms."));
    imports.finish(0, 0); // the contacts finish last
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Imported 0 new contact terms."));

    studio->importContacts();
    // An error text takes the place of the count.
    imports.finish(2, 0, QStringLiteral("No address book was found on this computer."));
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("No address book was found on this computer."));

    imports.chosenFolder.reset(); // cancelled
    studio->importProject();
    // Still three imports: a cancelled folder chooser starts none and leaves the line as it was.
    EXPECT_EQ(imports.pending.size(), 3u);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("No address book was found on this computer."));
    imports.chosenFolder = QStringLiteral("/home/ada/Projects/Voice App");
    studio->importProject();
    // Only the last part of the path is shown, while the importer gets all of it.
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Scanning names in Voice App\u2026"));
    EXPECT_EQ(imports.pending.back().folder, QStringLiteral("/home/ada/Projects/Voice App"));
    // Import 3, because the cancelled attempt took no number.
    imports.finish(3, 12);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Imported 12 project terms."));
    // An import that reached the most one import adds says so.
    studio->importContacts();
    // Exactly the limit is enough to bring the extra sentence, since the importer stops there and
    // more names may be waiting.
    imports.finish(4, static_cast<int>(ContextVocabularyImporter::maximumImportedTerms));
    EXPECT_EQ(
        status(Studio::vocabulary),
        QStringLiteral("Imported %1 new contact terms. That is the most one import adds: import again to add more.")
            .arg(ContextVocabularyImporter::maximumImportedTerms));

    // The studio goes away while an import runs: its end touches nothing.
    studio->importContacts();
    studio.reset();
    // The context pointer is null by now, so the callback, which belongs to a studio that no
    // longer exists, is not called.
    imports.finish(5, 5);
}

TEST_F(StudioTest, WithoutAddressBooksOrCalendarsTheRealImportersSaySo) {
    // The test's home holds no address book and no calendar.
    studio = std::make_unique<Studio>(Studio::Stores{corrections, vocabulary, snippets, privateApps, reviews},
                                      Studio::desktopImporters(vocabulary));
    // The real importers work in the background, so the outcome is waited for. The calendar starts
    // only after the contacts have ended, so the two messages cannot overtake each other.
    studio->importContacts();
    EXPECT_TRUE(test::waitUntil([&] {
        return status(Studio::vocabulary) == QStringLiteral("No address book was found on this computer.");
    })) << status(Studio::vocabulary).toStdString();
    studio->importCalendar();
    EXPECT_TRUE(test::waitUntil([&] {
        return status(Studio::vocabulary) == QStringLiteral("No calendar was found on this computer.");
    })) << status(Studio::vocabulary).toStdString();
    EXPECT_TRUE(vocabulary.terms().empty());
}

TEST_F(StudioTest, AnImportThatFindsNothingOffersAFileOfTheSameKind) {
    using Kind = Studio::Importers::FileKind;
    TavoActionButton* chooseFile = studio->chooseFileButton();
    ASSERT_NE(chooseFile, nullptr);
    EXPECT_EQ(chooseFile->text(), QStringLiteral("Choose a File\u2026"));
    EXPECT_TRUE(chooseFile->isHidden());

    // Another failure is no reason to offer a file.
    studio->importContacts();
    EXPECT_EQ(imports.pending.back().folder, QString()); // the desktop's own address books
    // Here an address book exists but cannot be read, which differs from finding nothing, so no
    // file is offered.
    imports.finish(0, 0, QStringLiteral("An address book on this computer could not be read."));
    EXPECT_TRUE(chooseFile->isHidden());

    studio->importCalendar();
    // Calendars that hold no events count as finding nothing, just like having no calendar.
    imports.finish(1, 0, QStringLiteral("The calendars on this computer hold no events."));
    EXPECT_FALSE(chooseFile->isHidden());
    imports.chosenFile.reset(); // the chooser is cancelled: nothing changes
    chooseFile->click();
    // The offer remembers which import came up empty, so the chooser is asked for a calendar file
    // although contacts were imported first.
    EXPECT_EQ(imports.fileKinds, std::vector<Kind>{Kind::calendar});
    // No third import was started, so the next one gets index 2.
    EXPECT_EQ(imports.pending.size(), 2u);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("The calendars on this computer hold no events."));
    EXPECT_FALSE(chooseFile->isHidden());

    // A new import takes the offer back until it ends.
    studio->importContacts();
    EXPECT_TRUE(chooseFile->isHidden());
    imports.finish(2, 0, QStringLiteral("No address book was found on this computer."));
    EXPECT_FALSE(chooseFile->isHidden());
    imports.chosenFile = QStringLiteral("/home/ada/Documents/Phone Contacts.vcf");
    chooseFile->click();
    // The last import to find nothing was the contacts, and the kind asked for has followed it.
    EXPECT_EQ(imports.fileKinds.back(), Kind::contacts);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Reading Phone Contacts.vcf\u2026"));
    // The chosen file goes to the same contacts importer, with its path where the desktop import
    // passes an empty string.
    EXPECT_EQ(imports.pending.back().folder, QStringLiteral("/home/ada/Documents/Phone Contacts.vcf"));
    EXPECT_TRUE(chooseFile->isHidden());
    imports.finish(3, 0, QStringLiteral("\u201CPhone Contacts.vcf\u201D is not a vCard file."));
    EXPECT_FALSE(chooseFile->isHidden()); // another file may do
    // The same path is chosen again and becomes import 4. With a success there is nothing left to
    // offer, so the button goes.
    chooseFile->click();
    imports.finish(4, 7);
    EXPECT_EQ(status(Studio::vocabulary), QStringLiteral("Imported 7 new contact terms."));
    EXPECT_TRUE(chooseFile->isHidden());
}

TEST_F(StudioTest, TheFileChooserOpensInDocumentsElseHome) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString documents = folder + QStringLiteral("/Documents");
    // Qt looks up the documents folder in this file each time it is asked, so the change takes
    // effect within the running test.
    ASSERT_TRUE(StoreFile::writeAtomically(config + QStringLiteral("/user-dirs.dirs"),
                                           "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n"));
    EXPECT_EQ(Studio::importFileFolder(), QDir::homePath()); // named, but not there
    ASSERT_TRUE(QDir().mkpath(documents));
    // The same setting counts as soon as the folder exists.
    EXPECT_EQ(Studio::importFileFolder(), documents);
    // Once a file was chosen, the next import opens where it came from, while that folder exists.
    const QString elsewhere = folder + QStringLiteral("/Exports");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Given the path of a file, it keeps the folder that the file is in.
    FileDialogFolders::remember(FileDialogFolders::Kind::documentToImport, elsewhere + QStringLiteral("/people.vcf"));
    EXPECT_EQ(Studio::importFileFolder(), elsewhere);
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    // The remembered folder is gone, so the choice falls back to documents and not all the way to
    // home.
    EXPECT_EQ(Studio::importFileFolder(), documents);
    // This file lies outside the scratch folder and would send other tests to a documents folder
    // that is not theirs.
    QFile::remove(config + QStringLiteral("/user-dirs.dirs"));
}

TEST_F(StudioTest, SnippetsAreSavedUpdatedAndRemovedByTheirId) {
    // The outer spaces are dropped: the message below says "sign off" without them.
    studio->snippetTriggerField()->setText(QStringLiteral("  sign off "));
    studio->snippetTemplateField()->setText(QStringLiteral("Thanks, talk soon."));
    studio->saveSnippet();
    settled();
    EXPECT_EQ(status(Studio::snippets), QStringLiteral("Saved the \u201Csign off\u201D voice snippet."));
    ASSERT_EQ(snippets.snippets().size(), 1u);
    // Saving empties the editor, so the next save adds a snippet instead of changing this one.
    EXPECT_TRUE(studio->snippetTriggerField()->text().isEmpty());
    const QUuid id = snippets.snippets()[0].id;

    // Selecting the row puts its snippet into the editor, and from then on saving updates it, as
    // the button's new title says.
    selectRow("snippets", 0);
    EXPECT_EQ(button("save-snippet")->title(), QStringLiteral("Update Snippet"));
    EXPECT_EQ(status(Studio::snippets), QStringLiteral("Editing the \u201Csign off\u201D voice snippet."));
    studio->snippetTemplateField()->setText(QStringLiteral("Thanks!"));
    studio->saveSnippet();
    settled();
    ASSERT_EQ(snippets.snippets().size(), 1u);
    // Still one snippet with the same id: the update changed it in place and did not remove and
    // add it.
    EXPECT_EQ(snippets.snippets()[0].id, id);
    EXPECT_EQ(snippets.snippets()[0].templateText, QStringLiteral("Thanks!"));
    EXPECT_EQ(status(Studio::snippets), QStringLiteral("Updated the \u201Csign off\u201D voice snippet."));
    // After an update the editor is back to adding.
    EXPECT_EQ(button("save-snippet")->title(), QStringLiteral("Save Snippet"));

    // The snippet being edited is removed elsewhere: saving keeps the text and says so.
    selectRow("snippets", 0);
    studio->snippetTemplateField()->setText(QStringLiteral("Cheers!"));
    // Removed through the store, as another part of the app might do while the text is being
    // edited.
    snippets.remove(id);
    studio->saveSnippet();
    settled();
    EXPECT_TRUE(snippets.snippets().empty());
    EXPECT_EQ(studio->snippetTemplateField()->text(), QStringLiteral("Cheers!"));
    EXPECT_EQ(status(Studio::snippets),
              QStringLiteral("That voice snippet no longer exists. Save again to add it as a new one."));
    // The failed save also dropped the old id, so this second one adds the kept text as a new
    // snippet.
    studio->saveSnippet();
    settled();
    ASSERT_EQ(snippets.snippets().size(), 1u);
    EXPECT_EQ(snippets.snippets()[0].templateText, QStringLiteral("Cheers!"));
}

TEST_F(StudioTest, RemovingASnippetResetsTheEditorOnlyForThatSnippet) {
    snippets.add(QStringLiteral("alpha phrase"), QStringLiteral("A"));
    snippets.add(QStringLiteral("beta phrase"), QStringLiteral("B"));
    studio->reloadAll();
    // Selecting loads the snippet into the editor as well, so its removal has an editor to reset.
    selectRow("snippets", 0);
    test::ScriptedConfirmation confirmation(false);
    // The answer is no, so this call only asks, and both snippets must still be there.
    studio->removeSnippet();
    settled();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(
        confirmation.questions()[0].detail,
        QStringLiteral("The \u201Calpha phrase\u201D trigger and its saved text will be deleted from this computer."));
    EXPECT_EQ(snippets.snippets().size(), 2u);
    confirmation.setAnswer(true);
    studio->removeSnippet();
    settled();
    EXPECT_EQ(snippets.snippets().size(), 1u);
    // The editor held the removed snippet. Left alone, its next save would try to update an id
    // that is gone.
    EXPECT_FALSE(studio->editingSnippetId().has_value());
    EXPECT_TRUE(studio->snippetTriggerField()->text().isEmpty());
    EXPECT_EQ(status(Studio::snippets), QStringLiteral("Removed the \u201Calpha phrase\u201D voice snippet."));
}

TEST_F(StudioTest, PrivateAppsByIdentifierOrTheAppInUse) {
    studio->privateBundleField()->setText(QStringLiteral("  "));
    studio->addPrivateBundle();
    EXPECT_EQ(status(Studio::privateApps), QStringLiteral("Enter an application identifier."));
    studio->privateBundleField()->setText(QStringLiteral("org.gnome.Evolution"));
    studio->addPrivateBundle();
    // The same app in capitals. The list keeps one entry in its first spelling, since identifiers
    // are compared without regard to case, but the message repeats what was typed.
    studio->privateBundleField()->setText(QStringLiteral("ORG.GNOME.EVOLUTION"));
    studio->addPrivateBundle();
    EXPECT_EQ(privateApps.bundleIdentifiers(), QStringList{QStringLiteral("org.gnome.Evolution")});
    EXPECT_EQ(status(Studio::privateApps), QStringLiteral("Added ORG.GNOME.EVOLUTION as a private app."));

    const QString refused = QStringLiteral("Open the studio from Tavo\u2019s menu while the target app is active.");
    // The visit brings no app, so there is nothing to add and the user is told how to open the
    // studio with one.
    studio->workbenchPage(std::nullopt, Studio::privateApps);
    studio->addOpeningApp();
    EXPECT_EQ(status(Studio::privateApps), refused);
    // Tavo itself is refused as well, with the same message. This part runs only when the test
    // program has a desktop file name to compare with.
    AppContextSnapshot own;
    own.bundleIdentifier =
        QGuiApplication::desktopFileName().isEmpty() ? QString() : QGuiApplication::desktopFileName();
    if (!own.bundleIdentifier->isEmpty()) {
        studio->workbenchPage(own, Studio::privateApps);
        studio->addOpeningApp();
        EXPECT_EQ(status(Studio::privateApps), refused);
    }
    AppContextSnapshot keepass;
    keepass.bundleIdentifier = QStringLiteral("org.keepassxc.KeePassXC");
    keepass.applicationName = QStringLiteral("KeePassXC");
    studio->workbenchPage(keepass, Studio::privateApps);
    studio->addOpeningApp();
    // The app's name is used when the context has one; the identifier is what gets stored.
    EXPECT_EQ(status(Studio::privateApps), QStringLiteral("Added KeePassXC as a private zone."));
    EXPECT_EQ(privateApps.bundleIdentifiers().size(), 2);

    // The row is looked up, because the store decides the order of the list.
    const int row = privateApps.bundleIdentifiers().indexOf(QStringLiteral("org.keepassxc.KeePassXC"));
    selectRow("private-apps", row);
    // Another app is added meanwhile and sorts in front of the chosen one.
    privateApps.add(QStringLiteral("aaa.first.App"));
    test::ScriptedConfirmation confirmation(true);
    // The removal must go by the identifier chosen and not by the row, which may now belong to the
    // app added above.
    studio->removePrivateBundle();
    EXPECT_EQ(
        confirmation.questions().at(0).detail,
        QStringLiteral("Tavo may save history and learning data again when you dictate in org.keepassxc.KeePassXC."));
    EXPECT_FALSE(privateApps.contains(QStringLiteral("org.keepassxc.KeePassXC")));
    EXPECT_TRUE(privateApps.contains(QStringLiteral("aaa.first.App")));
    EXPECT_EQ(status(Studio::privateApps), QStringLiteral("Removed org.keepassxc.KeePassXC from private apps."));
}

TEST_F(StudioTest, ReviewsAreCopiedAndDismissedByTheOneChosen) {
    reviews.insert(review(QStringLiteral("ship the build"), QStringLiteral("ship the bill")));
    studio->reloadAll();
    selectRow("confidence", 0);
    // A new review arrives on top while one is chosen.
    reviews.insert(review(QStringLiteral("newer"), QStringLiteral("newest alternative")));
    // A known text goes in first, so the check below cannot pass on something an earlier test had
    // copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    studio->copyAlternate();
    // The newer review is now in row 0; copying goes by the review that was chosen.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ship the bill"));
    EXPECT_EQ(status(Studio::confidence), QStringLiteral("Whisper alternative copied."));

    test::ScriptedConfirmation confirmation(false);
    // Refused first: both reviews stay and the choice holds for the second call.
    studio->removeConfidenceReview();
    settled();
    EXPECT_EQ(reviews.reviews().size(), 2u);
    confirmation.setAnswer(true);
    studio->removeConfidenceReview();
    settled();
    ASSERT_EQ(reviews.reviews().size(), 1u);
    EXPECT_EQ(reviews.reviews()[0].primaryText, QStringLiteral("newer"));
    EXPECT_EQ(status(Studio::confidence), QStringLiteral("Confidence review dismissed."));
    // The dismissed review is gone: nothing is chosen, so nothing more happens.
    studio->removeConfidenceReview();
    settled();
    EXPECT_EQ(reviews.reviews().size(), 1u);

    // Clearing is tried with a no as well, because it would empty the whole store in one step.
    confirmation.setAnswer(false);
    studio->clearConfidenceReviews();
    settled();
    EXPECT_EQ(reviews.reviews().size(), 1u);
    confirmation.setAnswer(true);
    studio->clearConfidenceReviews();
    settled();
    EXPECT_TRUE(reviews.reviews().empty());
    EXPECT_EQ(status(Studio::confidence), QStringLiteral("All confidence reviews cleared."));
    // The answer is still yes, so only the unchanged count shows that an empty store brings no
    // question.
    const auto asked = confirmation.questions().size();
    studio->clearConfidenceReviews(); // nothing stored: nothing asked
    settled();
    EXPECT_EQ(confirmation.questions().size(), asked);
}

TEST_F(StudioTest, ASnippetChangeThatCannotBeSavedIsUndoneAndSaysWhy) {
    // Two ways for a write to fail: no space left, or a folder that takes no new files. Both have
    // to end the same way.
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        test::SmallDisk disk;
        // A machine that cannot mount the small disk skips the test with the reason, as the
        // failure cannot be produced there.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString file = disk.path() + QStringLiteral("/snippets.json");
        // Seeded through a temporary store while the disk still works. An add that succeeds gives
        // back no error.
        EXPECT_EQ(VoiceSnippetStore(file).add(QStringLiteral("sign off"), QStringLiteral("Best, Ana")), std::nullopt);
        QFile seeded(file);
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        // The exact bytes are kept, to show at the end that no failed write changed the file.
        const QByteArray saved = seeded.readAll();
        seeded.close();
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        // Opened after the disk was spoiled: it can read the seeded snippet but not write. The
        // page uses this store instead of the fixture's and is declared after it, so it is
        // destroyed first.
        VoiceSnippetStore stored(file);
        Studio page(Studio::Stores{corrections, vocabulary, stored, privateApps, reviews}, imports.importers());
        page.reloadAll();

        page.snippetTriggerField()->setText(QStringLiteral("my link"));
        page.snippetTemplateField()->setText(QStringLiteral("https://example.org/meet"));
        page.saveSnippet();
        // The answer to a write reaches the page through the event loop, which has not run since
        // the call. The line must still be empty here, or the page would have waited for the disk.
        EXPECT_EQ(page.statusLabel(Studio::snippets)->text(), QString())
            << what << ": the write cannot have answered yet";
        EXPECT_TRUE(told(page.statusLabel(Studio::snippets), QStringLiteral("Tavo could not save the voice snippet (")))
            << what << ": " << page.statusLabel(Studio::snippets)->text().toStdString();
        // The new snippet is taken out again, leaving the seeded one.
        EXPECT_EQ(stored.snippets().size(), 1u) << what;
        EXPECT_EQ(page.snippetTriggerField()->text(), QStringLiteral("my link")) << "kept to try again";

        QTableView* list = page.table(QStringLiteral("tavo.personalization.snippets"));
        // This second failure uses the seeded snippet, to show that a removed row comes back.
        list->selectRow(0);
        test::ScriptedConfirmation confirmation(true);
        page.removeSnippet();
        EXPECT_TRUE(
            told(page.statusLabel(Studio::snippets), QStringLiteral("Tavo could not remove the voice snippet (")))
            << what << ": " << page.statusLabel(Studio::snippets)->text().toStdString();
        EXPECT_EQ(stored.snippets().size(), 1u) << what;
        EXPECT_EQ(list->model()->rowCount(), 1) << what;
        // Opened again for a second read, to compare what is on the disk now with the bytes kept
        // above.
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        EXPECT_EQ(seeded.readAll(), saved) << what;
    }
}

TEST_F(StudioTest, ReviewsThatCannotBeDismissedOrClearedStayAndThePageSaysWhy) {
    reviews.insert(review(QStringLiteral("meet at noon"), QStringLiteral("meet at new")));
    reviews.waitForPendingWrites();
    // The shared store has one fixed file, so this test cannot give it another path as the others
    // do. It brings the small disk to the store's own folder instead.
    const QString file = ConfidenceReviewStore::defaultFileURL();
    const auto contents = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray saved = contents();
    // Without content in the file the comparison at the end would prove nothing.
    ASSERT_FALSE(saved.isEmpty());
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        test::SmallDisk disk(256, QFileInfo(file).absolutePath());
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        {
            // The small disk now stands in the file's folder and has no copy of it, so the saved
            // bytes are put there. The inner block closes the file, and so writes it out, before
            // the disk is filled or made read-only.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(saved) == saved.size());
        }
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        // The shared store still has its review in memory from before the loop, so both passes
        // begin with one row.
        studio->reloadAll();
        selectRow("confidence", 0);
        test::ScriptedConfirmation confirmation(true);
        studio->removeConfidenceReview();
        settled();
        EXPECT_TRUE(
            told(studio->statusLabel(Studio::confidence), QStringLiteral("Tavo could not dismiss the review (")))
            << what << ": " << status(Studio::confidence).toStdString();
        // The review is back, so the clearing below has something to fail on.
        EXPECT_EQ(reviews.reviews().size(), 1u) << what;
        studio->clearConfidenceReviews();
        settled();
        EXPECT_TRUE(told(studio->statusLabel(Studio::confidence),
                         QStringLiteral("Tavo could not clear the confidence reviews (")))
            << what << ": " << status(Studio::confidence).toStdString();
        EXPECT_EQ(reviews.reviews().size(), 1u) << what;
        EXPECT_EQ(table("confidence")->model()->rowCount(), 1) << what;
        // Neither of the two failed writes may have left the file shorter, empty or changed.
        EXPECT_EQ(contents(), saved) << what;
    }
}

TEST_F(StudioTest, LearningAndVocabularyRemovalsThatCannotBeSavedStayAndThePageSaysWhy) {
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        test::SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString learningFile = disk.path() + QStringLiteral("/learning.json");
        const QString vocabularyFile = disk.path() + QStringLiteral("/context-vocabulary.json");
        {
            // Leaves one approved rule, one waiting suggestion and one term. The seeding stores
            // end with this block, before the files are read and the disk is spoiled.
            CorrectionMemoryStore seed(learningFile);
            seed.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
            // Approving takes the first suggestion off the waiting list, so only the second one is
            // left there.
            seed.approve(seed.suggestions()[0], false);
            seed.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"), std::nullopt);
            ContextVocabularyStore(vocabularyFile)
                .add({QStringLiteral("Okonkwo")}, ContextTermSource::manual, std::nullopt);
        }
        const auto contents = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Read before the disk is spoiled, for the comparison at the end of the pass.
        const QByteArray learningSaved = contents(learningFile);
        const QByteArray vocabularySaved = contents(vocabularyFile);
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        // New stores that read the seeded files but cannot write to them.
        CorrectionMemoryStore learned(learningFile);
        ContextVocabularyStore terms(vocabularyFile);
        Studio page(Studio::Stores{learned, terms, snippets, privateApps, reviews}, imports.importers());
        page.reloadAll();
        test::ScriptedConfirmation confirmation(true);
        // Hides the fixture's status(), which reads the fixture's studio and not this page.
        const auto status = [&](int which) { return page.statusLabel(which)->text(); };

        page.table(QStringLiteral("tavo.personalization.suggestions"))->selectRow(0);
        page.rejectSuggestion();
        const QString removal = QStringLiteral("Tavo could not remove the suggestion (");
        // Rules out only the failure text, since selecting the row may have put something else in
        // the line.
        EXPECT_FALSE(status(Studio::learning).startsWith(removal)) << what << ": the write cannot have answered yet";
        EXPECT_TRUE(told(page.statusLabel(Studio::learning), removal))
            << what << ": " << status(Studio::learning).toStdString();
        EXPECT_EQ(learned.suggestions().size(), 1u) << what;

        page.table(QStringLiteral("tavo.personalization.corrections"))->selectRow(0);
        // The rule and the suggestion share one file. Its first failed write must not stop the
        // page from trying and reporting the next.
        page.removeCorrection();
        EXPECT_TRUE(told(page.statusLabel(Studio::learning), QStringLiteral("Tavo could not forget the rule (")))
            << what << ": " << status(Studio::learning).toStdString();
        EXPECT_EQ(learned.corrections().size(), 1u) << what;
        EXPECT_EQ(page.table(QStringLiteral("tavo.personalization.corrections"))->model()->rowCount(), 1) << what;

        page.table(QStringLiteral("tavo.personalization.vocabulary"))->selectRow(0);
        page.removeVocabularyTerm();
        // The vocabulary's wait also delivers the answer to the page, so the line is read directly
        // here without told().
        terms.waitForPendingWrites();
        EXPECT_TRUE(
            status(Studio::vocabulary).startsWith(QStringLiteral("Tavo could not remove \u201COkonkwo\u201D (")))
            << what << ": " << status(Studio::vocabulary).toStdString();
        EXPECT_EQ(terms.terms().size(), 1u) << what;
        EXPECT_EQ(page.table(QStringLiteral("tavo.personalization.vocabulary"))->model()->rowCount(), 1) << what;

        // After three failed removals both files must still match byte for byte.
        EXPECT_EQ(contents(learningFile), learningSaved) << what;
        EXPECT_EQ(contents(vocabularyFile), vocabularySaved) << what;
    }
}

TEST_F(StudioTest, ApprovalsEditsAndNewTermsThatCannotBeSavedChangeNothingAndThePageSaysWhy) {
    const QString project = test::makeScratchDir(QStringLiteral("project"));
    {
        // The file is left empty, so its name is all that the project scan can take terms from.
        QFile file(project + QStringLiteral("/kettlebyReport.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        test::SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString learningFile = disk.path() + QStringLiteral("/learning.json");
        const QString vocabularyFile = disk.path() + QStringLiteral("/context-vocabulary.json");
        {
            CorrectionMemoryStore seed(learningFile);
            // Waits without an app, so the approval tried below is one for everywhere.
            seed.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"), std::nullopt);
            // Checked, because a seed that failed would make the later count of one term mean
            // nothing.
            ASSERT_EQ(ContextVocabularyStore(vocabularyFile)
                          .add({QStringLiteral("Okonkwo")}, ContextTermSource::manual, std::nullopt),
                      std::nullopt);
        }
        const auto contents = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray learningSaved = contents(learningFile);
        const QByteArray vocabularySaved = contents(vocabularyFile);
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        CorrectionMemoryStore learned(learningFile);
        ContextVocabularyStore terms(vocabularyFile);
        // The real importers, writing to the store on the spoiled disk. Only the folder chooser is
        // replaced, as the real one would wait for a user.
        Studio::Importers importers = Studio::desktopImporters(terms);
        importers.chooseFolder = [&] { return std::optional<QString>(project); };
        Studio page(Studio::Stores{learned, terms, snippets, privateApps, reviews}, std::move(importers));
        page.reloadAll();
        const auto status = [&](int which) { return page.statusLabel(which)->text(); };
        QTableView* suggestions = page.table(QStringLiteral("tavo.personalization.suggestions"));

        suggestions->selectRow(0);
        page.suggestionReplacementField()->setText(QStringLiteral("Kubernetes cluster"));
        page.saveSelectedSuggestion();
        EXPECT_TRUE(told(page.statusLabel(Studio::learning), QStringLiteral("Tavo could not update the suggestion (")))
            << what << ": " << status(Studio::learning).toStdString();
        // The stored text is the old one again, while the field keeps the edit, which the next
        // step uses.
        EXPECT_EQ(learned.suggestions()[0].replacement, QStringLiteral("Kubernetes")) << what;

        // An approval adds a rule and takes the suggestion off the waiting list. When it cannot be
        // saved both halves must be undone, so the checks look at both lists and both tables.
        page.approveSelectedSuggestion();
        EXPECT_TRUE(told(page.statusLabel(Studio::learning), QStringLiteral("Tavo could not approve the rule (")))
            << what << ": " << status(Studio::learning).toStdString();
        EXPECT_TRUE(learned.corrections().empty()) << what;
        ASSERT_EQ(learned.suggestions().size(), 1u) << what;
        EXPECT_EQ(learned.suggestions()[0].replacement, QStringLiteral("Kubernetes")) << what;
        EXPECT_EQ(suggestions->model()->rowCount(), 1) << what;
        EXPECT_EQ(page.table(QStringLiteral("tavo.personalization.corrections"))->model()->rowCount(), 0) << what;
        EXPECT_EQ(page.suggestionReplacementField()->text(), QStringLiteral("Kubernetes cluster"))
            << "kept to try again";

        page.manualTermField()->setText(QStringLiteral("Halvorsen"));
        page.addManualTerm();
        terms.waitForPendingWrites();
        EXPECT_TRUE(status(Studio::vocabulary).startsWith(QStringLiteral("Tavo could not add \u201CHalvorsen\u201D (")))
            << what << ": " << status(Studio::vocabulary).toStdString();
        // Emptying the field here would lose the term, since the store did not keep it.
        EXPECT_EQ(page.manualTermField()->text(), QStringLiteral("Halvorsen")) << "kept to try again";

        // The scan itself works, as the project lies outside the small disk. Only storing its
        // terms fails, and that is what the message must name.
        page.importProject();
        ASSERT_TRUE(test::waitUntil([&] {
            return status(Studio::vocabulary).startsWith(QStringLiteral("Tavo could not save the imported terms ("));
        })) << what
            << ": " << status(Studio::vocabulary).toStdString();
        // Neither the typed term nor any from the project may remain in memory, or the list would
        // show terms that are lost at the next start.
        ASSERT_EQ(terms.terms().size(), 1u) << what;
        EXPECT_EQ(terms.terms()[0].value, QStringLiteral("Okonkwo")) << what;
        EXPECT_EQ(page.table(QStringLiteral("tavo.personalization.vocabulary"))->model()->rowCount(), 1) << what;

        // The update, the approval, the added term and the import all failed, and neither file may
        // show a trace of them.
        EXPECT_EQ(contents(learningFile), learningSaved) << what;
        EXPECT_EQ(contents(vocabularyFile), vocabularySaved) << what;
    }
}

} // namespace
} // namespace tavo
