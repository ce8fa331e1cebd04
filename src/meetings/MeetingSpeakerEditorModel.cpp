/*
 * Edits a private copy of a transcript and keeps the offered labels and the selection in step with
 * it. Renaming and adding change the label list and then call refresh, which merges in the
 * transcript's names, sorts, and settles the selection. Assigning rows replaces only the
 * transcript, so the list and the selection stay as they were.
 */
#include "meetings/MeetingSpeakerEditorModel.h"

#include "meetings/MeetingText.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace tavo {

MeetingSpeakerEditorModel::MeetingSpeakerEditorModel(MeetingTranscript transcript)
    : transcript_(std::move(transcript)), availableSpeakers_(transcript_.speakerNames()) {
    refresh(std::nullopt);
}

bool MeetingSpeakerEditorModel::canRename(const std::optional<QString>& label, const QString& newName) {
    return label.has_value() && !newName.trimmed().isEmpty();
}

bool MeetingSpeakerEditorModel::canAssign(int selectedRowCount, const std::optional<QString>& label) {
    return selectedRowCount > 0 && label.has_value();
}

QString MeetingSpeakerEditorModel::renameEverywhere(const QString& label, const QString& newName) {
    const QString name = newName.trimmed();
    if (name.isEmpty()) return QStringLiteral("Enter the person’s name first.");
    transcript_ = transcript_.renamingSpeaker(label, name);
    // The old label must go by hand, as refresh only adds names. The transcript is renamed before
    // that, or refresh would bring the old label back from its rows.
    availableSpeakers_.removeAll(label);
    availableSpeakers_.append(name);
    refresh(name);
    // Both values go into one arg call, so a label that itself contains "%2" is not substituted
    // again.
    return QStringLiteral("Replaced %1 with %2 everywhere.").arg(label, name);
}

QString MeetingSpeakerEditorModel::assignRows(const QString& label, const QList<int>& rows) {
    if (rows.isEmpty()) return QStringLiteral("Select at least one transcript row first.");
    QSet<QUuid> ids;
    // Rows are turned into segment ids, and the set makes a row listed twice count once for the
    // assignment.
    for (int row : rows)
        if (row >= 0 && row < transcript_.segments.size()) ids.insert(transcript_.segments[row].id);
    transcript_ = transcript_.assigningSpeaker(label, ids);
    const auto count = rows.size();
    return QStringLiteral("Assigned %1 row%2 to %3.")
        .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"), label);
}

QString MeetingSpeakerEditorModel::addSpeaker() {
    QString label;
    // Gaps are filled first: with "Speaker 1" and "Speaker 3" offered, the new label is "Speaker
    // 2".
    for (int i = 1;; ++i) {
        label = QStringLiteral("Speaker %1").arg(i);
        if (!availableSpeakers_.contains(label)) break;
    }
    availableSpeakers_.append(label);
    refresh(label);
    return QStringLiteral("Added %1. Select transcript rows and assign them.").arg(label);
}

QString MeetingSpeakerEditorModel::timestamp(double seconds) { return meeting_text::timestamp(seconds); }

QStringList MeetingSpeakerEditorModel::sortedNaturally(QStringList labels) {
    // The C locale's collator ignores numeric mode ("Speaker 10" before "Speaker 2"), and a
    // desktop started with LANG=C.UTF-8 has that locale: such a desktop gets English rules.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator{locale};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Labels differing only in case compare equal and keep their given order.
    std::stable_sort(labels.begin(), labels.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return labels;
}

void MeetingSpeakerEditorModel::refresh(const std::optional<QString>& selecting) {
    // Appended rather than replaced, so that labels without any row survive; the duplicates this
    // creates are removed next.
    availableSpeakers_.append(transcript_.speakerNames());
    availableSpeakers_.removeDuplicates();
    availableSpeakers_ = sortedNaturally(availableSpeakers_);
    // A requested label that is not offered falls back to the first one, and an empty list leaves
    // nothing selected.
    if (selecting && availableSpeakers_.contains(*selecting))
        selectedSpeaker_ = selecting;
    else if (availableSpeakers_.isEmpty())
        selectedSpeaker_.reset();
    else
        selectedSpeaker_ = availableSpeakers_.first();
}

} // namespace tavo
