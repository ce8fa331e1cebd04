/*
 * Keeps each meeting on disk in a folder named by its id: two mono float tracks and a JSON
 * description. A folder is either saved whole or grown during the recording, when a worker thread
 * first writes a description marked as recording and then adds the gathered samples about once a
 * second. Finishing completes the tracks and replaces the description with one without the mark,
 * so a mark found later means the recording was cut short, and listing mends it. Store and running
 * recordings share a locked set of ids, which keeps listing away from folders still being written.
 */
#include "dictation/MeetingRecoveryStore.h"

#include "core/AppPaths.h"
#include "core/FloatWavWriter.h"
#include "core/JsonDate.h"
#include "core/Log.h"
#include "core/PlainFile.h"
#include "core/PrivateFiles.h"
#include "core/StoreFile.h"
#include "meetings/MeetingAudioCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace tavo {
namespace {

constexpr int sampleRate = 16000;
const QString microphoneFile = QStringLiteral("microphone.wav");
const QString systemFile = QStringLiteral("system.wav");
const QString descriptionFile = QStringLiteral("meeting.json");

// The optional entries are left out rather than written as null or false; readDescription() takes
// their absence as "not stopped" and "not recording".
QByteArray description(const CapturedMeeting& meeting, bool recording = false) {
    QJsonObject object;
    object.insert(QStringLiteral("id"), meeting.id.toString(QUuid::WithoutBraces));
    object.insert(QStringLiteral("title"), meeting.title);
    object.insert(QStringLiteral("date"), JsonDate::encode(meeting.handedOverAt, JsonDateForm::iso8601));
    object.insert(QStringLiteral("duration"), meeting.duration);
    object.insert(QStringLiteral("private"), meeting.wasPrivate);
    if (meeting.systemAudioStoppedAt)
        object.insert(QStringLiteral("systemAudioStoppedAt"), *meeting.systemAudioStoppedAt);
    if (recording) object.insert(QStringLiteral("recording"), true);
    return QJsonDocument(object).toJson();
}

// What a meeting's description says; `recording` tells that it was written when its recording
// began and never replaced: the recording was cut short.
struct Description {
    CapturedMeeting meeting;
    bool recording = false;
};

enum class DescriptionState { missing, damaged };

// A description is a few hundred bytes; a track holds at most what a WAV file can say it holds.
constexpr qint64 maximumDescriptionSize = qint64(1) << 20;
// At 16000 samples of four bytes a second, these 4 GiB hold about 18.6 hours of one track.
constexpr qint64 maximumTrackSize = qint64(1) << 32;

// The two failures lead to different ends in list(): a folder without a description is passed
// over, while a damaged description still lets the tracks be offered. Anything that is not a JSON
// object with a valid id counts as damaged; other missing entries get a default.
std::variant<Description, DescriptionState> readDescription(const QString& folder) {
    const QString path = folder + QLatin1Char('/') + descriptionFile;
    auto read = PlainFile::read(path, maximumDescriptionSize);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        if (refusal->missing()) return DescriptionState::missing;
        PlainFile::logRefusal(QStringLiteral("Meetings"), path, *refusal,
                              QStringLiteral("its meeting is taken as undescribed"));
        return DescriptionState::damaged;
    }
    const QJsonDocument document = QJsonDocument::fromJson(std::get<QByteArray>(read));
    if (!document.isObject()) return DescriptionState::damaged;
    const QJsonObject object = document.object();
    Description description;
    CapturedMeeting& meeting = description.meeting;
    meeting.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    if (meeting.id.isNull()) return DescriptionState::damaged;
    description.recording = object.value(QStringLiteral("recording")).toBool(false);
    meeting.title = object.value(QStringLiteral("title")).toString();
    meeting.handedOverAt = JsonDate::decode(object.value(QStringLiteral("date")), JsonDateForm::iso8601)
                               .value_or(QFileInfo(path).lastModified());
    meeting.duration = object.value(QStringLiteral("duration")).toDouble();
    // Unknown privacy reads as private: a history record the user did not want cannot be taken back.
    meeting.wasPrivate = object.value(QStringLiteral("private")).toBool(true);
    const QJsonValue stoppedAt = object.value(QStringLiteral("systemAudioStoppedAt"));
    // A negative or non-numeric time is dropped, and the meeting then reads as if its system audio
    // had not stopped early.
    if (stoppedAt.isDouble() && stoppedAt.toDouble() >= 0) meeting.systemAudioStoppedAt = stoppedAt.toDouble();
    return description;
}

std::optional<CapturedMeeting> describedMeeting(const QString& folder) {
    auto read = readDescription(folder);
    if (auto* description = std::get_if<Description>(&read)) return std::move(description->meeting);
    return std::nullopt;
}

QString systemErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Reads a mono float WAV as our writer makes it; a data size of zero or past the end of the
// file means "to the end of the file" (a file whose writer was stopped before finishing).
std::variant<std::vector<float>, QString> readFloatWav(const QString& path) {
    QFile file;
    if (const auto refusal = PlainFile::open(file, path, maximumTrackSize)) return refusal->reason;
    // The first 12 bytes are "RIFF", a size that is not looked at, and "WAVE".
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return QStringLiteral("not a WAV file");
    bool formatSeen = false;
    while (!file.atEnd()) {
        // Each chunk begins with a four-byte name and a little-endian size. Chunks other than the
        // format and the data are skipped together with the pad byte that follows an odd size: a
        // chunk of 5 bytes moves the position on by 6.
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) break;
        const auto size = qFromLittleEndian<std::uint32_t>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray format = file.read(size);
            if (format.size() < 16) return QStringLiteral("damaged WAV header");
            const auto tag = qFromLittleEndian<std::uint16_t>(format.constData());
            const auto channels = qFromLittleEndian<std::uint16_t>(format.constData() + 2);
            const auto rate = qFromLittleEndian<std::uint32_t>(format.constData() + 4);
            const auto bits = qFromLittleEndian<std::uint16_t>(format.constData() + 14);
            // Format tag 3 is IEEE float in WAV files. Other rates or layouts are refused rather
            // than converted.
            if (tag != 3 || channels != 1 || rate != sampleRate || bits != 32)
                return QStringLiteral("not 16 kHz mono float audio");
            formatSeen = true;
        } else if (chunk.startsWith("data")) {
            if (!formatSeen) return QStringLiteral("damaged WAV header");
            const qint64 left = file.size() - file.pos();
            // With a stated size of 0 and 6402 bytes left, all 6402 are taken; the division by 4
            // then gives 1600 samples and drops the last 2 bytes, half of nothing usable.
            const qint64 bytes = size == 0 || size > left ? left : qint64(size);
            std::vector<float> samples(static_cast<std::size_t>(bytes / 4));
            const qint64 wanted = qint64(samples.size()) * 4;
            if (file.read(reinterpret_cast<char*>(samples.data()), wanted) != wanted) return file.errorString();
            // WAV samples are little-endian, so a big-endian machine swaps each one; the bits go
            // through an integer because a swapped pattern is no meaningful float.
            if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
                for (float& sample : samples) {
                    std::uint32_t bits;
                    std::memcpy(&bits, &sample, 4);
                    bits = qFromLittleEndian(bits);
                    std::memcpy(&sample, &bits, 4);
                }
            }
            return samples;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            break;
        }
    }
    return QStringLiteral("no audio in the WAV file");
}

} // namespace

MeetingRecoveryStore::MeetingRecoveryStore(QString folder) : folder_(std::move(folder)) {}

QString MeetingRecoveryStore::defaultFolder() {
    return AppPaths::applicationSupportFile(QStringLiteral("Meeting Recovery"));
}

QString MeetingRecoveryStore::meetingFolder(const QUuid& id) const {
    return folder_ + QLatin1Char('/') + id.toString(QUuid::WithoutBraces);
}

// The tracks are written first and the description last, so a first save broken off midway leaves
// a folder without a description, which list() does not offer. Returns nothing on success,
// otherwise the reason.
std::optional<QString> MeetingRecoveryStore::save(const CapturedMeeting& meeting) {
    const QString folder = meetingFolder(meeting.id);
    // Other people's voices: readable by the user alone.
    if (!PrivateFiles::makeFolder(folder_) || !PrivateFiles::makeFolder(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    const std::vector<float> none;
    // A null track becomes an empty span, so its file is written as well and load() finds both.
    const auto track = [](const std::shared_ptr<const std::vector<float>>& samples) -> std::span<const float> {
        return samples ? std::span<const float>(*samples) : std::span<const float>();
    };
    for (const auto& [name, samples] : {std::pair{microphoneFile, track(meeting.microphoneSamples)},
                                        std::pair{systemFile, track(meeting.systemSamples)}}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (const std::optional<QString> error = FloatWavWriter::writeFile(path, samples, sampleRate)) return error;
    }
    if (!StoreFile::writeAtomically(folder + QLatin1Char('/') + descriptionFile, description(meeting)))
        return QStringLiteral("cannot write %1").arg(descriptionFile);
    return std::nullopt;
}

namespace {

// A recording cut short, as far as its tracks reach: their sizes mended, a missing track made
// empty, the duration that of the longer one, and the description rewritten without the mark.
// A track that cannot be mended is left as it is, to be named as lost when the meeting is
// transcribed, and costs only its own words. Nothing when no track holds a sample (the folder
// then goes) or neither can be mended.
std::optional<CapturedMeeting> recoveredRecording(const QString& folder, CapturedMeeting meeting) {
    std::int64_t longest = 0;
    int unmended = 0;
    for (const QString& name : {microphoneFile, systemFile}) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat status {};
        // lstat() looks at the name itself, so even a dangling symbolic link counts as present and
        // no empty track is written through it.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            if (const auto error = FloatWavWriter::writeFile(path, {}, sampleRate)) {
                Log::error(QStringLiteral("Meetings"), QStringLiteral("Could not mend a kept meeting: ") + *error);
                return std::nullopt;
            }
            continue;
        }
        const auto frames = FloatWavWriter::repairSizes(path, sampleRate);
        if (const auto* error = std::get_if<QString>(&frames)) {
            Log::error(QStringLiteral("Meetings"),
                       QStringLiteral("Could not mend a kept meeting's track (%1: %2).").arg(name, *error));
            // The loop goes on to the other track, which may still be whole.
            ++unmended;
            continue;
        }
        longest = std::max(longest, std::get<std::int64_t>(frames));
    }
    if (unmended == 2) return std::nullopt;
    // The folder goes only when both tracks were readable and empty. If one could not be mended it
    // may still hold words, so the meeting is offered even with a duration of 0.
    if (longest == 0 && unmended == 0) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    // The tracks may differ in length; with 480000 and 320000 frames the meeting lasts 30 seconds.
    meeting.duration = double(longest) / sampleRate;
    QString error;
    // A failed write is only logged: the tracks are there, so the meeting is offered all the same.
    if (!StoreFile::writeAtomically(folder + QLatin1Char('/') + descriptionFile, description(meeting), &error))
        Log::error(QStringLiteral("Meetings"), QStringLiteral("Could not describe a kept meeting: ") + error);
    return meeting;
}

// Tracks whose description cannot be read: the description is kept aside as
// "meeting.json.corrupt-<UTC time>" and the tracks are offered untitled, dated by their files.
std::optional<CapturedMeeting> meetingOfTracks(const QString& folder, const QUuid& id) {
    QDateTime newest;
    for (const QString& name : {microphoneFile, systemFile}) {
        const QFileInfo track(folder + QLatin1Char('/') + name);
        // The later of the two file times stands in for the unreadable date.
        if (track.exists() && (!newest.isValid() || track.lastModified() > newest)) newest = track.lastModified();
    }
    // With no track there is nothing to offer, and the damaged description stays where it is.
    if (!newest.isValid()) return std::nullopt;
    const QString path = folder + QLatin1Char('/') + descriptionFile;
    // This has to come before recoveredRecording(), which writes a new description under the same
    // name and would replace the damaged one. If the move fails, the meeting is not offered and
    // nothing is changed.
    const std::optional<QString> movedTo = PlainFile::moveAside(path);
    if (!movedTo) {
        Log::error(QStringLiteral("Meetings"), QStringLiteral("Could not keep the damaged %1 aside.").arg(path));
        return std::nullopt;
    }
    Log::error(QStringLiteral("Meetings"), QStringLiteral("Tavo could not read %1 and kept it as %2; its recording is "
                                                          "offered untitled.")
                                               .arg(path, QFileInfo(*movedTo).fileName()));
    CapturedMeeting meeting;
    meeting.id = id;
    meeting.handedOverAt = newest;
    // Unknown privacy reads as private, as in a description without it.
    meeting.wasPrivate = true;
    return recoveredRecording(folder, std::move(meeting));
}

} // namespace

std::vector<CapturedMeeting> MeetingRecoveryStore::list() {
    std::set<QUuid> busy;
    {
        // The ids are copied so that the lock is not held while folders are read and mended.
        std::lock_guard guard(recording_->lock);
        busy = recording_->ids;
    }
    std::vector<CapturedMeeting> meetings;
    const QDir root(folder_);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QUuid named = QUuid::fromString(name);
        // A folder still being recorded carries the mark too; without this check it would be
        // mended, or removed as empty, under its writer.
        if (busy.count(named) > 0) continue;
        const QString folder = root.filePath(name);
        auto read = readDescription(folder);
        std::optional<CapturedMeeting> meeting;
        if (auto* description = std::get_if<Description>(&read)) {
            if (named.isNull()) {
                Log::error(
                    QStringLiteral("Meetings"),
                    QStringLiteral("Tavo left %1 alone: a kept meeting's folder is named by its id.").arg(folder));
                continue;
            }
            // The folder's name is what the meeting is found by, so it is offered under that id
            // whatever its description says (a folder copied or restored by hand).
            if (description->meeting.id != named) {
                Log::error(QStringLiteral("Meetings"),
                           QStringLiteral("%1 names another meeting (%2); its recording is offered under its "
                                          "folder's id.")
                               .arg(folder + QLatin1Char('/') + descriptionFile,
                                    description->meeting.id.toString(QUuid::WithoutBraces)));
                description->meeting.id = named;
            }
            // Only a marked recording is mended; a finished one is offered as described, without
            // looking at its tracks.
            meeting = description->recording ? recoveredRecording(folder, std::move(description->meeting))
                                             : std::move(description->meeting);
        } else if (std::get<DescriptionState>(read) == DescriptionState::damaged && !named.isNull()) {
            // Recovery needs an id, and with the description unreadable only the folder's name can
            // give it.
            meeting = meetingOfTracks(folder, named);
        }
        if (meeting) meetings.push_back(std::move(*meeting));
    }
    // Oldest first; meetings with equal times keep the order in which their folders were listed.
    std::stable_sort(meetings.begin(), meetings.end(), [](const CapturedMeeting& a, const CapturedMeeting& b) {
        return a.handedOverAt < b.handedOverAt;
    });
    return meetings;
}

std::variant<std::shared_ptr<const CapturedMeeting>, TavoError>
MeetingRecoveryStore::load(const QUuid& id, std::weak_ptr<SerialQueue> releases) const {
    const QString folder = meetingFolder(id);
    std::optional<CapturedMeeting> meeting = describedMeeting(folder);
    if (!meeting) return TavoError(QStringLiteral("The kept meeting recording is gone."));
    meeting->id = id; // as listed: by its folder's name
    // `samples` points at the meeting's own field, so one loop can fill either track and note its
    // error beside it.
    struct Track {
        QString file;
        QString name;
        std::shared_ptr<const std::vector<float>>* samples;
        QString error;
    };
    Track tracks[] = {{microphoneFile, QStringLiteral("microphone"), &meeting->microphoneSamples, {}},
                      {systemFile, QStringLiteral("system audio"), &meeting->systemSamples, {}}};
    // A track that cannot be read is replaced by an empty one, and its error decides below whether
    // the meeting is refused or only loses that track.
    for (Track& track : tracks) {
        auto read = readFloatWav(folder + QLatin1Char('/') + track.file);
        if (auto* error = std::get_if<QString>(&read)) {
            track.error = *error;
            *track.samples = MeetingAudioCapture::track({}, releases);
        } else {
            *track.samples = MeetingAudioCapture::track(std::get<std::vector<float>>(std::move(read)), releases);
        }
    }
    const Track& microphone = tracks[0];
    const Track& system = tracks[1];
    if (!microphone.error.isEmpty() && !system.error.isEmpty())
        return TavoError(QStringLiteral("The kept meeting recording cannot be read (%1: %2; %3: %4).")
                             .arg(microphone.file, microphone.error, system.file, system.error));
    // One damaged track costs only its own words: the other is transcribed, and the lost one named.
    for (const Track& track : tracks) {
        // At most one track has an error here, since two were refused above, so `lostTrack` is set
        // once at most.
        if (track.error.isEmpty()) continue;
        const Track& other = &track == &microphone ? system : microphone;
        meeting->lostTrack = QStringLiteral("the %1 track (%2) could not be read (%3); only the %4 was transcribed.")
                                 .arg(track.name, track.file, track.error, other.name);
        Log::error(QStringLiteral("Meetings"), QStringLiteral("A kept meeting lost a track: ") + *meeting->lostTrack);
    }
    return std::make_shared<const CapturedMeeting>(std::move(*meeting));
}

// A folder that is already gone counts as removed, so only a failed removal gives false.
bool MeetingRecoveryStore::remove(const QUuid& id) {
    QDir folder(meetingFolder(id));
    return !folder.exists() || folder.removeRecursively();
}

std::shared_ptr<MeetingRecoveryRecording>
MeetingRecoveryStore::beginRecording(const CapturedMeeting& meeting, std::function<void(const QString&)> failed) {
    {
        std::lock_guard guard(recording_->lock);
        // The id is entered before the recording is constructed, because its thread makes the
        // folder at once and list() must not take that folder for one cut short. The recording's
        // destructor takes the id out again.
        recording_->ids.insert(meeting.id);
    }
    return std::shared_ptr<MeetingRecoveryRecording>(
        new MeetingRecoveryRecording(folder_, meeting, recording_, std::move(failed)));
}

struct MeetingRecoveryRecording::Writers {
    FloatWavWriter microphone;
    FloatWavWriter system;
};

MeetingRecoveryRecording::MeetingRecoveryRecording(QString folder, CapturedMeeting description,
                                                   std::shared_ptr<MeetingRecoveryStore::Recording> registry,
                                                   std::function<void(const QString&)> failed)
    : id_(description.id), folder_(std::move(folder)), registry_(std::move(registry)), failed_(std::move(failed)),
      description_(std::move(description)), writers_(std::make_unique<Writers>()) {
    // The thread starts in the body, after the initialiser list has set what run() reads.
    thread_ = std::thread([this] { run(); });
}

MeetingRecoveryRecording::~MeetingRecoveryRecording() {
    // Quitting or the end of the session while recording: what was given is written, and the
    // folder stays marked as a recording for the next start.
    stopWriting(false);
    // The writers are gone after finish(), discard() or a failure; they are still here only if the
    // recording was neither finished nor discarded.
    if (writers_) {
        writers_->microphone.finish();
        writers_->system.finish();
    }
    // The id is released last, when the thread has ended and the files are finished; from then on
    // list() may touch the folder.
    std::lock_guard guard(registry_->lock);
    registry_->ids.erase(id_);
}

// Samples are only gathered in memory here and written by the worker, so the caller does not wait
// for the disk. After a failure they are dropped, as nothing would empty the buffer any more.
void MeetingRecoveryRecording::appendMicrophone(std::span<const float> samples) {
    if (broken_) return;
    std::lock_guard guard(lock_);
    microphone_.insert(microphone_.end(), samples.begin(), samples.end());
}

void MeetingRecoveryRecording::appendSystemAudio(std::span<const float> samples) {
    if (broken_) return;
    std::lock_guard guard(lock_);
    system_.insert(system_.end(), samples.begin(), samples.end());
}

// Only a flag is set: `description_` belongs to the worker while it runs, so the worker changes it
// and rewrites the file. The change goes one way, to private.
void MeetingRecoveryRecording::markPrivate() {
    std::lock_guard guard(lock_);
    privacyChanged_ = true;
    wake_.notify_one();
}

void MeetingRecoveryRecording::stopWriting(bool discard) {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // A discard, once asked for, holds: a later stopWriting(false), as from the destructor,
        // does not undo it.
        discarding_ = discarding_ || discard;
        wake_.notify_one();
    }
    // After the join the caller alone uses the writers and the failure, which need no lock from
    // here on. A second call finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

// Runs on the worker, or on the caller's thread when finish() fails after the join, so `failed_`
// may be called on either. Only the first reason is kept and reported.
void MeetingRecoveryRecording::fail(const QString& reason) {
    if (failure_) return;
    failure_ = reason;
    broken_ = true;
    writers_.reset();
    // No half copy is left behind: the meeting lives in memory from now on.
    QDir(folder_ + QLatin1Char('/') + id_.toString(QUuid::WithoutBraces)).removeRecursively();
    Log::error(QStringLiteral("Meetings"),
               QStringLiteral("Could not keep the meeting being recorded on disk: ") + reason);
    if (failed_) failed_(reason);
}

void MeetingRecoveryRecording::run() {
    const QString root = folder_;
    const QString folder = root + QLatin1Char('/') + id_.toString(QUuid::WithoutBraces);
    // The description first, so whatever a kill leaves of the tracks is found.
    if (!PrivateFiles::makeFolder(root)) return fail(systemErrorText());
    if (!PrivateFiles::makeNewFolder(folder)) return fail(systemErrorText());
    QString error;
    if (!StoreFile::writeAtomically(folder + QLatin1Char('/') + descriptionFile, description(description_, true),
                                    &error))
        return fail(error);
    if (!writers_->microphone.open(folder + QLatin1Char('/') + microphoneFile, sampleRate))
        return fail(writers_->microphone.errorString());
    if (!writers_->system.open(folder + QLatin1Char('/') + systemFile, sampleRate))
        return fail(writers_->system.errorString());
    for (;;) {
        bool stop = false;
        bool discard = false;
        bool privacyChanged = false;
        {
            std::unique_lock guard(lock_);
            // Appending wakes nobody, so samples wait for the one-second timeout, about 16000 for
            // each track; a stop or a privacy change ends the wait early.
            wake_.wait_for(guard, std::chrono::seconds(1), [this] { return stopping_ || privacyChanged_; });
            stop = stopping_;
            discard = discarding_;
            // The flag is taken and cleared under the lock, so a request made during the rewrite
            // below is seen in the next round.
            privacyChanged = std::exchange(privacyChanged_, false);
        }
        // Discarding leaves before the gathered samples are written, since the folder is about to
        // be removed.
        if (discard) return;
        if (privacyChanged) {
            description_.wasPrivate = true;
            // The rewritten description keeps the recording mark, as the recording is still
            // running.
            if (!StoreFile::writeAtomically(folder + QLatin1Char('/') + descriptionFile,
                                            description(description_, true), &error))
                return fail(error);
        }
        if (!writeGathered()) return;
        // Checked after the write, so samples gathered before the stop still reach the disk.
        if (stop) return;
    }
}

bool MeetingRecoveryRecording::writeGathered() {
    std::vector<float> microphone;
    std::vector<float> system;
    {
        std::lock_guard guard(lock_);
        // Swapping leaves empty buffers behind and holds the lock only for a moment; the slow
        // writing happens without it.
        microphone.swap(microphone_);
        system.swap(system_);
    }
    if (failure_ || !writers_) return false;
    for (auto [writer, samples] :
         {std::pair{&writers_->microphone, &microphone}, std::pair{&writers_->system, &system}}) {
        // Appending and updating the header go together in each round, so the header is not left
        // for the end, which a killed process never reaches. False tells run() to leave its loop.
        if (!writer->append(*samples) || !writer->updateHeader()) {
            fail(writer->errorString());
            return false;
        }
    }
    return true;
}

// Turns the growing copy into a finished one: the worker is joined, the tracks are completed from
// the meeting in memory and the description loses its mark. Returns nothing on success, otherwise
// the first failure, after which the folder has been removed. The id stays registered until this
// object is destroyed, so list() passes over the meeting until then.
std::optional<QString> MeetingRecoveryRecording::finish(const CapturedMeeting& meeting) {
    stopWriting(false);
    if (!failure_) {
        // What arrived after the copy was last fed (the stop's last blocks) comes from the tracks.
        for (auto [writer, track] : {std::pair{&writers_->microphone, meeting.microphoneSamples},
                                     std::pair{&writers_->system, meeting.systemSamples}}) {
            const std::span<const float> samples = track ? std::span<const float>(*track) : std::span<const float>();
            const auto written = static_cast<std::size_t>(writer->framesWritten());
            // With 160000 samples in the track and 152000 written, the last 8000 are added, half a
            // second. The size is compared first because subspan() must not start past the end; a
            // failed append or finish also leads to the whole rewrite below.
            const bool appended =
                written <= samples.size() && writer->append(samples.subspan(written)) && writer->finish();
            if (!appended) {
                // More than the track: not the same recording. Written whole instead.
                const QString path = writer->path();
                writer->discard();
                if (const auto error = FloatWavWriter::writeFile(path, samples, sampleRate)) {
                    fail(*error);
                    // fail() has destroyed both writers, so the loop must not go on to the second
                    // pointer.
                    break;
                }
            }
        }
    }
    if (!failure_) {
        const QString folder = folder_ + QLatin1Char('/') + id_.toString(QUuid::WithoutBraces);
        QString error;
        // This replaces the marked description. Until it succeeds, the folder still reads as a
        // recording cut short, so it comes after the tracks are complete.
        if (!StoreFile::writeAtomically(folder + QLatin1Char('/') + descriptionFile, description(meeting), &error))
            fail(error);
    }
    writers_.reset();
    return failure_;
}

void MeetingRecoveryRecording::discard() {
    // The worker has to end first, or it could still write into the folder while it is being
    // removed.
    stopWriting(true);
    writers_.reset();
    QDir(folder_ + QLatin1Char('/') + id_.toString(QUuid::WithoutBraces)).removeRecursively();
}

} // namespace tavo
