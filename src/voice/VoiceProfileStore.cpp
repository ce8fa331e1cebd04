#include "voice/VoiceProfileStore.h"

#include "core/AppPaths.h"

#include "core/FloatWavWriter.h"
#include "core/PlainFile.h"
#include "core/PrivateFiles.h"
#include "core/StoreFile.h"
#include "core/TavoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tavo {
namespace {

constexpr qint64 maximumProfileSize = qint64(1) << 20;

QString inFolder(const QString& name) { return VoiceProfileStore::directory() + QLatin1Char('/') + name; }

// The user's voice and what was made from it: folders for the user's eyes only.
void makeFolder(const QString& path) {
    if (!PrivateFiles::makeFolder(path))
        throw TavoError(QStringLiteral("Tavo could not create the folder %1.").arg(path));
}

void removeIfPresent(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        throw TavoError(QStringLiteral("Tavo could not remove %1: %2.").arg(path, file.errorString()));
}

} // namespace

QString VoiceProfileStore::directory() {
    const QString root = qEnvironmentVariable("TAVO_VOICE_PROFILE_ROOT");
    if (!root.isEmpty()) return QDir::cleanPath(root);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavo/Voice Studio");
}

QString VoiceProfileStore::referencePath() { return inFolder(QStringLiteral("my-voice-reference.wav")); }
QString VoiceProfileStore::profilePath() { return inFolder(QStringLiteral("my-voice.json")); }
QString VoiceProfileStore::generatedDirectory() { return inFolder(QStringLiteral("Generated")); }

// The user's own temporary folder: under a shared /tmp, a fixed name would be one another
// account could take first or read.
QString VoiceProfileStore::previewPath() {
    return AppPaths::runtimeDirectory() + QStringLiteral("/Tavo Voice Recording Preview.wav");
}

void VoiceProfileStore::ensureDirectories() {
    makeFolder(directory());
    makeFolder(generatedDirectory());
}

TavoVoiceProfile VoiceProfileStore::save(std::span<const float> samples, const QString& name, VoiceEnrollmentMode mode,
                                         std::optional<QString> consentSource) {
    ensureDirectories();
    if (samples.empty()) throw TavoError(QStringLiteral("No voice audio was recorded."));
    if (mode == VoiceEnrollmentMode::quick && samples.size() > maximumQuickSamples)
        samples = samples.first(maximumQuickSamples);

    const QString staged = inFolder(QStringLiteral("my-voice-reference.tmp.wav"));
    QFile::remove(staged);
    writeMonoWAV(samples, sampleRate, staged);
    // rename(2) replaces the old reference in one step: there is never a moment without one.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(referencePath()).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(staged);
        throw TavoError(QStringLiteral("Tavo could not save the voice recording: %1.").arg(reason));
    }

    TavoVoiceProfile profile;
    profile.name = name.trimmed().isEmpty() ? QStringLiteral("My Voice") : name;
    profile.transcript = mode == VoiceEnrollmentMode::full ? fullEnrollmentScript() : quickEnrollmentScript();
    profile.duration = static_cast<double>(samples.size()) / sampleRate;
    profile.createdAt = QDateTime::currentDateTimeUtc();
    profile.consentVersion = 1;
    profile.enrollmentMode = mode;
    profile.consentSource = std::move(consentSource);
    // A description that cannot be read is kept aside, not written over: it may be the only
    // record of the voice the recording belonged to.
    StoreFile file(profilePath());
    if (const std::optional<QByteArray> old = file.read(); old && !TavoVoiceProfile::fromJson(*old))
        file.markUndecodable();
    if (!file.write(profile.toJson())) throw TavoError(QStringLiteral("Tavo could not write %1.").arg(profilePath()));
    return profile;
}

std::optional<TavoVoiceProfile> VoiceProfileStore::load() {
    // A description is a few hundred bytes and the recording at most a few minutes; anything else
    // in their place (a pipe, a device) is no voice, and the next save keeps it aside.
    auto read = PlainFile::read(profilePath(), maximumProfileSize);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        if (!refusal->missing())
            PlainFile::logRefusal(QStringLiteral("Voice"), profilePath(), *refusal,
                                  QStringLiteral("no voice is offered"));
        return std::nullopt;
    }
    std::optional<TavoVoiceProfile> profile = TavoVoiceProfile::fromJson(std::get<QByteArray>(read));
    if (!profile || !QFileInfo::exists(referencePath())) return std::nullopt;
    if (const auto refusal = PlainFile::look(referencePath(), PlainFile::anySize)) {
        PlainFile::logRefusal(QStringLiteral("Voice"), referencePath(), *refusal,
                              QStringLiteral("no voice is offered"));
        return std::nullopt;
    }
    return profile;
}

void VoiceProfileStore::remove() {
    removeIfPresent(referencePath());
    removeIfPresent(profilePath());
}

QString VoiceProfileStore::writePreview(std::span<const float> samples) {
    const QString path = previewPath();
    QFile::remove(path);
    writeMonoWAV(samples, sampleRate, path);
    return path;
}

void VoiceProfileStore::removePreview() { QFile::remove(previewPath()); }

QString VoiceProfileStore::newGeneratedURL() {
    ensureDirectories();
    const QString stamp =
        QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd 'at' h.mm.ss a"));
    const QString base = generatedDirectory() + QStringLiteral("/Tavo Voice — ") + stamp;
    QString path = base + QStringLiteral(".wav");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" (%1).wav").arg(n);
    return path;
}

void VoiceProfileStore::writeMonoWAV(std::span<const float> samples, int rate, const QString& path) {
    if (samples.size() > std::numeric_limits<std::uint32_t>::max() || rate <= 0)
        throw TavoError(QStringLiteral("Tavo could not prepare the voice recording."));
    if (const std::optional<QString> error = FloatWavWriter::writeFile(path, samples, rate))
        throw TavoError(QStringLiteral("Tavo could not write %1: %2.").arg(path, *error));
}

} // namespace tavo
