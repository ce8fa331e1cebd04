/*
 * Decides from the folder of the program file whether a package manager or a source build supplied
 * this copy, and words the update texts to match. The running program's folder is resolved first
 * and then judged by the same rule as a folder passed in. The text functions keep no state and
 * depend on the value they are given alone.
 */
#include "core/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tavo::Installations {

Installation ofProgramIn(const QString& programDirectory) {
    // The added slash makes the prefix tests match whole folder names: "/usr/local" becomes
    // "/usr/local/" and counts as a source build. Cleaning first removes "..", so "/usr/../home/x"
    // is not taken for a system folder.
    const QString path = QDir::cleanPath(programDirectory) + QLatin1Char('/');
    // /usr/local is the administrator's own, where hand-built programs go.
    const bool systemFolder = path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/"));
    return systemFolder ? Installation::packageManager : Installation::builtFromSource;
}

Installation current() {
    const QString directory = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // Links are resolved so that the folder's real place decides. The result is empty when the
    // folder does not exist or no application object supplied one; the unresolved text is then
    // judged, and an empty one becomes "/", a source build.
    const QString resolved = QFileInfo(directory).canonicalFilePath();
    return ofProgramIn(resolved.isEmpty() ? directory : resolved);
}

QString updatesLine(Installation installation) {
    return installation == Installation::packageManager
               ? QStringLiteral("Updates come with your package manager, with the rest of your system.")
               : QStringLiteral("This copy was built from its source code. To update it, build a newer version.");
}

QString noFeedTitle(Installation installation) {
    return installation == Installation::packageManager ? QStringLiteral("Updates come with your package manager")
                                                        : QStringLiteral("This copy was built from its source code");
}

QString noFeedDetail(Installation installation) {
    return installation == Installation::packageManager
               ? QStringLiteral("This build of Tavo does not look for new versions itself. Your package manager "
                                "brings them with the rest of your system.")
               : QStringLiteral("This build of Tavo does not look for new versions itself, and no package manager "
                                "updates a copy built from its source code. To update it, build a newer version.");
}

QString whereNewVersionsComeFrom(Installation installation) {
    return installation == Installation::packageManager
               ? QStringLiteral("Install it with your package manager or from the download page.")
               : QStringLiteral("Build it from its source code or get it from the download page.");
}

} // namespace tavo::Installations
