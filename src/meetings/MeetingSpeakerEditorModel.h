#pragma once

#include "meetings/MeetingTranscript.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavo {

// What the speaker editor does to its own copy of a meeting transcript, apart from drawing:
// the label list both menus offer (naturally sorted, so "Speaker 2" comes before "Speaker 10"),
// renaming a label everywhere, assigning rows to a label and adding the next free
// "Speaker i". Each action returns the status sentence the editor shows. Main thread.
class MeetingSpeakerEditorModel {
public:
    explicit MeetingSpeakerEditorModel(MeetingTranscript transcript);

    // The working copy; every edit replaces it whole.
    const MeetingTranscript& transcript() const { return transcript_; }
    // The transcript's labels plus those added or introduced by renaming, distinct and sorted.
    // A label whose last row was reassigned stays offered.
    const QStringList& availableSpeakers() const { return availableSpeakers_; }
    // The label both menus select: the first, or the one the last action named.
    const std::optional<QString>& selectedSpeaker() const { return selectedSpeaker_; }

    // Whether the buttons are enabled.
    static bool canRename(const std::optional<QString>& label, const QString& newName);
    static bool canAssign(int selectedRowCount, const std::optional<QString>& label);

    // Renames `label` in every row (and the action items); the new name is trimmed. A blank
    // name changes nothing and asks for one.
    QString renameEverywhere(const QString& label, const QString& newName);
    // Gives the rows at these table indexes the label; indexes outside the transcript are
    // skipped, though the message still counts every selected row.
    QString assignRows(const QString& label, const QList<int>& rows);
    // Offers the smallest "Speaker i" (i from 1) not yet offered and selects it.
    QString addSpeaker();

    // The Time column: whole seconds (halves away from zero, negatives as 0) as "HH:MM:SS".
    static QString timestamp(double seconds);
    // Ascending in the order a file manager lists names: case-insensitive, numbers by value.
    static QStringList sortedNaturally(QStringList labels);

private:
    void refresh(const std::optional<QString>& selecting);

    MeetingTranscript transcript_;
    QStringList availableSpeakers_;
    std::optional<QString> selectedSpeaker_;
};

} // namespace tavo
