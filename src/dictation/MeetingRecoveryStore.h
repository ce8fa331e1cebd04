#pragma once

#include "core/SerialQueue.h"
#include "dictation/TranscriptionResults.h"
#include "meetings/MeetingRecordingCopy.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>
#include <vector>

namespace tavo {

class MeetingRecoveryRecording;

// Captured meetings that still wait for a transcript, kept on disk so that a crash, quitting or
// logging out never loses them. Each meeting is a folder named by its id holding
// "microphone.wav" and "system.wav" (16 kHz mono float) and "meeting.json" (title, date,
// duration, privacy, and where the system audio stopped early when it did). A meeting is written
// there while it is recorded, its description first with the mark "recording"; a folder so
// marked is one whose recording was cut short (a crash, a kill, a logout), and its tracks are
// taken as far as they reach. A stopped meeting written whole has its description written last,
// so a folder without one is one whose writing was cut short; such folders are left alone and
// never offered. Blocking file work: call it off the main thread, one call at a time.
class MeetingRecoveryStore {
public:
    explicit MeetingRecoveryStore(QString folder);

    // "Meeting Recovery" in the application support folder.
    static QString defaultFolder();

    const QString& folder() const { return folder_; }

    // Writes the meeting whole; the error's reason when it could not.
    std::optional<QString> save(const CapturedMeeting& meeting);
    // The kept meetings, oldest first, with their descriptions only (no samples). Recordings cut
    // short have their tracks' sizes mended first; one whose track cannot be mended is offered
    // with the other, the lost one named when it is loaded. Tracks whose description cannot be
    // read (or is no file) are offered untitled, dated by their files, the description being kept
    // aside. A description naming another id is offered under its folder's. Meetings being
    // recorded now are not listed.
    std::vector<CapturedMeeting> list();
    // The kept meeting with both tracks, or why it cannot be read. A folder is read under its own
    // name's id; a track that cannot be read stands empty and is named in `lostTrack`, so the
    // other is still transcribed. The tracks return their memory on `releases` (see
    // MeetingAudioCapture::track).
    std::variant<std::shared_ptr<const CapturedMeeting>, TavoError>
    load(const QUuid& id, std::weak_ptr<SerialQueue> releases = {}) const;
    // Deletes the meeting's folder; true when it is gone afterwards.
    bool remove(const QUuid& id);

    // Starts writing the meeting described (its id, title, date and privacy) while it is
    // recorded; its writing runs on a thread of its own from now on. `failed` is called once,
    // on that thread, when it cannot be written; its folder is then removed.
    std::shared_ptr<MeetingRecoveryRecording> beginRecording(const CapturedMeeting& meeting,
                                                             std::function<void(const QString& reason)> failed);

private:
    friend class MeetingRecoveryRecording;
    QString meetingFolder(const QUuid& id) const;

    QString folder_;
    // The meetings being recorded by this process, shared with their recordings.
    struct Recording {
        std::mutex lock;
        std::set<QUuid> ids;
    };
    std::shared_ptr<Recording> recording_ = std::make_shared<Recording>();
};

// One meeting written into its recovery folder while it is recorded: blocks are gathered from
// the audio threads and written, with the WAV sizes brought up to date, every second on a
// thread of its own. Going away (quitting, the end of the session) it writes what it was given
// and leaves the folder marked as a recording, to be offered at the next start.
class MeetingRecoveryRecording final : public MeetingRecordingCopy {
public:
    ~MeetingRecoveryRecording() override;
    MeetingRecoveryRecording(const MeetingRecoveryRecording&) = delete;
    MeetingRecoveryRecording& operator=(const MeetingRecoveryRecording&) = delete;

    void appendMicrophone(std::span<const float> samples) override;
    void appendSystemAudio(std::span<const float> samples) override;

    const QUuid& id() const { return id_; }
    // The private session was turned on while recording: the description says so from now on.
    void markPrivate();

    // Blocking, off the main thread. The recording stopped and became `meeting` (same id): its
    // tracks are completed from the meeting's and its description replaces the mark. Why the
    // meeting could not be kept, its folder then being gone.
    std::optional<QString> finish(const CapturedMeeting& meeting);
    // Blocking, off the main thread: stops writing and removes the folder.
    void discard();

private:
    friend class MeetingRecoveryStore;
    MeetingRecoveryRecording(QString folder, CapturedMeeting description,
                             std::shared_ptr<MeetingRecoveryStore::Recording> registry,
                             std::function<void(const QString&)> failed);
    void run();
    // On the writing thread: writes what was gathered; false once the copy failed.
    bool writeGathered();
    void fail(const QString& reason);
    void stopWriting(bool discard);

    const QUuid id_;
    const QString folder_;
    std::shared_ptr<MeetingRecoveryStore::Recording> registry_;
    std::function<void(const QString&)> failed_;

    std::mutex lock_; // guards the five below
    std::condition_variable wake_;
    std::vector<float> microphone_;
    std::vector<float> system_;
    bool stopping_ = false;
    bool discarding_ = false;
    bool privacyChanged_ = false;
    std::atomic<bool> broken_ = false; // samples go nowhere once the copy failed

    // The writing thread's own.
    CapturedMeeting description_;
    std::optional<QString> failure_;
    struct Writers;
    std::unique_ptr<Writers> writers_;
    std::thread thread_;
};

} // namespace tavo
