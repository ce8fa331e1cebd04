#include "meetings/pages/PageDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

namespace tavo {

PageDialogs PageDialogs::desktop() {
    PageDialogs dialogs;
    dialogs.alert = [](QWidget* parent, const QString& message, const QString& detail, const QStringList& buttons) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton, parent);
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
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    dialogs.open = [](QWidget* parent, const QString& message,
                      const QStringList& mimeFilters) -> std::optional<QString> {
        QFileDialog dialog(parent, message);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The dialog filters by name patterns: those of every installed type under the
        // families asked for.
        QStringList patterns;
        const QMimeDatabase database;
        for (const QMimeType& type : database.allMimeTypes()) {
            for (const QString& filter : mimeFilters) {
                const QString family = filter.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
                if (type.name().startsWith(family)) patterns += type.globPatterns();
            }
        }
        patterns.removeDuplicates();
        dialog.setNameFilter(QStringLiteral("Audio and video (%1)").arg(patterns.join(QLatin1Char(' '))));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    return dialogs;
}

} // namespace tavo
