#pragma once

#include <QString>
#include <QStringList>

namespace tavo::ZipArchive {

// Packs `files` into a zip archive at `destination`, each under its own file name at the top
// level. An existing file there is replaced only once the new archive is complete. Throws
// TavoError.
void create(const QString& destination, const QStringList& files);

// Unpacks the archive's top-level files into the existing `folder` and returns their names.
// An entry that would land outside the folder (a path, "..") fails the whole extraction.
// Throws TavoError.
QStringList extract(const QString& archive, const QString& folder);

} // namespace tavo::ZipArchive
