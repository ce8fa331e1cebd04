#include "meetings/pages/PageDialogs.h"

#include "core/NativePath.h"
#include "ui/FileDialogFolders.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

#include <memory>
#include <vector>

namespace tavo {
namespace {

// Over the window the user asked from, centred on it; a file dialog left to itself opens at a
// corner of the screen.
void centreOnItsWindow(QDialog& dialog) {
    const QWidget* window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (!window || !window->isVisible()) return;
    QRect frame(QPoint(0, 0), dialog.size());
    frame.moveCenter(window->frameGeometry().center());
    dialog.move(frame.topLeft());
}

// A file whose name a QString cannot hold is listed under the name Qt makes of it, which names no
// file: it is taken all the same when its folder has exactly one entry of that name.
class OpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !QFileInfo::exists(files.front()) && NativePath::bytesOf(files.front())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QStringList PageDialogs::namePatterns(const QStringList& mimeFilters) {
    // The dialog filters by name patterns: those of every installed type under the families asked
    // for, the types people record and download first, so the line a user reads starts with them.
    static const QStringList common = {
        QStringLiteral("*.wav"),  QStringLiteral("*.mp3"),  QStringLiteral("*.m4a"),  QStringLiteral("*.flac"),
        QStringLiteral("*.ogg"),  QStringLiteral("*.opus"), QStringLiteral("*.aac"),  QStringLiteral("*.mp4"),
        QStringLiteral("*.mov"),  QStringLiteral("*.mkv"),  QStringLiteral("*.webm"), QStringLiteral("*.oga"),
        QStringLiteral("*.aiff"), QStringLiteral("*.wma"),  QStringLiteral("*.m4v"),  QStringLiteral("*.avi"),
    };
    QStringList installed;
    const QMimeDatabase database;
    for (const QMimeType& type : database.allMimeTypes()) {
        for (const QString& filter : mimeFilters) {
            const QString family = filter.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
            if (type.name().startsWith(family)) installed += type.globPatterns();
        }
    }
    installed.removeDuplicates();
    QStringList patterns;
    for (const QString& pattern : common)
        if (installed.contains(pattern)) patterns << pattern;
    QStringList rest;
    for (const QString& pattern : installed)
        if (!patterns.contains(pattern)) rest << pattern;
    rest.sort(Qt::CaseInsensitive);
    return patterns + rest;
}

PageDialogs PageDialogs::desktop() {
    PageDialogs dialogs;
    dialogs.alert = [](QWidget* parent, const QString& message, const QString& detail, const QStringList& buttons) {
        // The message is the box's own text; as its title too it would be cut short by the
        // window manager on a box this narrow.
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton,
                        parent);
        box.setInformativeText(detail);
        std::vector<QAbstractButton*> added;
        for (int i = 0; i < buttons.size(); ++i) {
            const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            added.push_back(box.addButton(buttons[i], role));
        }
        box.exec();
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (box.clickedButton() == added[i]) return static_cast<int>(i);
        }
        return -1;
    };
    dialogs.save = [](QWidget* parent, const QString& proposedName, const QString& mimeType) -> std::optional<QString> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!mimeType.isEmpty()) dialog.setMimeTypeFilters({mimeType});
        FileDialogFolders::openIn(dialog, FileDialogFolders::Kind::fileToSave);
        dialog.selectFile(proposedName);
        centreOnItsWindow(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        FileDialogFolders::remember(FileDialogFolders::Kind::fileToSave, dialog.selectedFiles().constFirst());
        return dialog.selectedFiles().constFirst();
    };
    // The links made for chosen files whose names a QString cannot hold live as long as the page.
    dialogs.open = [links = std::make_shared<std::vector<NativePath>>()](
                       QWidget* parent, const QString& message,
                       const QStringList& mimeFilters) -> std::optional<QString> {
        OpenFileDialog dialog(parent, message);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(
            QStringLiteral("Audio and video (%1)").arg(namePatterns(mimeFilters).join(QLatin1Char(' '))));
        FileDialogFolders::openIn(dialog, FileDialogFolders::Kind::audioToOpen);
        centreOnItsWindow(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        FileDialogFolders::remember(FileDialogFolders::Kind::audioToOpen, chosen);
        const std::optional<QByteArray> bytes = NativePath::bytesOf(chosen);
        if (!bytes) return chosen;
        NativePath path(*bytes);
        const QString usable = path.path();
        if (path.linked()) links->push_back(std::move(path));
        return usable;
    };
    return dialogs;
}

} // namespace tavo
