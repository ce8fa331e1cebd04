#pragma once

#include <QString>

class QFileDialog;

namespace tavo::FileDialogFolders {

// The kinds of file dialog that remember their folder apart: the files a user picks to
// transcribe live elsewhere than the files Tavo saves, the project folders it reads or the
// address books and calendars it imports.
enum class Kind { audioToOpen, fileToSave, folderToRead, documentToImport };

// Where a dialog of this kind opens: the folder of the last choice made in one (kept in the
// settings), while it still exists; else the music folder for audio and the documents folder for
// an import, when there is one; else the home folder. Never the process's working folder, which is wherever Tavo was
// started from.
QString startFolder(Kind kind);
// Keeps the folder of a chosen file (or the chosen folder itself) for the next dialog of this kind.
void remember(Kind kind, const QString& chosenPath);

// Opens `dialog` in the kind's folder, keeping a file name it already proposes.
void openIn(QFileDialog& dialog, Kind kind);

} // namespace tavo::FileDialogFolders
