#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <vector>

namespace tavo {

// The files behind an import of contacts or calendars: each location is a file the user chose
// or a folder (an address book, a calendar, a vdir) searched for files with the given suffixes.
// Locations that do not exist are passed over, and so are pipes, devices and files too large to
// be a source (with a line in the log); one that exists but may not be read throws TavoError
// with `accessMessage`, so that nothing is imported in part.
class VocabularySourceFiles {
public:
    struct File {
        QString path;
        bool chosen = false;   // named as a location rather than found in a folder
        bool database = false; // a database file, left for its own reader: no contents
        QByteArray contents;
    };

    VocabularySourceFiles(QStringList suffixes, QString accessMessage, qsizetype maximumEntries,
                          QStringList databaseNames = {})
        : suffixes_(std::move(suffixes)), databaseNames_(std::move(databaseNames)),
          accessMessage_(std::move(accessMessage)), maximumEntries_(maximumEntries) {}

    // Once `stop` is requested, no further file is read: what was read so far.
    std::vector<File> read(const QStringList& locations, std::stop_token stop = {}) const;

private:
    // Nothing for a file passed over (gone since it was found, a pipe, a device, too large).
    std::optional<File> readFile(const QString& path, bool chosen, bool database = false) const;

    QStringList suffixes_;
    QStringList databaseNames_;
    QString accessMessage_;
    qsizetype maximumEntries_;
};

} // namespace tavo
