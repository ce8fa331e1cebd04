// The speaker editor window as a user drives it: the label menus, the Time column, the buttons'
// availability, add, assign, rename, and Done handing back the edited copy (closing does not).
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"

#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

namespace tavo {
namespace {

// The values are picked for their edge cases: 3725.5 and 0.4 round in opposite directions,
// "Speaker 10" tests label ordering against "Speaker 1", and the last row starts earlier than the
// two before it, which shows that the table keeps the transcript's order.
MeetingTranscript twoRows() {
    MeetingTranscript transcript;
    transcript.title = QStringLiteral("Launch");
    transcript.segments = {MeetingTranscriptSegment(0, 5, QStringLiteral("You"), QStringLiteral("Opening note.")),
                           MeetingTranscriptSegment(6, 12, QStringLiteral("Speaker 1"), QStringLiteral("Second note.")),
                           MeetingTranscriptSegment(3725.5, 3730, QStringLiteral("Speaker 1"), QStringLiteral("Late.")),
                           MeetingTranscriptSegment(0.4, 1, QStringLiteral("Speaker 10"), QStringLiteral("Short."))};
    return transcript;
}

QStringList items(const QComboBox* popup) {
    QStringList result;
    for (int i = 0; i < popup->count(); ++i)
        result << popup->itemText(i);
    return result;
}

// GoogleTest builds a new fixture for each test, so edits never carry over from one to the next.
// The members must stay in this order: editor is constructed from original, which has to exist
// first and later serves as the unedited copy to compare with.
class SpeakerEditorWindowTest : public ::testing::Test {
protected:
    QString cell(int row, int column) const {
        return editor.tableView()->model()->index(row, column).data().toString();
    }
    // Clears the old selection, then adds rows one by one; Select without Clear lets them
    // accumulate. The Rows flag widens each index to its full row, which selectedRows() requires
    // before it counts a row.
    void selectRows(std::initializer_list<int> rows) {
        QItemSelectionModel* selection = editor.tableView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(editor.tableView()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString status() const { return editor.statusLabel()->text(); }

    const MeetingTranscript original = twoRows();
    MeetingSpeakerEditorWindowController editor{original};
};

TEST_F(SpeakerEditorWindowTest, OpensWithSortedLabelsClockTimesAndNothingToDoYet) {
    const QStringList labels{"Speaker 1", "Speaker 10", "You"};
    EXPECT_EQ(items(editor.renamePopup()), labels);
    EXPECT_EQ(items(editor.assignPopup()), labels);
    EXPECT_EQ(editor.renamePopup()->currentText(), QStringLiteral("Speaker 1"));
    EXPECT_EQ(editor.assignPopup()->currentText(), QStringLiteral("Speaker 1"));
    // Times are rounded to the nearest second: 0.4 gives 0, and 3725.5 gives 3726, which is 1 h 2
    // min 6 s.
    EXPECT_EQ(cell(0, 0), QStringLiteral("00:00:00"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("00:00:06"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("01:02:06"));
    EXPECT_EQ(cell(3, 0), QStringLiteral("00:00:00"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Speaker 1"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("Second note."));
    EXPECT_FALSE(editor.renameButton()->isEnabled());
    EXPECT_FALSE(editor.assignButton()->isEnabled());
    EXPECT_TRUE(editor.addSpeakerButton()->isEnabled() && editor.doneButton()->isEnabled());
    EXPECT_EQ(editor.window()->windowTitle(), QStringLiteral("Identify Meeting Speakers"));

    // Blanks alone don't count as a name, while leading blanks before a letter do no harm.
    editor.renameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(editor.renameButton()->isEnabled());
    editor.renameField()->setText(QStringLiteral("  A"));
    EXPECT_TRUE(editor.renameButton()->isEnabled());
    selectRows({0});
    EXPECT_TRUE(editor.assignButton()->isEnabled());
}

TEST_F(SpeakerEditorWindowTest, AddAssignAndRenameChangeTheWorkingCopyOnly) {
    bool applied = false;
    // Set before any edit, so a callback fired by adding, assigning or renaming would be caught by
    // the last check.
    editor.onApply = [&](const MeetingTranscript&) { applied = true; };

    // With Speaker 1 and Speaker 10 taken, the new label gets number 2, not 11. Both menus switch
    // to it, so the rows selected next can be assigned without choosing it first.
    editor.addSpeaker();
    EXPECT_EQ(status(), QStringLiteral("Added Speaker 2. Select transcript rows and assign them."));
    // Numbers inside labels compare by value; a plain string sort would put "Speaker 10" ahead of
    // "Speaker 2".
    EXPECT_EQ(items(editor.assignPopup()), (QStringList{"Speaker 1", "Speaker 2", "Speaker 10", "You"}));
    EXPECT_EQ(editor.assignPopup()->currentText(), QStringLiteral("Speaker 2"));
    EXPECT_EQ(editor.renamePopup()->currentText(), QStringLiteral("Speaker 2"));

    selectRows({1});
    editor.assignSelected();
    EXPECT_EQ(status(), QStringLiteral("Assigned 1 row to Speaker 2."));
    selectRows({0, 2, 3});
    editor.assignSelected();
    EXPECT_EQ(status(), QStringLiteral("Assigned 3 rows to Speaker 2."));
    // Resetting a Qt model empties its selection, so this fails if assigning refreshes the table
    // that way without restoring the rows.
    EXPECT_EQ(editor.tableView()->selectionModel()->selectedRows().size(), 3) << "the selection stays";
    EXPECT_EQ(cell(0, 1), QStringLiteral("Speaker 2"));
    EXPECT_TRUE(items(editor.assignPopup()).contains(QStringLiteral("You"))) << "emptied labels stay offered";

    editor.renamePopup()->setCurrentText(QStringLiteral("Speaker 2"));
    // The trailing blank must be trimmed before the name is stored; the status, the cell and the
    // menu all show it without one.
    editor.renameField()->setText(QStringLiteral("Ada Lovelace "));
    editor.renameEverywhere();
    EXPECT_EQ(status(), QStringLiteral("Replaced Speaker 2 with Ada Lovelace everywhere."));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(editor.renamePopup()->currentText(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(editor.renameField()->text().isEmpty());
    EXPECT_FALSE(editor.renameButton()->isEnabled());
    // Renaming retires the old label, unlike assigning, which leaves a label in the menus even
    // when no row uses it any more.
    EXPECT_FALSE(items(editor.renamePopup()).contains(QStringLiteral("Speaker 2")));
    EXPECT_FALSE(applied);
}

// The buttons are disabled in these states, but the methods can still be called directly, so they
// have to check their own input, explain in the status line and leave the transcript untouched.
TEST_F(SpeakerEditorWindowTest, ActionsInvokedWithoutTheirInputsOnlyExplain) {
    editor.renameField()->setText(QStringLiteral("  "));
    editor.renameEverywhere();
    EXPECT_EQ(status(), QStringLiteral("Enter the person’s name first."));
    editor.assignSelected();
    EXPECT_EQ(status(), QStringLiteral("Select at least one transcript row first."));
    EXPECT_EQ(editor.transcript(), original);
}

TEST_F(SpeakerEditorWindowTest, DoneHandsOverTheEditedCopyAndClosesClosingAloneDoesNot) {
    std::vector<MeetingTranscript> applied;
    editor.onApply = [&](const MeetingTranscript& t) { applied.push_back(t); };
    editor.window()->show();
    // The rename menu still stands on its first entry, "Speaker 1", so that is the label Grace
    // replaces.
    editor.renameField()->setText(QStringLiteral("Grace"));
    editor.renameEverywhere();
    editor.window()->close();
    EXPECT_TRUE(applied.empty());

    // Closing hands nothing over but keeps the edits: after reopening, done() still delivers the
    // rename made before the close.
    editor.window()->show();
    editor.done();
    ASSERT_EQ(applied.size(), 1u);
    // speakerNames() lists labels by first appearance in the transcript, not in the sorted order
    // of the menus.
    EXPECT_EQ(applied[0].speakerNames(), (QStringList{"You", "Grace", "Speaker 10"}));
    EXPECT_FALSE(editor.window()->isVisible());
}

} // namespace
} // namespace tavo
