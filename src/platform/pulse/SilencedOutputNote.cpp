#include "platform/pulse/SilencedOutputNote.h"

#include "core/AppPaths.h"
#include "core/Log.h"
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
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    const QString sink = object.value(QStringLiteral("sink")).toString();
    const QJsonValue wasMuted = object.value(QStringLiteral("wasMuted"));
    if (sink.isEmpty() || !wasMuted.isBool()) {
        file.close();
        remove(path);
        return std::nullopt;
    }
    return SilencedOutput{sink, wasMuted.toBool()};
}

void remove(const QString& path) { QFile::remove(path); }

} // namespace tavo::pulse::SilencedOutputNote
