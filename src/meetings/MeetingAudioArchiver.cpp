#include "meetings/MeetingAudioArchiver.h"

#include "core/AppPaths.h"
#include "core/FloatWavWriter.h"
#include "core/PrivateFiles.h"
#include "core/TavoError.h"
#include "meetings/MeetingExportFormat.h"

#include <QDir>

namespace tavo::MeetingAudioArchiver {
namespace {

constexpr int sampleRate = 16000;

void writeWav(const QString& path, const std::vector<float>& samples) {
    if (const auto failure = FloatWavWriter::writeFile(path, samples, sampleRate))
        throw TavoError(QStringLiteral("Could not save %1: %2.").arg(QDir::toNativeSeparators(path), *failure));
}

TavoError folderFailure(const QString& path) {
    return TavoError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString meetingsFolder() { return AppPaths::applicationSupportDirectory() + QStringLiteral("/Meetings"); }

QString folderName(const QString& title, const QDateTime& now) {
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('-') +
           MeetingExport::safeFileName(title, QStringLiteral("Meeting"));
}

QString save(const MeetingAudioCapture& capture, const QString& title) {
    return save(capture, title, meetingsFolder(), QDateTime::currentDateTime());
}

QString save(const MeetingAudioCapture& capture, const QString& title, const QString& meetingsFolder,
             const QDateTime& now) {
    // The voices of everyone in the meeting: folders and files for the user's eyes only.
    if (!PrivateFiles::makeFolder(meetingsFolder)) throw folderFailure(meetingsFolder);

    // Making a new folder fails on an existing one, so an earlier meeting of the same second and
    // title is never written into.
    const QString base = QDir(meetingsFolder).filePath(folderName(title, now));
    QString folder = base;
    for (int copy = 2; !PrivateFiles::makeNewFolder(folder); ++copy) {
        if (!QFileInfo::exists(folder) || copy > 1000) throw folderFailure(folder);
        folder = base + QStringLiteral(" (%1)").arg(copy);
    }

    try {
        writeWav(folder + QStringLiteral("/microphone.wav"), *capture.microphoneSamples);
        if (!capture.systemSamples->empty())
            writeWav(folder + QStringLiteral("/system-audio.wav"), *capture.systemSamples);
    } catch (const TavoError&) {
        // A full or read-only disk: no empty meeting folder is left to suggest a kept meeting.
        QDir().rmdir(folder);
        throw;
    }
    return folder;
}

} // namespace tavo::MeetingAudioArchiver
