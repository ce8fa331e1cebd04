#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace tavo::AppPaths {
namespace {

QString ensure(const QString& path) {
    QDir().mkpath(path); // errors surface later, when a file cannot be written
    return path;
}

} // namespace

QString applicationSupportDirectory() {
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavo"));
}

QString applicationSupportFile(const QString& name) { return applicationSupportDirectory() + QLatin1Char('/') + name; }

QString modelsDirectory() { return ensure(applicationSupportDirectory() + QStringLiteral("/models")); }

QString runtimeDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/tavo-%1").arg(getuid());
    const QString path = ensure(base + QStringLiteral("/tavo"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace tavo::AppPaths
