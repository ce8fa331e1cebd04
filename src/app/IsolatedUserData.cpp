/*
 * Creates a scratch folder and redirects the XDG and TMPDIR variables to subfolders of it.
 */
#include "app/IsolatedUserData.h"

#include <QDir>

#include <cstdlib>

namespace tavo {

IsolatedUserData::IsolatedUserData() : root_(QDir::temp().filePath(QStringLiteral("tavo-isolated-XXXXXX"))) {
    // With no folder the environment stays as it was, still pointing at the user's data, so
    // isValid must be checked before relying on the isolation.
    if (!root_.isValid()) return;
    const auto point = [this](const char* variable, const QString& name) {
        const QString folder = root_.filePath(name);
        QDir().mkpath(folder);
        ::setenv(variable, QFile::encodeName(folder).constData(), 1);
    };
    point("XDG_CONFIG_HOME", QStringLiteral("config"));
    point("XDG_DATA_HOME", QStringLiteral("data"));
    point("XDG_CACHE_HOME", QStringLiteral("cache"));
    // Scratch files of the self-tests go with the rest.
    point("TMPDIR", QStringLiteral("tmp"));
}

} // namespace tavo
