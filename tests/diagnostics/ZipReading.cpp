/*
 * Reads a zip archive into memory with libzip and gives either the full set of entries or nothing:
 * one entry that cannot be opened or read to its end discards the whole result.
 */
#include "ZipReading.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace tavo::test {

std::optional<std::map<QString, QByteArray>> readZip(const QString& path) {
    int code = 0;
    // zip_discard closes the archive without writing anything back, on the early returns as well.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
    if (!archive) return std::nullopt;
    std::map<QString, QByteArray> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) return std::nullopt;
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
        if (!file) return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        // A short read or an error (-1) differs from the stated size, so a partly read entry is
        // not passed on.
        if (zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
        // A repeated name would keep the later entry's bytes.
        entries[QString::fromUtf8(stat.name)] = bytes;
    }
    return entries;
}

} // namespace tavo::test
