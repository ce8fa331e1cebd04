#include "processing/VocabularySourceFiles.h"

#include "core/TavoError.h"
#include "processing/FolderWalk.h"

#include <QFile>
#include <QFileInfo>

namespace tavo {

VocabularySourceFiles::File VocabularySourceFiles::readFile(const QString& path, bool chosen) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TavoError(accessMessage_);
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) throw TavoError(accessMessage_);
    return {path, chosen, false, std::move(contents)};
}

std::vector<VocabularySourceFiles::File> VocabularySourceFiles::read(const QStringList& locations,
                                                                     std::stop_token stop) const {
    std::vector<File> files;
    for (const QString& location : locations) {
        if (stop.stop_requested()) return files;
        const QFileInfo info(location);
        if (!info.exists()) continue;
        if (!info.isDir()) {
            if (databaseNames_.contains(info.fileName()))
                files.push_back({info.absoluteFilePath(), true, true, {}});
            else
                files.push_back(readFile(info.absoluteFilePath(), true));
            continue;
        }
        const FolderWalk walk(info.absoluteFilePath(), maximumEntries_, stop);
        if (!walk.canList()) throw TavoError(accessMessage_);
        QStringList found;
        walk.forEach([&](const QFileInfo& entry) {
            if (!entry.isFile()) return;
            if (databaseNames_.contains(entry.fileName()))
                files.push_back({entry.absoluteFilePath(), false, true, {}});
            else if (suffixes_.contains(entry.suffix(), Qt::CaseInsensitive))
                found.append(entry.absoluteFilePath());
        });
        for (const QString& path : found) {
            if (stop.stop_requested()) return files;
            files.push_back(readFile(path, false));
        }
    }
    return files;
}

} // namespace tavo
