// The speaker editor's work on its copy of a transcript: the label list, renaming, assigning
// rows and adding the next free "Speaker i".
#include "meetings/MeetingSpeakerEditorModel.h"
#include "MeetingFixtures.h"

namespace tavo::test {
namespace {

// Two rows with different speakers: row 0 is "You", row 1 is "Speaker 1". The tests below rely on
// these positions. The action items are derived from the same rows, so the transcript starts out
// consistent.
MeetingTranscript twoRowMeeting() {
    QList<MeetingTranscriptSegment> rows{segment(0, 5, "You", "Opening note."),
                                         segment(6, 12, "Speaker 1", "Second note.")};
    return MeetingTranscript{QStringLiteral("Sync"), QDateTime::currentDateTime(), 12, rows,
                             MeetingBrief::actionItems(rows)};
}

class MeetingSpeakerEditorModelTest : public MeetingTest {};

// "You" speaks first but is listed second, because the labels are sorted rather than kept in order
// of appearance. The initial selection follows the sorted list.
TEST_F(MeetingSpeakerEditorModelTest, OffersTheLabelsInNaturalOrderWithTheFirstSelected) {
    const MeetingSpeakerEditorModel model(twoRowMeeting());
    EXPECT_EQ(model.availableSpeakers(), (QStringList{QStringLiteral("Speaker 1"), QStringLiteral("You")}));
    EXPECT_EQ(model.selectedSpeaker(), QStringLiteral("Speaker 1"));

    // Natural order compares digits as numbers, so 2 comes before 10, and ignores case, so
    // "speaker 3" falls between "Speaker 2" and "Speaker 10".
    EXPECT_EQ(MeetingSpeakerEditorModel::sortedNaturally({QStringLiteral("Speaker 10"), QStringLiteral("speaker 3"),
                                                          QStringLiteral("You"), QStringLiteral("Speaker 2"),
                                                          QStringLiteral("Ada")}),
              (QStringList{QStringLiteral("Ada"), QStringLiteral("Speaker 2"), QStringLiteral("speaker 3"),
                           QStringLiteral("Speaker 10"), QStringLiteral("You")}));
}

TEST_F(MeetingSpeakerEditorModelTest, EnablesRenameForANameAndAssignForASelection) {
    const std::optional<QString> label = QStringLiteral("Speaker 1");
    EXPECT_FALSE(MeetingSpeakerEditorModel::canRename(label, QString()));
    // A name counts only if something is left after trimming spaces and line breaks; one letter is
    // enough.
    EXPECT_FALSE(MeetingSpeakerEditorModel::canRename(label, QStringLiteral("   \n")));
    EXPECT_TRUE(MeetingSpeakerEditorModel::canRename(label, QStringLiteral(" a")));
    EXPECT_FALSE(MeetingSpeakerEditorModel::canRename(std::nullopt, QStringLiteral("Ada")));
    // The first argument is the number of selected rows. Assigning needs at least one row and a
    // label, and lacking either one turns it off.
    EXPECT_FALSE(MeetingSpeakerEditorModel::canAssign(0, label));
    EXPECT_FALSE(MeetingSpeakerEditorModel::canAssign(2, std::nullopt));
    EXPECT_TRUE(MeetingSpeakerEditorModel::canAssign(1, label));
}

TEST_F(MeetingSpeakerEditorModelTest, RenamesEverywhereAndSelectsTheNewName) {
    MeetingSpeakerEditorModel model(twoRowMeeting());
    // The name is trimmed before use, so both the rows and the message carry "Zoë Park" without
    // the spaces and line break.
    EXPECT_EQ(model.renameEverywhere(QStringLiteral("Speaker 1"), QStringLiteral("  Zoë Park \n")),
              QStringLiteral("Replaced Speaker 1 with Zoë Park everywhere."));
    EXPECT_EQ(model.transcript().segments[1].speaker, QStringLiteral("Zoë Park"));
    // The markdown holds the action items as well as the rows, so this also catches an old label
    // left behind in them.
    EXPECT_FALSE(model.transcript().markdown().contains(QStringLiteral("Speaker 1")));
    // The old label leaves the list and the new one takes its sorted place, here after "You".
    EXPECT_EQ(model.availableSpeakers(), (QStringList{QStringLiteral("You"), QStringLiteral("Zoë Park")}));
    EXPECT_EQ(model.selectedSpeaker(), QStringLiteral("Zoë Park"));

    // A blank name asks for one and changes nothing; a label renamed to itself still reports.
    const MeetingTranscript before = model.transcript();
    EXPECT_EQ(model.renameEverywhere(QStringLiteral("You"), QStringLiteral("  ")),
              QStringLiteral("Enter the person’s name first."));
    EXPECT_EQ(model.transcript(), before);
    EXPECT_EQ(model.renameEverywhere(QStringLiteral("You"), QStringLiteral("You")),
              QStringLiteral("Replaced You with You everywhere."));
    EXPECT_EQ(model.transcript().segments, before.segments);
}

// addSpeaker() looks for the lowest number i for which "Speaker i" is not offered yet, adds that
// label and selects it.
TEST_F(MeetingSpeakerEditorModelTest, AddsTheSmallestFreeSpeakerLabel) {
    MeetingSpeakerEditorModel model(twoRowMeeting());
    EXPECT_EQ(model.addSpeaker(), QStringLiteral("Added Speaker 2. Select transcript rows and assign them."));
    EXPECT_EQ(model.selectedSpeaker(), QStringLiteral("Speaker 2"));
    // A gap below the highest label is filled first.
    model.renameEverywhere(QStringLiteral("Speaker 2"), QStringLiteral("Speaker 3"));
    // The rename above worked on a label without rows, leaving 1 and 3 taken. The next label is
    // therefore 2, not 4.
    model.addSpeaker();
    EXPECT_EQ(model.availableSpeakers(), (QStringList{QStringLiteral("Speaker 1"), QStringLiteral("Speaker 2"),
                                                      QStringLiteral("Speaker 3"), QStringLiteral("You")}));
    // With 1 to 3 taken, seven more calls add 4 to 10. The sorted list then has "Speaker 1" to
    // "Speaker 10" at indexes 0 to 9 and "You" at 10, so mid(9) returns the last two. Plain text
    // order would put "Speaker 10" right after "Speaker 1".
    for (int i = 0; i < 7; ++i)
        model.addSpeaker();
    EXPECT_EQ(model.availableSpeakers().mid(9), (QStringList{QStringLiteral("Speaker 10"), QStringLiteral("You")}));
    // An added label changes no row until rows are assigned to it.
    EXPECT_EQ(model.transcript().speakerNames(), (QStringList{QStringLiteral("You"), QStringLiteral("Speaker 1")}));
}

TEST_F(MeetingSpeakerEditorModelTest, AssignsSelectedRowsAndKeepsEmptiedLabelsOffered) {
    MeetingSpeakerEditorModel model(twoRowMeeting());
    model.addSpeaker();
    // Rows are given by their index in the transcript, so {1} is the second row. The message uses
    // the singular for one row.
    EXPECT_EQ(model.assignRows(QStringLiteral("Speaker 2"), {1}), QStringLiteral("Assigned 1 row to Speaker 2."));
    EXPECT_EQ(model.transcript().segments[1].speaker, QStringLiteral("Speaker 2"));
    EXPECT_EQ(model.transcript().segments[0].speaker, QStringLiteral("You"));
    // "Speaker 1" has no row left but stays offered.
    EXPECT_TRUE(model.availableSpeakers().contains(QStringLiteral("Speaker 1")));

    // Rows outside the transcript are skipped but still counted, as the user selected them.
    EXPECT_EQ(model.assignRows(QStringLiteral("Speaker 2"), {0, 1, 7}),
              QStringLiteral("Assigned 3 rows to Speaker 2."));
    // Both rows now belong to "Speaker 2". speakerNames() lists only speakers that have rows,
    // unlike availableSpeakers(), which keeps emptied labels.
    EXPECT_EQ(model.transcript().speakerNames(), QStringList{QStringLiteral("Speaker 2")});
    // An empty selection gives a request to select rows instead of "Assigned 0 rows".
    EXPECT_EQ(model.assignRows(QStringLiteral("You"), {}), QStringLiteral("Select at least one transcript row first."));
}

TEST_F(MeetingSpeakerEditorModelTest, ShowsStartTimesAsWholeSeconds) {
    // Times are rounded, not cut: 3725.5 becomes 3726, which is 1 hour, 2 minutes and 6 seconds.
    // Negative times show as zero, and hours run past 99 instead of wrapping, as 360000 / 3600 =
    // 100.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.4, "00:00:00"}, {3725.5, "01:02:06"}, {-3, "00:00:00"}, {360000, "100:00:00"}};
    for (const auto& [seconds, clock] : cases)
        EXPECT_EQ(MeetingSpeakerEditorModel::timestamp(seconds), QString::fromUtf8(clock)) << seconds;
}

} // namespace
} // namespace tavo::test
