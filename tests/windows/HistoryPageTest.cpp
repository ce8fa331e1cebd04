/*
 * Drives the history page through its table, its actions and its status line against a store
 * backed by a JSON file. An added record is listed at once, the latest on row 0, while a deletion
 * is written in the background and changes the page only after the write has succeeded, so tests
 * wait before looking at the result. Questions to the user go through a confirmation hook that the
 * tests answer themselves. The choice follows a record's id and not its row, which matters when
 * records arrive in between. One test builds its own store on a small disk that is full or
 * read-only, to show that a failed deletion leaves file and rows as they were.
 */
#include "PageTestSupport.h"

#include "processing/TranscriptionHistoryStore.h"
#include "support/TestSupport.h"
#include "support/UserNotices.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoLabel.h"
#include "windows/HistoryWindowController.h"
#include "windows/StoreTableModel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace tavo {
namespace {

// Leaves the id and creation time as a new record has them. Tests rely on the id being there
// before the record is added, as they select by it afterwards. Without a context, the source
// column falls back to the name of the source.
TranscriptionRecord record(const QString& text, std::optional<QString> context = std::nullopt,
                           TranscriptionSource source = TranscriptionSource::dictation) {
    TranscriptionRecord r;
    r.text = text;
    r.duration = 2.5;
    r.modelName = QStringLiteral("Whisper Base (English)");
    r.source = source;
    r.context = std::move(context);
    return r;
}

// The page refers to the store, so the store is declared first and outlives it. The page starts
// unloaded: it fills on reload() or when the store reports a change.
class HistoryPageTest : public ::testing::Test {
protected:
    QString file = test::makeScratchDir(QStringLiteral("history")) + QStringLiteral("/history.json");
    TranscriptionHistoryStore store{file};
    HistoryWindowController page{store};

    // Looks the row up by id at the moment of selection, because each added record shifts the rows
    // below it. An unknown id gives a negative row and fails here, but the ASSERT leaves only this
    // helper and the calling test goes on.
    void select(const QUuid& id) {
        const auto* model = qobject_cast<StoreTableModel*>(page.tableView()->model());
        ASSERT_GE(model->rowOf(id), 0);
        page.tableView()->selectRow(model->rowOf(id));
    }
    QStringList texts() const {
        QStringList result;
        for (const auto& r : store.records())
            result << r.text;
        return result;
    }
    // Column 0 holds the date, 1 the context or source, 2 the text on one line. The text returned
    // is the display role, before the view cuts it to the column's width.
    QString cell(int row, int column) const { return page.tableView()->model()->index(row, column).data().toString(); }
};

TEST_F(HistoryPageTest, AnEmptyHistoryShowsItsPlaceholdersAndNoActions) {
    EXPECT_EQ(page.countLabel()->text(), QString()); // not looked at before the first reload
    page.reload();
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("0 transcriptions"));
    EXPECT_TRUE(page.tableSurface()->isEmpty());
    EXPECT_EQ(page.tableSurface()->emptyState()->titleLabel()->text(), QStringLiteral("No local history yet"));
    // Clear depends on there being records, copy and delete on one being chosen; here neither
    // holds.
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_FALSE(page.copyButton()->isEnabled());
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    // isHidden() reads the widget's own state. isVisible() would also need its ancestors to be on
    // screen, and this test shows no window.
    EXPECT_FALSE(page.detailEmptyState()->isHidden());
    EXPECT_EQ(page.detailEmptyState()->titleLabel()->text(), QStringLiteral("Choose a transcription"));
    EXPECT_EQ(page.copyButton()->size(), QSize(80, 40));
    EXPECT_EQ(page.deleteButton()->size(), QSize(80, 40));
}

TEST_F(HistoryPageTest, CountReadsInWords) {
    const struct {
        int records;
        QString count;
    } cases[] = {{1, QStringLiteral("1 transcription")},
                 {2, QStringLiteral("2 transcriptions")},
                 {25, QStringLiteral("25 transcriptions")}};
    for (const auto& c : cases) {
        // The cases share one store and top it up: one record, then one more, then 23 more. They
        // must therefore stay in ascending order.
        while (static_cast<int>(store.records().size()) < c.records)
            store.add(record(QStringLiteral("words")));
        EXPECT_EQ(page.countLabel()->text(), c.count); // reloaded through the store's notification
        EXPECT_FALSE(page.tableSurface()->isEmpty());
        EXPECT_TRUE(page.clearButton()->isEnabled());
    }
}

TEST_F(HistoryPageTest, CellsShowTheSourceTheOneLineTextAndTheLocalDate) {
    TranscriptionRecord meeting =
        record(QStringLiteral("First line\nsecond line\n"), std::nullopt, TranscriptionSource::meeting);
    meeting.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    store.add(meeting);
    store.add(record(QStringLiteral("a file"), std::nullopt, TranscriptionSource::file));
    store.add(record(QStringLiteral("a dictation")));
    store.add(
        record(QStringLiteral("into an editor"), QStringLiteral("org.gnome.TextEditor"), TranscriptionSource::meeting));
    // Rows run from the last added to the first, so the meeting added first is on row 3. Row 0 is
    // a meeting too, but its context takes precedence over the source name.
    EXPECT_EQ(cell(0, 1), QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Dictation"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("File"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("Meeting"));
    // Each line break becomes one space, including the final one, hence the space at the end.
    EXPECT_EQ(cell(3, 2), QStringLiteral("First line second line "));

    // The user's locale decides the short date and time (the test runs in UTC).
    const struct {
        QLocale locale;
        QString date;
    } locales[] = {{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("3/1/26 9:30 AM")},
                   {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("01.03.26 09:30")}};
    for (const auto& l : locales) {
        QLocale::setDefault(l.locale);
        QString shown = HistoryWindowController::dateText(meeting.createdAt);
        // Newer locale data puts a narrow no-break space before AM and PM where older data has a
        // plain one. Replacing it lets the same expected text hold with either.
        shown.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(shown, l.date);
    }
    QLocale::setDefault(QLocale::c());
}

// Hosted in the workbench at its narrower and wider widths, under the plain C locale: the
// columns stay inside the list's card (a long transcript is cut with "…"), the date shows hours
// and minutes only and fits its column, and the empty detail pane has no caret to blink.
TEST_F(HistoryPageTest, TheListFitsItsCardAndTheDateItsColumn) {
    QLocale::setDefault(QLocale::c());
    TranscriptionRecord long_ = record(QStringLiteral(
        "Please move the design review to Thursday afternoon, invite the platform team and the release managers, "
        "and send everyone the checklist before the meeting starts."));
    // The 33 seconds are there to be noticed: if the format showed seconds, ":33" would turn up in
    // the text.
    long_.createdAt = QDateTime(QDate(2026, 12, 17), QTime(12, 5, 33), Qt::UTC);
    store.add(long_);
    const QString date = HistoryWindowController::dateText(long_.createdAt);
    EXPECT_FALSE(date.contains(QStringLiteral(":33"))) << date.toStdString();
    EXPECT_TRUE(date.contains(QStringLiteral("12:05"))) << date.toStdString();

    QWidget host;
    // The host counts as shown, so layout and visibility work as in a real window, but nothing
    // appears on the screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    QWidget* view = page.embeddedView();
    // A change of parent hides a widget, so the view needs its own show() below. From here the
    // host owns the view and deletes it at the end of the test, before the fixture destroys the
    // page.
    view->setParent(&host);
    host.show();
    view->show();
    QTableView* table = page.tableView();
    for (const int width : {902, 982, 1215}) {
        SCOPED_TRACE(width);
        host.resize(width, 620);
        view->setGeometry(0, 0, width, 620);
        // Lets the event loop deliver the resize and layout work; measured straight away, the
        // columns could still have the widths of the previous round.
        QTest::qWait(20);
        // Pictures are saved only when the environment names a folder; the checks don't depend on
        // them.
        if (const QString folder = qEnvironmentVariable("TAVO_GALLERY_DIR"); !folder.isEmpty())
            view->grab().save(folder + QStringLiteral("/history-hosted-%1.png").arg(width));
        QHeaderView* columns = table->horizontalHeader();
        // The viewport is the area left inside the frame and scroll bars, so columns no longer
        // than it need no sideways scrolling.
        EXPECT_LE(columns->length(), table->viewport()->width());
        EXPECT_NE(table->textElideMode(), Qt::ElideNone);
        // Measures with the font the model gives the date cell, since another font would give
        // another width. The 16 added pixels leave room for the cell's padding.
        const QFontMetrics metrics(table->model()->index(0, 0).data(Qt::FontRole).value<QFont>());
        EXPECT_LE(metrics.horizontalAdvance(date) + 16, columns->sectionSize(0)) << date.toStdString();
    }

    // Nothing chosen: no caret in the detail pane, whatever held the focus.
    table->clearSelection();
    QCoreApplication::processEvents();
    QPlainTextEdit* text = page.textView();
    // Either way of avoiding the caret passes: the text pane is hidden within the view, or it
    // doesn't accept keyboard selection. Choosing a record must bring both back, as checked next.
    EXPECT_FALSE(text->isVisibleTo(view) && (text->textInteractionFlags() & Qt::TextSelectableByKeyboard))
        << "the empty pane can take a caret";
    select(store.records().front().id);
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

// The detail is the full text with its line breaks, a blank line, then model, duration and place.
// The duration stays in seconds with one decimal, so 61.04 reads "61.0s" and not a minute and a
// second.
TEST_F(HistoryPageTest, ChoosingARecordShowsItsWholeTextModelAndDuration) {
    TranscriptionRecord r = record(QStringLiteral("Line one\nline two"));
    r.duration = 61.04;
    store.add(r);
    select(r.id);
    EXPECT_TRUE(page.detailEmptyState()->isHidden());
    EXPECT_EQ(page.textView()->toPlainText(),
              QStringLiteral("Line one\nline two\n\n\u2014 Whisper Base (English) \u2022 61.0s \u2022 Local"));
    EXPECT_EQ(HistoryWindowController::detailText(record(QStringLiteral("x"))),
              QStringLiteral("x\n\n\u2014 Whisper Base (English) \u2022 2.5s \u2022 Local"));
    EXPECT_TRUE(page.copyButton()->isEnabled());
    EXPECT_TRUE(page.deleteButton()->isEnabled());

    // Dropping the selection must also empty the text, or the pane would go on holding a
    // transcript that copy no longer acts on.
    page.tableView()->clearSelection();
    EXPECT_EQ(page.textView()->toPlainText(), QString());
    EXPECT_FALSE(page.detailEmptyState()->isHidden());
    EXPECT_FALSE(page.copyButton()->isEnabled());
}

TEST_F(HistoryPageTest, CopyPutsTheShownTextOnTheClipboard) {
    // Known content makes a refused copy visible: if the clipboard were cleared or overwritten,
    // the check after it would fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    store.add(record(QStringLiteral("to copy")));
    page.copySelected();
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Choose a transcription before copying."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what was there"));

    select(store.records()[0].id);
    page.copySelected();
    // Only the transcript is copied. The line with model and duration that the detail pane adds
    // below it stays out.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("to copy"));
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Transcript copied."));
}

TEST_F(HistoryPageTest, DeleteAsksFirstAndRemovesExactlyTheChosenRecord) {
    store.add(record(QStringLiteral("oldest")));
    store.add(record(QStringLiteral("middle")));
    store.add(record(QStringLiteral("newest")));
    test::ScriptedConfirmation confirmation(false);
    page.deleteSelected();
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Choose a transcription before deleting."));
    // With nothing chosen the page stops before asking, so the user never confirms a deletion that
    // has no target.
    EXPECT_TRUE(confirmation.questions().empty());

    // Records are held latest first, so index 1 is "middle". Taking the one in between shows that
    // neither neighbour goes with it.
    select(store.records()[1].id);
    page.deleteSelected();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(confirmation.questions()[0].message, QStringLiteral("Delete this transcript?"));
    EXPECT_EQ(confirmation.questions()[0].detail,
              QStringLiteral("This permanently removes the selected transcript text from this computer."));
    EXPECT_EQ(confirmation.questions()[0].confirmTitle, QStringLiteral("Delete Transcript"));
    EXPECT_EQ(texts().size(), 3);
    // Declining writes no status of its own; the message of the earlier attempt is still there,
    // and the record stays chosen.
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Choose a transcription before deleting."));
    EXPECT_TRUE(page.detailEmptyState()->isHidden());

    confirmation.setAnswer(true);
    page.deleteSelected();
    // Written in the background; the record goes from the page once the file no longer holds it.
    EXPECT_EQ(texts().size(), 3);
    store.waitForPendingWrites();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("newest"), QStringLiteral("oldest")}));
    // A second store opened on the same file reads what was saved, so this checks the disk and not
    // only the first store's memory.
    EXPECT_EQ(TranscriptionHistoryStore(file).records().size(), 2u);
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Transcript deleted from this computer."));
    EXPECT_EQ(page.textView()->toPlainText(), QString());
    EXPECT_FALSE(page.detailEmptyState()->isHidden());
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("2 transcriptions"));
    EXPECT_FALSE(page.deleteButton()->isEnabled());
}

TEST_F(HistoryPageTest, ADictationArrivingWhileOneIsChosenDoesNotRedirectCopyOrDelete) {
    store.add(record(QStringLiteral("older")));
    store.add(record(QStringLiteral("chosen")));
    // The id is kept because the row won't do: "chosen" moves from row 0 to row 1 when the next
    // record arrives.
    const QUuid chosen = store.records()[0].id;
    select(chosen);
    // A dictation finishes while the page is open: it lands on row 0, where the chosen one was.
    store.add(record(QStringLiteral("just dictated")));
    EXPECT_EQ(cell(0, 2), QStringLiteral("just dictated")); // listed at once
    // The table's selection and the detail pane are checked separately, since each could drift to
    // the new row 0 on its own.
    EXPECT_EQ(StoreTableModel::selectedId(*page.tableView()), chosen);
    EXPECT_EQ(page.shownRecordId(), chosen);
    EXPECT_TRUE(page.textView()->toPlainText().startsWith(QStringLiteral("chosen")));

    page.copySelected();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("chosen"));
    test::ScriptedConfirmation confirmation(true);
    page.deleteSelected();
    store.waitForPendingWrites();
    // Had the deletion used the row number from the time of the choice, "just dictated" would be
    // gone and "chosen" still here.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("just dictated"), QStringLiteral("older")}));
}

TEST_F(HistoryPageTest, ARecordArrivingDuringTheConfirmationDoesNotRedirectDelete) {
    store.add(record(QStringLiteral("chosen")));
    select(store.records()[0].id);
    // The hook runs inside deleteSelected(), between the question and the deletion. Adding a
    // record there moves "chosen" down a row at the last moment, so the page has to hold on to the
    // id across the question.
    TavoHooks::setConfirmation([this](const QString&, const QString&, const QString&) {
        store.add(record(QStringLiteral("arrived meanwhile")));
        return true;
    });
    page.deleteSelected();
    // The lambda captures the fixture, so the hook is emptied before the fixture is destroyed.
    TavoHooks::setConfirmation({});
    store.waitForPendingWrites();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("arrived meanwhile")});
}

TEST_F(HistoryPageTest, ClearAsksFirstAndEmptiesTheList) {
    store.add(record(QStringLiteral("one")));
    store.add(record(QStringLiteral("two")));
    select(store.records()[0].id);
    test::ScriptedConfirmation confirmation(false);
    page.clearAll();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(confirmation.questions()[0].message, QStringLiteral("Clear transcription history?"));
    EXPECT_EQ(confirmation.questions()[0].detail,
              QStringLiteral("This permanently deletes Tavo's locally stored transcript text."));
    EXPECT_EQ(confirmation.questions()[0].confirmTitle, QStringLiteral("Clear History"));
    // Declining leaves both records in the store, selected one included.
    EXPECT_EQ(store.records().size(), 2u);

    confirmation.setAnswer(true);
    page.clearAll();
    // As with a single deletion, the list empties only once the write is through, so the page is
    // looked at after the wait.
    store.waitForPendingWrites();
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(page.countLabel()->text(), QStringLiteral("0 transcriptions"));
    EXPECT_TRUE(page.tableSurface()->isEmpty());
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_FALSE(page.detailEmptyState()->isHidden());
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Local transcription history cleared."));
}

// Uses no fixture, because the store's file has to lie on a disk that each case prepares afresh.
// The four cases pair a full or read-only disk with deleting one record or clearing all.
TEST(HistoryPageStorageTest, ADeletionThatCannotBeSavedKeepsTheRowsAndSaysWhy) {
    struct Case {
        bool full;     // else the folder is read-only
        bool clearAll; // else the chosen record is deleted
        const char* status;
    };
    const Case cases[] = {
        {true, false, "Tavo could not delete the transcript from this computer ("},
        {false, false, "Tavo could not delete the transcript from this computer ("},
        {true, true, "Tavo could not clear the transcription history ("},
        {false, true, "Tavo could not clear the transcription history ("},
    };
    for (const Case& c : cases) {
        test::SmallDisk disk;
        // Where the small disk can't be mounted the whole test is skipped with the reason, not
        // failed.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString file = disk.path() + QStringLiteral("/history.json");
        {
            // The disk is still writable here. The seeding store is destroyed at the end of this
            // block, before the file is read and the disk is made to fail.
            TranscriptionHistoryStore seed(file);
            seed.add(record(QStringLiteral("older")));
            seed.add(record(QStringLiteral("newer")));
        }
        // Keeps the exact bytes, so that the comparison at the end also notices a file that was
        // cut short or rewritten.
        const QByteArray saved = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        if (c.full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        QStringList notices;
        // Starts listening before the store and page exist, so a notice raised at any point of the
        // case is collected.
        const test::UserNotices heard(notices);
        TranscriptionHistoryStore store(file);
        HistoryWindowController page(store);
        page.reload(); // as the workbench does when it shows the page
        ASSERT_EQ(store.records().size(), 2u);
        test::ScriptedConfirmation confirmation(true);
        if (c.clearAll) {
            page.clearAll();
        } else {
            // Row 1 is "older"; row 0 holds the record added last.
            page.tableView()->selectRow(1);
            page.deleteSelected();
        }
        // The write fails in the background, so the status is polled. Only its start and its
        // closing "). " part are compared, because the reason between the brackets depends on how
        // the disk failed.
        ASSERT_TRUE(test::waitUntil([&] { return page.statusLabel()->text().startsWith(QString::fromUtf8(c.status)); }))
            << page.statusLabel()->text().toStdString();
        EXPECT_TRUE(page.statusLabel()->text().endsWith(QStringLiteral(").")));
        // Store, count label and table must agree that nothing went: a row removed ahead of the
        // write would show up here.
        EXPECT_EQ(store.records().size(), 2u);
        EXPECT_EQ(page.countLabel()->text(), QStringLiteral("2 transcriptions"));
        EXPECT_EQ(page.tableView()->model()->rowCount(), 2);
        EXPECT_EQ(store.records()[0].text, QStringLiteral("newer"));
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), saved);
        // Told where the user acted, not a second time from afar.
        EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(HistoryPageTest, PageCarriesItsNamesAndTableSettings) {
    QWidget* view = page.embeddedView();
    EXPECT_EQ(page.window()->windowTitle(), QStringLiteral("Tavo History"));
    // Children are found by object name, so renaming one in the page breaks these lookups even if
    // it looks the same.
    auto* table = view->findChild<QTableView*>(QStringLiteral("tavo.history.table"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 36);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_NE(view->findChild<TavoDataSurfaceView*>(QStringLiteral("tavo.history.table.surface")), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("tavo.history.table.empty")), nullptr);
    EXPECT_NE(view->findChild<TavoActionButton*>(QStringLiteral("tavo.history.copy")), nullptr);
    auto* remove = view->findChild<TavoActionButton*>(QStringLiteral("tavo.history.delete"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Delete selected transcription"));
    EXPECT_EQ(view->findChild<TavoActionButton*>(QStringLiteral("tavo.history.clear"))->title(),
              QStringLiteral("Clear History\u2026"));
    // In the hosted test a parent widget deletes the view. Here no host has taken it over, so the
    // test deletes it after its last use.
    delete view;
}

} // namespace
} // namespace tavo
