#pragma once

#include "dictation/TranscriptionResults.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavo {

// Captured meetings that still wait for a transcript, kept on disk so that a crash, quitting or
// logging out never loses them. Each meeting is a folder named by its id holding
// "microphone.wav" and "system.wav" (16 kHz mono float) and "meeting.json" (title, date,
// duration, privacy, and where the system audio stopped early when it did). The JSON file is written last, so a folder
// without it is one whose writing was cut short; such folders are left alone and never offered. Blocking file work:
// call it off the main thread, one call at a time.
class MeetingRecoveryStore {
public:
    explicit MeetingRecoveryStore(QString folder);

    // "Meeting Recovery" in the application support folder.
    static QString defaultFolder();

    const QString& folder() const { return folder_; }

    // Writes the meeting whole; the error's reason when it could not.
    std::optional<QString> save(const CapturedMeeting& meeting);
    // The kept meetings, oldest first, with their descriptions only (no samples).
    std::vector<CapturedMeeting> list() const;
    // The kept meeting with both tracks, or why it cannot be read.
    std::variant<std::shared_ptr<const CapturedMeeting>, TavoError> load(const QUuid& id) const;
    // Deletes the meeting's folder; true when it is gone afterwards.
    bool remove(const QUuid& id);

private:
    QString meetingFolder(const QUuid& id) const;

    QString folder_;
};

} // namespace tavo
