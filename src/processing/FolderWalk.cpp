#include "processing/FolderWalk.h"

#include <QDir>
#include <QDirIterator>

#include <vector>

namespace tavo {
namespace {

constexpr QDir::Filters entryFilter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;

// Up to `limit` entries of one folder, hidden ones left out. The folder is read and closed at
// once, so a deep tree never holds more than one folder open.
std::vector<QFileInfo> listing(const QString& folder, qsizetype limit) {
    std::vector<QFileInfo> entries;
    QDirIterator it(folder, entryFilter);
    while (static_cast<qsizetype>(entries.size()) < limit && it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(QLatin1Char('.'))) continue;
        entries.push_back(it.fileInfo());
    }
    return entries;
}

} // namespace

bool FolderWalk::canList() const {
    const QFileInfo root(root_);
    return root.isDir() && root.isReadable() && root.isExecutable();
}

qsizetype FolderWalk::forEach(const std::function<void(const QFileInfo&)>& visit) const {
    if (!canList()) return 0;
    struct Level {
        std::vector<QFileInfo> entries;
        std::size_t next = 0;
    };
    qsizetype visited = 0;
    std::vector<Level> stack;
    stack.push_back({listing(root_, maximumEntries_)});
    while (!stack.empty() && visited < maximumEntries_ && !stop_.stop_requested()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const QFileInfo entry = level.entries[level.next++];
        visit(entry);
        ++visited;
        if (entry.isDir() && !entry.isSymLink())
            stack.push_back({listing(entry.filePath(), maximumEntries_ - visited)});
    }
    return visited;
}

} // namespace tavo
