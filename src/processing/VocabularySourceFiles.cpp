#include "processing/VocabularySourceFiles.h"

#include "core/PlainFile.h"
#include "core/TavoError.h"
#include "processing/FolderWalk.h"

#include <QFile>
#include <QFileInfo>

namespace tavo {

namespace {

// An address book or a calendar with photos may be large, but not larger than this.
constexpr qint64 maximumSourceSize = qint64(64) << 20;

// A pipe, a device or a file too large is no source and is passed over with a line in the log;
// one that may not be read stops the import.
void passOver(const QString& path, const FileRefusal& refusal, const QString& accessMessage) {
    if (refusal.kind == FileRefusal::Kind::unreadable) throw TavoError(accessMessage);
    if (!refusal.missing())
        PlainFile::logRefusal(QStringLiteral("Vocabulary"), path, refusal, QStringLiteral("it is not imported"));
}

} // namespace

std::optional<VocabularySourceFiles::File> VocabularySourceFiles::readFile(const QString& path, bool chosen,
                                                                           bool database) const {
    // A database is opened by its own reader, by name: only looked at here.
    if (database) {
        if (const auto refusal = PlainFile::look(path, PlainFile::anySize)) {
            passOver(path, *refusal, accessMessage_);
            return std::nullopt;
        }
        return File{path, chosen, true, {}};
    }
    auto read = PlainFile::read(path, maximumSourceSize);
    if (const auto* refusal = std::get_if<FileRefusal>(&read)) {
        passOver(path, *refusal, accessMessage_);
        return std::nullopt;
    }
    return File{path, chosen, false, std::get<QByteArray>(std::move(read))};
}

std::vector<VocabularySourceFiles::File> VocabularySourceFiles::read(const QStringList& locations,
                                                                     std::stop_token stop) const {
    std::vector<File> files;
    for (const QString& location : locations) {
        if (stop.stop_requested()) return files;
        const QFileInfo info(location);
        if (!info.exists()) continue;
        if (!info.isDir()) {
            if (auto file = readFile(info.absoluteFilePath(), true, databaseNames_.contains(info.fileName())))
                files.push_back(std::move(*file));
            continue;
        }
        const FolderWalk walk(info.absoluteFilePath(), maximumEntries_, stop);
        if (!walk.canList()) throw TavoError(accessMessage_);
        QStringList found;
        walk.forEach([&](const QFileInfo& entry) {
            if (!entry.isFile()) return;
            if (databaseNames_.contains(entry.fileName())) {
                if (auto file = readFile(entry.absoluteFilePath(), false, true)) files.push_back(std::move(*file));
            } else if (suffixes_.contains(entry.suffix(), Qt::CaseInsensitive))
                found.append(entry.absoluteFilePath());
        });
        for (const QString& path : found) {
            if (stop.stop_requested()) return files;
            if (auto file = readFile(path, false)) files.push_back(std::move(*file));
        }
    }
    return files;
}

} // namespace tavo
