// The audio-file loader and encoder as the rest of Tavo calls them: what needs no codec is done
// here, the decoding and encoding in the FFmpeg module, opened on first use.
#include "platform/AudioEncoder.h"
#include "platform/AudioFileLoader.h"

#include "core/PrivateFiles.h"
#include "core/TavoError.h"
#include "platform/ffmpeg/FFmpegModule.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavo {
namespace {

QString lowerFirst(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

[[noreturn]] void failReading(const QString& path, const QString& reason) {
    throw TavoError(QStringLiteral("Could not read %1: %2.").arg(QFileInfo(path).fileName(), reason));
}

// What the decoders are never given.
void checkIsAFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        failReading(path, AudioFileLoader::unreachableReason(errno));
    if (S_ISDIR(status.st_mode)) failReading(path, QStringLiteral("it is a folder, not a file"));
    // Devices and pipes report no size and may never end (/dev/zero), or end when their writer
    // stops, halfway through a recording.
    if (!S_ISREG(status.st_mode)) failReading(path, QStringLiteral("it is a device or a pipe, not a file"));
    if (status.st_size == 0) failReading(path, QStringLiteral("the file is empty"));
}

[[noreturn]] void failWriting(const QString& reason) {
    throw TavoError(QStringLiteral("Tavo could not write the M4A file: %1.").arg(reason));
}

} // namespace

namespace AudioFileLoader {

QString unreachableReason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("there is no such file");
    case EACCES:
    case EPERM: return QStringLiteral("Tavo is not allowed to open the folder it is in");
    default: return lowerFirst(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

DecodedAudio load(const QString& path, std::optional<std::size_t> maximumSamples, std::stop_token stop) {
    checkIsAFile(path);
    return ffmpeg::module().load(path, maximumSamples, sampleRate, std::move(stop));
}

std::unique_ptr<TrackReader> open(const QString& path, std::stop_token stop) {
    checkIsAFile(path);
    return ffmpeg::module().open(path, std::move(stop));
}

std::vector<float> load16kMono(const QString& path) { return load(path).samples; }

std::vector<float> loadMono(const QString& path, int rate) {
    checkIsAFile(path);
    return ffmpeg::module().load(path, std::nullopt, rate, {}).samples;
}

} // namespace AudioFileLoader

namespace AudioEncoder {

void writeM4A(std::span<const float> samples, int sampleRate, const QString& path, const QString& description) {
    const ffmpeg::ModuleFunctions& module = ffmpeg::module();
    const QFileInfo destination(path);
    QTemporaryFile staging(destination.absolutePath() + QStringLiteral("/.tavo-export-XXXXXX.m4a"));
    if (!staging.open()) failWriting(staging.errorString().toLower());
    staging.close();
    module.encodeM4A(samples, sampleRate, staging.fileName(), description);
    // A temporary file is private to its owner; an exported file is an ordinary document.
    (void)QFile::setPermissions(staging.fileName(), PrivateFiles::documentMode());
    if (std::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        failWriting(
            QStringLiteral("it could not be moved into place (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    staging.setAutoRemove(false);
}

} // namespace AudioEncoder
} // namespace tavo
