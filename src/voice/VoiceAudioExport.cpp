/*
 * Saves generated speech where the user chose, either as a byte-for-byte WAV copy or re-encoded as
 * M4A. The WAV path stages, flushes and renames; the M4A path decodes the whole source into memory
 * before handing it to the encoder.
 */
#include "voice/VoiceAudioExport.h"

#include "core/PlainFile.h"
#include "core/PrivateFiles.h"

#include "core/TavoError.h"
#include "core/WriteFailure.h"
#include "platform/AudioEncoder.h"
#include "platform/AudioFileLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavo::VoiceAudioExport {
namespace {

// Canonical paths see through symbolic links and relative parts. Qt gives an empty one for a
// missing file, so a missing destination is ruled out first, or two missing files would look the
// same.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!second.exists()) return false;
    return first.canonicalFilePath() == second.canonicalFilePath();
}

[[noreturn]] void fail(const QString& reason) { throw TavoError(reason); }

} // namespace

const QString& m4aDescription() {
    static const QString text = QStringLiteral("AI-generated speech created locally with Tavo Voice Studio");
    return text;
}

void exportWAV(const QString& source, const QString& destination) {
    if (sameFile(source, destination)) return; // it is already there
    QFile input;
    if (const auto refusal = PlainFile::open(input, source, PlainFile::anySize))
        fail(QStringLiteral("The generated audio could not be read: %1.").arg(refusal->reason.toLower()));
    // Staged in the destination's own folder because rename() cannot cross file systems. Until
    // auto-remove is switched off, each throw below also deletes the staging file.
    QTemporaryFile staging(QFileInfo(destination).absolutePath() + QStringLiteral("/.tavo-export-XXXXXX.wav"));
    if (!staging.open())
        fail(QStringLiteral("The destination folder cannot be written: %1.").arg(staging.errorString().toLower()));
    QByteArray buffer;
    for (;;) {
        // Reads up to 1 MiB at a time, so memory use does not grow with the recording. An empty
        // result means either the end or an error, and the check after the loop tells them apart.
        buffer = input.read(1 << 20);
        if (buffer.isEmpty()) break;
        if (staging.write(buffer) != buffer.size())
            fail(QStringLiteral("The copy could not be written: %1.").arg(writeFailureReason(staging).toLower()));
    }
    if (input.error() != QFileDevice::NoError)
        fail(QStringLiteral("The generated audio could not be read: %1.").arg(input.errorString().toLower()));
    // Buffered bytes may fail only now, and this must be known before the old file is replaced.
    if (!staging.flush())
        fail(QStringLiteral("The copy could not be written: %1.").arg(writeFailureReason(staging).toLower()));
    (void)staging.setPermissions(PrivateFiles::documentMode());
    staging.close();
    // rename() replaces an existing destination in one step, where QFile::rename() would refuse.
    if (std::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        fail(QStringLiteral("The copy could not be moved into place: %1.")
                 .arg(QString::fromLocal8Bit(std::strerror(errno)).toLower()));
    // The temporary name no longer belongs to this copy, so nothing should be deleted under it.
    staging.setAutoRemove(false);
}

void exportM4A(const QString& source, const QString& destination) {
    const std::vector<float> samples = AudioFileLoader::loadMono(source, sampleRate);
    AudioEncoder::writeM4A(samples, sampleRate, destination, m4aDescription());
}

} // namespace tavo::VoiceAudioExport
