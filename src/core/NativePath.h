#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace tavo {

// Linux file names are bytes, and a name that is not valid in the locale's encoding ("\xff"
// under UTF-8) does not come back from a QString: Qt replaces what it cannot decode, and the
// file it names is then "not there". A path known as bytes (a command line, a drop) is taken
// through here: one that survives a QString is used as it is; one that does not, and names
// something, is reached through a link to it in a private folder of its own, the link named as
// the user sees the name. The link lives as long as this object.
class NativePath {
public:
    explicit NativePath(const QByteArray& native);
    NativePath(NativePath&&) noexcept = default;
    NativePath& operator=(NativePath&&) noexcept = default;

    // What every file call of Tavo can be given.
    const QString& path() const { return path_; }
    // Whether path() is a link made for a name that a QString cannot hold.
    bool linked() const { return folder_ != nullptr; }

    // The bytes of `path`, a path that went through a QString (a file dialog's answer): when the
    // path itself is not there, each part of it not found is looked for among its folder's
    // entries by the name a QString gives them; nothing when a part is not found or is
    // ambiguous.
    static std::optional<QByteArray> bytesOf(const QString& path);
    // The bytes a file URL names ("%FF" stays the byte 0xFF).
    static QByteArray bytesOf(const QUrl& url);

private:
    QString path_;
    std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace tavo
