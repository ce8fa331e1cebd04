#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>
#include <stop_token>

namespace tavo {

// A bounded walk through a folder tree, for scans the user starts on folders of any size.
// Entries come depth first, each folder's contents right after the folder itself. Hidden
// entries (names starting with ".") and their contents are skipped; symbolic links are
// visited but never followed, so no link can lead outside the tree or round in a loop. The
// walk stops once `maximumEntries` entries were visited, or at the next entry once `stop` is
// requested.
class FolderWalk {
public:
    FolderWalk(QString root, qsizetype maximumEntries, std::stop_token stop = {})
        : root_(std::move(root)), maximumEntries_(maximumEntries), stop_(std::move(stop)) {}

    // False when the root cannot be listed (missing, not a folder, or unreadable).
    bool canList() const;
    // Calls `visit` with every entry in walk order; returns how many were visited.
    qsizetype forEach(const std::function<void(const QFileInfo&)>& visit) const;

private:
    QString root_;
    qsizetype maximumEntries_;
    std::stop_token stop_;
};

} // namespace tavo
