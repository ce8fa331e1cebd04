/*
 * Keeps one settings entry per kind of dialog and picks the folder a dialog starts in from it.
 * remember() writes the entry and startFolder() reads it, both through settingsKey(), so the two
 * must agree on the kind. A stored folder is tested again on each read, since it can vanish
 * between two runs.
 */
#include "ui/FileDialogFolders.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavo::FileDialogFolders {
namespace {

QString settingsKey(Kind kind) {
    switch (kind) {
    case Kind::audioToOpen: return QStringLiteral("lastFolder/audioToOpen");
    case Kind::fileToSave: return QStringLiteral("lastFolder/fileToSave");
    case Kind::folderToRead: return QStringLiteral("lastFolder/folderToRead");
    case Kind::documentToImport: return QStringLiteral("lastFolder/documentToImport");
    }
    return {};
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

QString startFolder(Kind kind) {
    const QString last = UserDefaults::standard().string(settingsKey(kind));
    if (isFolder(last)) return last;
    if (kind == Kind::audioToOpen) {
        // Without a music folder of its own the desktop names the home folder; both are fine.
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (isFolder(music)) return music;
    }
    if (kind == Kind::documentToImport) {
        // Exported address books and calendars are usually saved among the user's documents.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (isFolder(documents)) return documents;
    }
    return QDir::homePath();
}

void remember(Kind kind, const QString& chosenPath) {
    // An empty path means that nothing was chosen, so the earlier folder stays.
    if (chosenPath.isEmpty()) return;
    const QFileInfo chosen(chosenPath);
    // A chosen "/data/a/talk.wav" stores "/data/a", while a chosen folder "/data/a" stores itself;
    // the absolute form keeps the entry independent of the working folder.
    const QString folder = kind == Kind::folderToRead ? chosen.absoluteFilePath() : chosen.absolutePath();
    UserDefaults::standard().set(settingsKey(kind), folder);
}

void openIn(QFileDialog& dialog, Kind kind) { dialog.setDirectory(startFolder(kind)); }

} // namespace tavo::FileDialogFolders
