#include "core/AppPaths.h"

#include "core/PrivateFiles.h"

#include <QDir>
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
    // Holds the user's history, dictionary and meetings: theirs alone, also when an earlier
    // version made it readable to others.
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavo");
    PrivateFiles::makeFolder(path); // errors surface later, when a file cannot be written
    return path;
}

QString applicationSupportFile(const QString& name) { return applicationSupportDirectory() + QLatin1Char('/') + name; }

QString modelsDirectory() { return ensure(applicationSupportDirectory() + QStringLiteral("/models")); }

QString runtimeDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/tavo-%1").arg(getuid());
    const QString path = base + QStringLiteral("/tavo");
    PrivateFiles::makeFolder(path);
    return path;
}

} // namespace tavo::AppPaths
