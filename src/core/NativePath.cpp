/*
 * Carries file names between raw bytes and QString in both directions. The constructor makes a
 * temporary link when decoding would lose the name, while bytesOf finds the real bytes behind a
 * decoded path by reading folders. Both leave a name alone when it already works.
 */
#include "core/NativePath.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace tavo {
namespace {

// lstat does not follow links, so a dangling link counts as existing.
bool exists(const QByteArray& native) {
    struct stat status {};
    return ::lstat(native.constData(), &status) == 0;
}

// A relative link target is resolved from the link's own folder, so the target must be absolute
// before it is linked from the temporary folder. The buffer doubles while getcwd reports it too
// small.
QByteArray absolute(const QByteArray& native) {
    if (native.startsWith('/')) return native;
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), static_cast<std::size_t>(folder.size()))) {
        if (errno != ERANGE) return native;
        folder.resize(folder.size() * 2);
    }
    folder.truncate(static_cast<qsizetype>(qstrlen(folder.constData())));
    return folder + '/' + native;
}

} // namespace

NativePath::NativePath(const QByteArray& native) : path_(QFile::decodeName(native)) {
    // The round trip shows the loss: under UTF-8 the byte 0xFF decodes to a replacement character,
    // which encodes to three other bytes.
    if (QFile::encodeName(path_) == native || !exists(native)) return;
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavo-name-XXXXXX"));
    if (!folder->isValid()) return;
    QString name = QFile::decodeName(native.mid(native.lastIndexOf('/') + 1));
    // A name that is nothing but the folder ("/", "dir/") still needs one of its own.
    if (name.isEmpty()) name = QStringLiteral("folder");
    const QString link = folder->path() + QLatin1Char('/') + name;
    if (::symlink(absolute(native).constData(), QFile::encodeName(link).constData()) != 0) return;
    path_ = link;
    // Members change only once the link exists. On an earlier return the local folder deletes
    // itself and path() keeps the decoded name.
    folder_ = std::move(folder);
}

std::optional<QByteArray> NativePath::bytesOf(const QString& path) {
    const QByteArray whole = QFile::encodeName(path);
    if (exists(whole)) return whole;
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArray found = path.startsWith(QLatin1Char('/')) ? QByteArray("/") : QByteArray();
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        const QByteArray folder = found.isEmpty() ? QByteArray(".") : found;
        // For "/a/b", found goes from "/" to "/a" to "/a/b". A relative path starts empty, and its
        // first part is looked up in ".".
        const QByteArray prefix = found.isEmpty() || found.endsWith('/') ? found : found + '/';
        QByteArray next = prefix + QFile::encodeName(part);
        if (!exists(next)) {
            const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.constData()), &::closedir);
            if (!listing) return std::nullopt;
            std::optional<QByteArray> match;
            while (const dirent* entry = ::readdir(listing.get())) {
                const QByteArray name(entry->d_name);
                // Entries are compared as decoded text, so different undecodable bytes can match
                // the same part. The scan therefore runs on after a match, to notice a second one.
                if (QFile::decodeName(name) != part) continue;
                if (match) return std::nullopt; // two names read the same: which one is not known
                match = name;
            }
            if (!match) return std::nullopt;
            next = prefix + *match;
        }
        found = next;
    }
    return found;
}

QByteArray NativePath::bytesOf(const QUrl& url) {
    // The encoded path is pure ASCII, so toLatin1 loses nothing, and the escapes are decoded
    // straight to bytes without passing through a QString.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

} // namespace tavo
