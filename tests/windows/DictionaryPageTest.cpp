/*
 * Drives the dictionary page over a real store that writes a JSON file, then compares the labels,
 * the table, the store's entries and the file. An addition goes from the two text fields through
 * the page to the store, which writes in the background; the page reports the result and clears
 * the fields once the write has answered. The fixture's helpers therefore wait for pending writes
 * before a test looks at anything. Entries put straight into the store reach the page with the
 * next reload. The last test builds its own store on a small disk, where writes can be made to
 * fail.
 */
#include "PageTestSupport.h"

#include "processing/CustomDictionaryStore.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoLabel.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/StoreTableModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace tavo {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch folder,
// an empty store and a page that has not been loaded.
class DictionaryPageTest : public ::testing::Test {
protected:
    // The order of these three members matters: the store is built from the path and the page from
    // the store. Destruction runs in reverse, so the page is gone before the store it was given.
    QString file = test::makeScratchDir(QStringLiteral("dictionary")) + QStringLiteral("/dictionary.json");
    CustomDictionaryStore store{file};
    CustomDictionaryWindowController page{store};

    // Selects the row of a spoken form by its position in the store. This relies on the table
    // listing the entries in the store's order, so the page must have been reloaded since the
    // store was last changed directly.
    void select(const QString& spoken) {
        const auto& entries = store.entries();
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].spoken == spoken) {
                page.tableView()->selectRow(static_cast<int>(row));
                return;
            }
        // FAIL returns from this helper but not from the calling test, which goes on with the old
        // selection.
        FAIL() << "no entry " << spoken.toStdString();
    }
    // As the user does, and until the page has heard how the write went.
    void add(const QString& spoken, const QString& replacement) {
        page.spokenField()->setText(spoken);
        page.replacementField()->setText(replacement);
        // Calls the page directly instead of clicking the button, so a test can also try an
        // addition for which the button is disabled.
        page.addEntry();
        // The status text, the cleared fields and the new count depend on the write's answer;
        // without the wait a test would read the page too early.
        store.waitForPendingWrites();
    }
    // With a row selected the page asks for confirmation first, so a test puts a
    // ScriptedConfirmation in place before calling this.
    void deleteSelected() {
        page.deleteSelected();
        store.waitForPendingWrites();
    }
    // The spoken forms in the store's own order, so that a comparison checks the sorting as well
    // as the content.
    QStringList spokenForms() const {
        QStringList forms;
        for (const auto& entry : store.entries())
            forms << entry.spoken;
        return forms;
    }
};

TEST_F(DictionaryPageTest, CountReadsInWordsAfterEachReload) {
    // Before the first reload the page has not looked at the store.
    store.add(QStringLiteral("tavo"), QStringLiteral("Tavo"));
    // The store already holds an entry here, yet the label is blank instead of counting zero.
    EXPECT_EQ(page.countLabel()->text(), QString());
    EXPECT_TRUE(page.tableSurface()->isEmpty());

    // Empties the store again, so that the first case below really starts at zero.
    store.remove(store.entries()[0].id);
    const struct {
        int entries;
        QString count;
    } cases[] = {{0, QStringLiteral("0 custom entries")},
                 {1, QStringLiteral("1 custom entry")},
                 {2, QStringLiteral("2 custom entries")},
                 {12, QStringLiteral("12 custom entries")}};
    for (const auto& c : cases) {
        // Entries are added and never removed, so the cases must be in rising order. Numbering the
        // words by the current size keeps them distinct: going from 2 to 12 adds "word 2" to "word
        // 11". A repeated word would replace its entry, and the loop would not end.
        while (static_cast<int>(store.entries().size()) < c.entries)
            store.add(QStringLiteral("word %1").arg(store.entries().size()), QStringLiteral("Word"));
        page.reload();
        EXPECT_EQ(page.countLabel()->text(), c.count);
        // The empty state has to go with the first entry, and the row count must agree with the
        // label.
        EXPECT_EQ(page.tableSurface()->isEmpty(), c.entries == 0);
        EXPECT_EQ(page.tableView()->model()->rowCount(), c.entries);
    }
}

// Whitespace counts as blank, including tabs and line breaks, while spaces around a real word do
// not matter.
TEST_F(DictionaryPageTest, AddIsAvailableOnlyWithBothSidesFilled) {
    const struct {
        QString spoken, replacement;
        bool enabled;
    } cases[] = {{QString(), QString(), false},
                 {QStringLiteral("kiwi"), QString(), false},
                 {QString(), QStringLiteral("Kiwi"), false},
                 {QStringLiteral("  \n"), QStringLiteral("Kiwi"), false},
                 {QStringLiteral("kiwi"), QStringLiteral(" \t "), false},
                 {QStringLiteral(" kiwi "), QStringLiteral("Kiwi"), true}};
    for (const auto& c : cases) {
        page.spokenField()->setText(c.spoken);
        page.replacementField()->setText(c.replacement);
        // Nothing is reloaded or added in between: the button follows the text of the fields by
        // itself.
        EXPECT_EQ(page.addButton()->isEnabled(), c.enabled)
            << c.spoken.toStdString() << "|" << c.replacement.toStdString();
    }
}

TEST_F(DictionaryPageTest, AddSavesTrimmedAndReplacesTheEntryHeardTheSameWay) {
    page.reload();
    add(QStringLiteral("  Kiwi  "), QStringLiteral("kiwi fruit\n"));
    // The message quotes the trimmed texts, without the outer spaces and the line break that were
    // typed.
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Saved \u201CKiwi\u201D \u2192 \u201Ckiwi fruit\u201D."));
    EXPECT_TRUE(page.spokenField()->text().isEmpty());
    EXPECT_TRUE(page.replacementField()->text().isEmpty());
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("1 custom entry"));
    // Kept to show that a replacement is a new entry with a new id, not the old one edited in
    // place.
    const QUuid first = store.entries()[0].id;

    // The same spoken form in another case replaces the entry.
    add(QStringLiteral("KIWI"), QStringLiteral("Kiwi"));
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].spoken, QStringLiteral("KIWI"));
    EXPECT_EQ(store.entries()[0].replacement, QStringLiteral("Kiwi"));
    EXPECT_NE(store.entries()[0].id, first);
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("1 custom entry"));
    // Saved to the file, not only held by the page.
    EXPECT_EQ(CustomDictionaryStore(file).entries(), store.entries());

    add(QStringLiteral("zeta"), QStringLiteral("Zeta"));
    add(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    // The words were added out of order. Sorting ignores case: by plain character codes "KIWI"
    // would come before "alpha".
    EXPECT_EQ(spokenForms(), (QStringList{QStringLiteral("alpha"), QStringLiteral("KIWI"), QStringLiteral("zeta")}));
    // Column 0 holds the spoken form and column 1 its replacement.
    EXPECT_EQ(page.tableView()->model()->index(0, 0).data().toString(), QStringLiteral("alpha"));
    EXPECT_EQ(page.tableView()->model()->index(0, 1).data().toString(), QStringLiteral("Alpha"));
}

TEST_F(DictionaryPageTest, AddWithABlankSideAsksForBothAndKeepsTheText) {
    page.reload();
    // Three spaces are a blank replacement. The button would be disabled for this, but the page
    // checks again when addEntry is called.
    add(QStringLiteral("kiwi"), QStringLiteral("   "));
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Enter both what the model hears and the exact replacement."));
    EXPECT_EQ(page.spokenField()->text(), QStringLiteral("kiwi"));
    EXPECT_TRUE(store.entries().empty());
    // The refusal comes before the store writes anything, so the file is not even created.
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(DictionaryPageTest, DeleteAsksFirstAndCancelChangesNothing) {
    store.add(QStringLiteral("kiwi"), QStringLiteral("Kiwi"));
    store.add(QStringLiteral("tavo"), QStringLiteral("Tavo"));
    page.reload();
    // A reload selects nothing by itself, and Delete needs a chosen row.
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    select(QStringLiteral("tavo"));
    EXPECT_TRUE(page.deleteButton()->isEnabled());

    // Stands in for the question to the user: it answers no and records what was asked.
    test::ScriptedConfirmation confirmation(false);
    // Called on the page itself, since a cancelled deletion leaves no write to wait for.
    page.deleteSelected();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(confirmation.questions()[0].message, QStringLiteral("Delete this dictionary entry?"));
    EXPECT_EQ(confirmation.questions()[0].detail,
              QStringLiteral("Tavo will stop replacing \u201Ctavo\u201D with \u201CTavo\u201D."));
    EXPECT_EQ(confirmation.questions()[0].confirmTitle, QStringLiteral("Delete Entry"));
    EXPECT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(page.statusLabel()->text(), QString());

    // The same object now says yes. The row is still selected after the cancelled attempt, so it
    // need not be chosen again.
    confirmation.setAnswer(true);
    deleteSelected();
    EXPECT_EQ(spokenForms(), QStringList{QStringLiteral("kiwi")});
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Dictionary entry deleted."));
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("1 custom entry"));
    EXPECT_EQ(CustomDictionaryStore(file).entries().size(), 1u);
    // The selection goes with the deleted entry and does not move on to the one that is left.
    EXPECT_FALSE(page.deleteButton()->isEnabled());
}

TEST_F(DictionaryPageTest, DeleteWithoutAChosenEntrySaysSo) {
    store.add(QStringLiteral("kiwi"), QStringLiteral("Kiwi"));
    page.reload();
    // The answer would be yes, so an unwanted question could not hide behind a refusal; the empty
    // list shows that none was asked.
    test::ScriptedConfirmation confirmation(true);
    page.deleteSelected();
    EXPECT_TRUE(confirmation.questions().empty());
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Choose an entry before deleting it."));
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST_F(DictionaryPageTest, AnEntrySortedInFrontOfTheChosenOneDoesNotRedirectDelete) {
    store.add(QStringLiteral("mango"), QStringLiteral("Mango"));
    store.add(QStringLiteral("zebra"), QStringLiteral("Zebra"));
    page.reload();
    select(QStringLiteral("mango"));
    // The new entry sorts first and pushes the chosen one a row down.
    add(QStringLiteral("apple"), QStringLiteral("Apple"));
    // The selection follows the entry's id, not its row: "mango" moves from row 0 to row 1 when
    // "apple" arrives. Had row 0 stayed selected, the deletion below would have removed "apple".
    EXPECT_EQ(StoreTableModel::selectedId(*page.tableView()), store.entries()[1].id);

    test::ScriptedConfirmation confirmation(true);
    deleteSelected();
    EXPECT_EQ(spokenForms(), (QStringList{QStringLiteral("apple"), QStringLiteral("zebra")}));
}

TEST_F(DictionaryPageTest, PageCarriesItsNamesAndLendsItsContentOnce) {
    QWidget* view = page.embeddedView();
    // Asking again gives the same widget, not a second copy.
    EXPECT_EQ(page.embeddedView(), view);
    // The view comes without a parent, so whoever asked for it has to give it one.
    EXPECT_EQ(view->parent(), nullptr);
    EXPECT_EQ(page.window()->windowTitle(), QStringLiteral("Tavo Dictionary"));
    // findChild searches by object name, so these names are a contract: renaming a widget on the
    // page breaks the lookup.
    EXPECT_NE(view->findChild<QTableView*>(QStringLiteral("tavo.dictionary.table")), nullptr);
    EXPECT_NE(view->findChild<TavoDataSurfaceView*>(QStringLiteral("tavo.dictionary.table.surface")), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("tavo.dictionary.table.empty")), nullptr);
    EXPECT_NE(view->findChild<TavoActionButton*>(QStringLiteral("tavo.dictionary.add")), nullptr);
    EXPECT_NE(view->findChild<TavoActionButton*>(QStringLiteral("tavo.dictionary.delete")), nullptr);
    // The page still works from its new home.
    store.add(QStringLiteral("kiwi"), QStringLiteral("Kiwi"));
    page.reload();
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("1 custom entry"));
    // In Qt a parent deletes its children, so from here on the view is destroyed together with the
    // window.
    view->setParent(page.window()); // adopted, as the workbench would
}

// Lets an addition and then a deletion fail, once on a full disk and once in a read-only folder.
// Each time the entries, the table and the file must end as they began.
TEST(DictionaryPageStorageTest, AChangeThatCannotBeSavedIsUndoneAndSaysWhy) {
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        // Declared first in the loop so that it is destroyed last, after the store, the page and
        // the open file that use it.
        test::SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString file = disk.path() + QStringLiteral("/dictionary.json");
        // The first entry is written while the disk still works; nullopt means that no error
        // occurred.
        EXPECT_EQ(CustomDictionaryStore(file).add(QStringLiteral("kiwi"), QStringLiteral("Kiwi")), std::nullopt);
        QFile seeded(file);
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        // The bytes of the good file, to be compared after both failed writes.
        const QByteArray saved = seeded.readAll();
        seeded.close();
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        // Opened after the disk was spoiled: reading still works, so the store starts with the one
        // entry.
        CustomDictionaryStore store(file);
        CustomDictionaryWindowController page(store);
        page.reload();

        // Waits for a status that begins with the given text. The reason in the parentheses is
        // left out, as it depends on how the write failed.
        const auto told = [&](const QString& start) {
            // The page never waits for the disk: it hears of the failure when the write answers.
            return test::waitUntil([&] { return page.statusLabel()->text().startsWith(start); });
        };
        page.spokenField()->setText(QStringLiteral("mango"));
        page.replacementField()->setText(QStringLiteral("Mango"));
        page.addEntry();
        EXPECT_EQ(page.statusLabel()->text(), QString()) << what << ": the write cannot have answered yet";
        EXPECT_TRUE(told(QStringLiteral("Tavo could not save the entry (")))
            << what << ": " << page.statusLabel()->text().toStdString();
        // The addition was taken back, leaving "kiwi" alone.
        EXPECT_EQ(store.entries().size(), 1u) << what;
        EXPECT_EQ(page.spokenField()->text(), QStringLiteral("mango")) << "kept to try again";

        page.tableView()->selectRow(0);
        test::ScriptedConfirmation confirmation(true);
        page.deleteSelected();
        EXPECT_TRUE(told(QStringLiteral("Tavo could not delete the entry (")))
            << what << ": " << page.statusLabel()->text().toStdString();
        EXPECT_EQ(store.entries().size(), 1u) << what;
        EXPECT_EQ(page.countLabel()->text(), QStringLiteral("1 custom entry")) << what;
        EXPECT_EQ(page.tableView()->model()->rowCount(), 1) << what;
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        // Byte for byte the same: neither failed write may leave a shortened or half-written file
        // behind.
        EXPECT_EQ(seeded.readAll(), saved) << what;
    }
}

} // namespace
} // namespace tavo
