/*
 * Writes and reads flat zip archives through libzip: entries carry bare file names, never folders.
 * Both directions start at open(), which turns a libzip error into a TavoError and otherwise
 * returns an owning handle, so a throw further on discards the archive. create() only registers
 * its sources, and their data goes into the archive at zip_close; extract() checks and unpacks one
 * entry at a time.
 */
#include "diagnostics/ZipArchive.h"

#include "core/SaveFiles.h"
#include "core/TavoError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace tavo::ZipArchive {
namespace {

// Discarding drops pending changes without writing them, so an exception in create() leaves an
// existing destination as it was.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

struct CloseFile {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The text belongs to the archive, so it is copied while the handle is still open.
QString describe(zip_t* archive) { return QString::fromUtf8(zip_strerror(archive)); }

Archive open(const QString& path, int flags) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!archive) {
        // A failed zip_open leaves no archive to ask, only a code. The text is copied before
        // zip_error_fini frees it.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw TavoError(QStringLiteral("Tavo could not open the archive (%1).").arg(reason));
    }
    return Archive(archive);
}

// "log.txt" passes; "../log.txt", "a\b" and a folder entry such as "logs/" do not.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

void create(const QString& destination, const QStringList& files) {
    // libzip writes a temporary file beside the destination and renames it over at the close.
    Archive archive = open(destination, ZIP_CREATE | ZIP_TRUNCATE);
    for (const QString& file : files) {
        zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source) throw TavoError(QStringLiteral("Tavo could not create the support archive."));
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        // Once added, the source belongs to the archive; it is freed here only on failure. With
        // the overwrite flag, "/a/log.txt" and "/b/log.txt" end as one entry, holding the second
        // file.
        if (zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            throw TavoError(QStringLiteral("Tavo could not create the support archive."));
        }
    }
    // A failed close leaves the handle open, and Archive still discards it; a successful one frees
    // it, hence the release.
    if (zip_close(archive.get()) != 0) throw TavoError(QStringLiteral("Tavo could not create the support archive."));
    (void)archive.release(); // closed: nothing left to discard
}

QStringList extract(const QString& path, const QString& folder) {
    Archive archive = open(path, ZIP_RDONLY | ZIP_CHECKCONS);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QStringList names;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            throw TavoError(QStringLiteral("Tavo could not read the archive (%1).").arg(describe(archive.get())));
        const QString name = QString::fromUtf8(stat.name);
        if (!isPlainName(name)) throw TavoError(QStringLiteral("The archive holds an unexpected entry: ") + name);

        // Each entry is committed before the next is examined, so a throw at the third leaves the
        // first two in the folder.
        std::unique_ptr<zip_file_t, CloseFile> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry)
            throw TavoError(QStringLiteral("Tavo could not read the archive (%1).").arg(describe(archive.get())));
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            throw TavoError(QStringLiteral("Tavo could not write ") + name + QLatin1Char('.'));
        char buffer[64 * 1024];
        zip_int64_t read = 0;
        bool written = true;
        while (written && (read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0)
            written = out.write(buffer, read) == read;
        // A negative read is an error, zero the normal end. Without a commit, QSaveFile leaves any
        // existing file of that name untouched.
        if (!written || read < 0 || !SaveFiles::commit(out))
            throw TavoError(QStringLiteral("Tavo could not unpack ") + name + QLatin1Char('.'));
        names.append(name);
    }
    return names;
}

} // namespace tavo::ZipArchive
