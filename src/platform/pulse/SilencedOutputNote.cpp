/*
 * Stores which output was muted, and its earlier mute state, as one small JSON object on disk.
 * read returns a value only if both parts are usable; what it rejects it also deletes, so a bad
 * note is not met again.
 */
#include "platform/pulse/SilencedOutputNote.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/PlainFile.h"
#include "core/StoreFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavo::pulse::SilencedOutputNote {

QString defaultPath() { return AppPaths::runtimeDirectory() + QStringLiteral("/silenced-output.json"); }

bool write(const QString& path, const SilencedOutput& output) {
    const QJsonObject object{{QStringLiteral("sink"), output.sinkName}, {QStringLiteral("wasMuted"), output.wasMuted}};
    if (StoreFile::writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) return true;
    Log::error(QStringLiteral("Audio"), QStringLiteral("Could not note the silenced output in %1").arg(path));
    return false;
}

std::optional<SilencedOutput> read(const QString& path) {
    // A note is a few dozen bytes; anything else in its place is no note, and goes.
    auto read = PlainFile::read(path, 4096);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        // No file is the ordinary case: nothing to log or delete.
        if (refusal->missing()) return std::nullopt;
        PlainFile::logRefusal(QStringLiteral("Audio"), path, *refusal, QStringLiteral("it is removed"));
        remove(path);
        return std::nullopt;
    }
    // Bytes that are not JSON, or JSON that is not an object, give an empty object here and fail
    // the check below.
    const QJsonObject object = QJsonDocument::fromJson(std::get<QByteArray>(read)).object();
    const QString sink = object.value(QStringLiteral("sink")).toString();
    const QJsonValue wasMuted = object.value(QStringLiteral("wasMuted"));
    // toBool() would turn a missing value into false, which restoreNoted takes as "was not muted"
    // and so unmutes.
    if (sink.isEmpty() || !wasMuted.isBool()) {
        remove(path);
        return std::nullopt;
    }
    return SilencedOutput{sink, wasMuted.toBool()};
}

void remove(const QString& path) { QFile::remove(path); }

} // namespace tavo::pulse::SilencedOutputNote
