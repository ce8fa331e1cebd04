#include "dictation/MeetingRecoveryStore.h"

#include "core/AppPaths.h"
#include "core/FloatWavWriter.h"
#include "core/JsonDate.h"
#include "core/PrivateFiles.h"
#include "core/StoreFile.h"
#include "meetings/MeetingAudioCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tavo {
namespace {

constexpr int sampleRate = 16000;
const QString microphoneFile = QStringLiteral("microphone.wav");
const QString systemFile = QStringLiteral("system.wav");
const QString descriptionFile = QStringLiteral("meeting.json");

QByteArray description(const CapturedMeeting& meeting) {
    QJsonObject object;
    object.insert(QStringLiteral("id"), meeting.id.toString(QUuid::WithoutBraces));
    object.insert(QStringLiteral("title"), meeting.title);
    object.insert(QStringLiteral("date"), JsonDate::encode(meeting.handedOverAt, JsonDateForm::iso8601));
    object.insert(QStringLiteral("duration"), meeting.duration);
    object.insert(QStringLiteral("private"), meeting.wasPrivate);
    if (meeting.systemAudioStoppedAt)
        object.insert(QStringLiteral("systemAudioStoppedAt"), *meeting.systemAudioStoppedAt);
    return QJsonDocument(object).toJson();
}

std::optional<CapturedMeeting> describedMeeting(const QString& folder) {
    QFile file(folder + QLatin1Char('/') + descriptionFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    CapturedMeeting meeting;
    meeting.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    if (meeting.id.isNull()) return std::nullopt;
    meeting.title = object.value(QStringLiteral("title")).toString();
    meeting.handedOverAt = JsonDate::decode(object.value(QStringLiteral("date")), JsonDateForm::iso8601)
                               .value_or(QFileInfo(file).lastModified());
    meeting.duration = object.value(QStringLiteral("duration")).toDouble();
    // Unknown privacy reads as private: a history record the user did not want cannot be taken back.
    meeting.wasPrivate = object.value(QStringLiteral("private")).toBool(true);
    const QJsonValue stoppedAt = object.value(QStringLiteral("systemAudioStoppedAt"));
    if (stoppedAt.isDouble() && stoppedAt.toDouble() >= 0) meeting.systemAudioStoppedAt = stoppedAt.toDouble();
    return meeting;
}

// Reads a mono float WAV as our writer makes it; a data size of zero or past the end of the
// file means "to the end of the file" (a file whose writer was stopped before finishing).
std::variant<std::vector<float>, QString> readFloatWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return QStringLiteral("not a WAV file");
    bool formatSeen = false;
    while (!file.atEnd()) {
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
            if (tag != 3 || channels != 1 || rate != sampleRate || bits != 32)
                return QStringLiteral("not 16 kHz mono float audio");
            formatSeen = true;
        } else if (chunk.startsWith("data")) {
            if (!formatSeen) return QStringLiteral("damaged WAV header");
            const qint64 left = file.size() - file.pos();
            const qint64 bytes = size == 0 || size > left ? left : qint64(size);
            std::vector<float> samples(static_cast<std::size_t>(bytes / 4));
            const qint64 wanted = qint64(samples.size()) * 4;
            if (file.read(reinterpret_cast<char*>(samples.data()), wanted) != wanted) return file.errorString();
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

std::optional<QString> MeetingRecoveryStore::save(const CapturedMeeting& meeting) {
    const QString folder = meetingFolder(meeting.id);
    // Other people's voices: readable by the user alone.
    if (!PrivateFiles::makeFolder(folder_) || !PrivateFiles::makeFolder(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    const std::vector<float> none;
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

std::vector<CapturedMeeting> MeetingRecoveryStore::list() const {
    std::vector<CapturedMeeting> meetings;
    const QDir root(folder_);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::optional<CapturedMeeting> meeting = describedMeeting(root.filePath(name));
        // A folder renamed by hand still answers to the name it carries.
        if (meeting && meeting->id == QUuid::fromString(name)) meetings.push_back(std::move(*meeting));
    }
    std::stable_sort(meetings.begin(), meetings.end(), [](const CapturedMeeting& a, const CapturedMeeting& b) {
        return a.handedOverAt < b.handedOverAt;
    });
    return meetings;
}

std::variant<std::shared_ptr<const CapturedMeeting>, TavoError> MeetingRecoveryStore::load(const QUuid& id) const {
    const QString folder = meetingFolder(id);
    std::optional<CapturedMeeting> meeting = describedMeeting(folder);
    if (!meeting || meeting->id != id) return TavoError(QStringLiteral("The kept meeting recording is gone."));
    for (auto [name, samples] :
         {std::pair{microphoneFile, &meeting->microphoneSamples}, std::pair{systemFile, &meeting->systemSamples}}) {
        auto read = readFloatWav(folder + QLatin1Char('/') + name);
        if (auto* error = std::get_if<QString>(&read))
            return TavoError(QStringLiteral("The kept meeting recording cannot be read (%1: %2).").arg(name, *error));
        *samples = MeetingAudioCapture::track(std::get<std::vector<float>>(std::move(read)));
    }
    return std::make_shared<const CapturedMeeting>(std::move(*meeting));
}

bool MeetingRecoveryStore::remove(const QUuid& id) {
    QDir folder(meetingFolder(id));
    return !folder.exists() || folder.removeRecursively();
}

} // namespace tavo
