#pragma once

#include <QString>

namespace tavo {

// How this copy of Tavo came to the computer, which decides who brings its updates: a package
// manager updates what it installed into the system's folders; a copy built from the source
// code and run from its build folder, a home folder or /usr/local is updated by building it again.
enum class Installation { packageManager, builtFromSource };

namespace Installations {

// Where the program file lives decides.
Installation ofProgramIn(const QString& programDirectory);
// This running program.
Installation current();

// What the pages and the update answer say when the build does not look for new versions itself.
QString updatesLine(Installation installation);
QString noFeedTitle(Installation installation);
QString noFeedDetail(Installation installation);
// Where a newer version, once announced, comes from.
QString whereNewVersionsComeFrom(Installation installation);

} // namespace Installations
} // namespace tavo
