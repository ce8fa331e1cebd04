#pragma once

#include <QString>

namespace tavo::AppPaths {

// "$XDG_DATA_HOME/Tavo" (by default ~/.local/share/Tavo), created on first use, private (0700).
QString applicationSupportDirectory();
// A file of the application support folder.
QString applicationSupportFile(const QString& name);
// "$XDG_DATA_HOME/Tavo/models", created on first use.
QString modelsDirectory();
// "$XDG_RUNTIME_DIR/tavo" (or a private folder under the temporary folder), mode 0700.
QString runtimeDirectory();

} // namespace tavo::AppPaths
