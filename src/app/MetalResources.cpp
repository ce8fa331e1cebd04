/*
 * Chooses the folder that holds the engine's shader source and publishes it in the process
 * environment. configure reads the executable's folder from /proc, derives ../share/tavo from it
 * and hands both to findShaderFolder, which looks in each base folder before its bundle entries.
 * It must run before anything reads the variable.
 */
#include "app/MetalResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace tavo::MetalResources {
namespace {

QString executableFolder() {
    // When the /proc link cannot be read this returns an empty string, which findShaderFolder
    // skips as a base.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

} // namespace

QStringList bundleSubdirectories(const QString& folder) {
    QStringList result;
    // readdir keeps the file system's own order.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return result;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        // suffix() is the text after the last dot, so "a.b.bundle" matches. A plain file with that
        // ending is listed too, but findShaderFolder finds no shader beneath it.
        if (QFileInfo(name).suffix() == QLatin1String("bundle")) result << QDir(folder).filePath(name);
    }
    ::closedir(dir);
    return result;
}

std::optional<QString> findShaderFolder(const QString& resourcesFolder, const QString& executableFolder) {
    QStringList candidates;
    for (const QString& base : {resourcesFolder, executableFolder}) {
        if (base.isEmpty() || !QFileInfo(base).isDir()) continue;
        candidates << base << bundleSubdirectories(base);
    }
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(QDir(candidate).filePath(QLatin1String(shaderFileName)))) return candidate;
    }
    return std::nullopt;
}

void configure() {
    if (std::getenv(environmentVariable) != nullptr) return;
    const QString exeFolder = executableFolder();
    const QString resources =
        exeFolder.isEmpty() ? QString() : QDir(exeFolder).filePath(QStringLiteral("../share/tavo"));
    // cleanPath folds the "..": /usr/bin/../share/tavo becomes /usr/share/tavo. When nothing is
    // found the variable stays unset.
    if (auto folder = findShaderFolder(QDir::cleanPath(resources), exeFolder))
        ::setenv(environmentVariable, QFile::encodeName(*folder).constData(), 1);
}

} // namespace tavo::MetalResources
