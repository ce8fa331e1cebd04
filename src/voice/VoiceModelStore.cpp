/*
 * Answers where the voice model lives, which files it consists of and whether they are there, and
 * removes them again. One fixed list of names, sizes and digests drives the totals, the size check
 * and the removal, while directory() supplies the folder its relative paths are joined to. Removal
 * throws a TavoError when it is refused or a file cannot be deleted; the queries answer through
 * their return values.
 */
#include "voice/VoiceModelStore.h"

#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/VerificationStamp.h"
#include "voice/VoiceModelFileDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace tavo {
namespace {

constexpr auto kFolderName = "sherpa-onnx-pocket-tts-int8-2026-01-26";

// Units step by 1000, not 1024: 198'291'829 bytes are divided twice to 198.29 and read "198 MB"
// with no decimals or "198.3 MB" with one. Counts below 1000 print as whole bytes, whatever
// decimals asks for.
QString decimalSize(std::int64_t bytes, int decimals) {
    static constexpr const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    if (unit == 0) return QStringLiteral("%1 bytes").arg(bytes);
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}

// A file that is already gone counts as removed, so a removal can be repeated; a failed delete
// throws with the system's reason.
void removeFile(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        throw TavoError(QStringLiteral("Tavo could not remove %1: %2.").arg(path, file.errorString()));
}

} // namespace

const std::vector<VoiceModelFile>& VoiceModelStore::files() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. Size and digest describe the same published bytes: change both together, or a
    // download can never verify.
    static const std::vector<VoiceModelFile> manifest = {
        {QStringLiteral("lm_flow.int8.onnx"), 9'962'530,
         QStringLiteral("8d627d235c44a597da908e1085ebe241cbbe358964c502c5a5063d18851a5529")},
        {QStringLiteral("lm_main.int8.onnx"), 76'341'079,
         QStringLiteral("bfc0c7e7e3d72864fa3bb2ee499f62f21ddc1474b885f5f3ca570f8be73e787e")},
        {QStringLiteral("encoder.onnx"), 72'713'165,
         QStringLiteral("e8f2f6d301ffb96e398b138a7dc6d3038622d236044636b73d920bab85890260")},
        {QStringLiteral("decoder.int8.onnx"), 22'693'618,
         QStringLiteral("12b0857402d31aead94df19d6783b4350d1f740e811f3a3202c70ad89ae11eea")},
        {QStringLiteral("text_conditioner.onnx"), 16'388'343,
         QStringLiteral("0b84e837d7bfaf2c896627b03e3f080320309f37f4fc7df7698c644f7ba5e6b1")},
        {QStringLiteral("vocab.json"), 69'478,
         QStringLiteral("6fb646346cf931016f70c4921aab0900ce7a304b893cb02135c74e294abfea01")},
        {QStringLiteral("token_scores.json"), 123'616,
         QStringLiteral("5be2f278caf9b9800741f0fd82bff677f4943ec764c356f907213434b622d958")},
    };
    return manifest;
}

std::int64_t VoiceModelStore::totalBytes() { return totalBytes(files()); }

std::int64_t VoiceModelStore::totalBytes(const std::vector<VoiceModelFile>& manifest) {
    std::int64_t total = 0;
    for (const VoiceModelFile& file : manifest)
        total += file.size;
    return total;
}

QString VoiceModelStore::repository() { return QStringLiteral("csukuangfj2/sherpa-onnx-pocket-tts-int8-2026-01-26"); }
QString VoiceModelStore::revision() { return QStringLiteral("main"); }

QUrl VoiceModelStore::downloadURL(const VoiceModelFile& file, const QUrl& hub) {
    QUrl url = hub;
    QString base = hub.path();
    // Trailing slashes go so that the join below yields exactly one, whether the hub is given with
    // or without them.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // DecodedMode takes the path literally, matching the decoded form that path() returned: a "%"
    // in a name is encoded rather than read as the start of an escape.
    url.setPath(base + QLatin1Char('/') + repository() + QStringLiteral("/resolve/") + revision() + QLatin1Char('/') +
                    file.path,
                QUrl::DecodedMode);
    url.setQuery(QStringLiteral("download=true"));
    return url;
}

QString VoiceModelStore::directory() {
    // Read anew on each call, so a changed variable moves every path built by pathOf() at once.
    const QString root = qEnvironmentVariable("TAVO_VOICE_MODEL_ROOT");
    if (!root.isEmpty()) return QDir::cleanPath(root);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tavo/voice-models/") + QLatin1String(kFolderName);
}

QString VoiceModelStore::pathOf(const VoiceModelFile& file) { return directory() + QLatin1Char('/') + file.path; }

bool VoiceModelStore::isInstalled(const std::vector<VoiceModelFile>& manifest) {
    // Stops at the first file that is missing or of another size; an empty manifest counts as
    // installed.
    for (const VoiceModelFile& file : manifest) {
        if (!ModelFileIntegrity::matchesExpectedSize(pathOf(file), file.size)) return false;
    }
    return true;
}

std::int64_t VoiceModelStore::installedSize(const std::vector<VoiceModelFile>& manifest) {
    std::int64_t total = 0;
    for (const VoiceModelFile& file : manifest) {
        const QFileInfo info(pathOf(file));
        // Counts the size on disk, not the manifest's, so a file cut short adds only what it
        // holds.
        if (info.isFile()) total += info.size();
    }
    return total;
}

void VoiceModelStore::remove(const std::vector<VoiceModelFile>& manifest) {
    const QString folder = directory();
    const QFileInfo info(folder);
    // exists() follows links and is false for a dangling one; the link test keeps such a folder
    // from passing as already removed, and the check below then refuses it.
    if (!info.exists() && !info.isSymLink()) return;
    // Links are resolved before comparing, so a folder path that is a link to the home folder or
    // the root is refused too.
    const QString canonical = info.canonicalFilePath();
    if (!info.isDir() || canonical == QDir::rootPath() || canonical == QDir::home().canonicalPath() ||
        canonical.isEmpty()) {
        throw TavoError(QStringLiteral("Tavo will not remove %1: it is not a voice-model folder.").arg(folder));
    }
    // A throw here leaves the earlier files deleted and the later ones in place; calling again
    // skips what is gone and carries on.
    for (const VoiceModelFile& file : manifest) {
        const QString path = pathOf(file);
        removeFile(path);
        removeFile(VerificationStamp::pathFor(path));
        // An interrupted download may have left a staged part and a stamp of its own; either one
        // would keep the folder from being empty.
        const QString staged = VoiceModelFileDownloader::stagingPathFor(path);
        removeFile(staged);
        removeFile(VerificationStamp::pathFor(staged));
    }
    // Only an emptied folder goes; whatever else the user keeps there stays with it.
    QDir().rmdir(folder);
}

QString VoiceModelStore::shortSizeText() { return decimalSize(totalBytes(), 0); }
QString VoiceModelStore::sizeText() { return decimalSize(totalBytes(), 1); }
QString VoiceModelStore::installButtonTitle() {
    return QStringLiteral("Install Voice Engine (%1)").arg(shortSizeText());
}

QString VoiceModelStore::attribution() {
    return QStringLiteral("Voice model: Kyutai Pocket TTS, licensed under CC BY 4.0 "
                          "(https://creativecommons.org/licenses/by/4.0/).");
}

} // namespace tavo
