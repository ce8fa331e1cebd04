/*
 * Routes requests to the desktop through replaceable functions. Each kind of request has one
 * process-wide hook, empty at first: the public function calls the hook if one is set and
 * otherwise uses Qt's own dialog or desktop service. The setters replace the hook for every later
 * call. The built-in dialogs are modal and return once the user has answered, so callers wait for
 * the result.
 */
#include "ui/TavoHooks.h"

#include "ui/FileDialogFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace tavo::TavoHooks {
namespace {

// Hands out a reference to a function-local static, so the setter and the caller share one hook,
// and it is constructed on first use whatever the order of static initialization. The other hooks
// work the same way.
UrlOpener& opener() {
    static UrlOpener hook;
    return hook;
}

Confirmation& confirmation() {
    static Confirmation hook;
    return hook;
}

Alert& alertHook() {
    static Alert hook;
    return hook;
}

bool askWithDialog(const QString& message, const QString& detail, const QString& confirmTitle) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(detail);
    QPushButton* confirmButton = box.addButton(confirmTitle, QMessageBox::AcceptRole);
    QPushButton* cancelButton = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter confirms and Escape cancels. Closing the window counts as the escape button, so the
    // comparison below gives false for it.
    box.setDefaultButton(confirmButton);
    box.setEscapeButton(cancelButton);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == confirmButton;
}

Information& information() {
    static Information hook;
    return hook;
}

SaveChooser& saveChooser() {
    static SaveChooser hook;
    return hook;
}

FileRevealer& fileRevealer() {
    static FileRevealer hook;
    return hook;
}

void informWithDialog(const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(detail);
    // What Tavo tells is often a path the user goes on with.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::optional<QString> chooseWithDialog(const QString& message, const QString& defaultName, const QString& filter) {
    QFileDialog dialog(QApplication::activeWindow(), message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    FileDialogFolders::openIn(dialog, FileDialogFolders::Kind::fileToSave);
    dialog.selectFile(defaultName);
    // The extension of the suggested name is added to a typed name that has none: "take.wav" gives
    // "wav", so typing "mix" saves "mix.wav". A name without a dot, or with its only dot in front,
    // sets no suffix.
    const int dot = defaultName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) dialog.setDefaultSuffix(defaultName.mid(dot + 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Reached only after the user accepted, so a cancelled dialog leaves the remembered folder as
    // it was.
    FileDialogFolders::remember(FileDialogFolders::Kind::fileToSave, dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool openUrl(const QUrl& url) {
    // Checked before the hook, so an installed opener never receives an empty or invalid address.
    if (!url.isValid() || url.isEmpty()) return false;
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener hook) { opener() = std::move(hook); }

bool confirm(const QString& message, const QString& detail, const QString& confirmTitle) {
    // An empty std::function tests false, which is how clearing the hook brings the dialog back.
    if (confirmation()) return confirmation()(message, detail, confirmTitle);
    return askWithDialog(message, detail, confirmTitle);
}

void setConfirmation(Confirmation hook) { confirmation() = std::move(hook); }

void alert(const QString& message, const QString& detail) {
    // An installed hook replaces the dialog entirely; it is not called in addition to it.
    if (alertHook()) {
        alertHook()(message, detail);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(detail);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void setAlert(Alert hook) { alertHook() = std::move(hook); }

void inform(const QString& message, const QString& detail) {
    if (information()) return information()(message, detail);
    informWithDialog(message, detail);
}

void setInformation(Information hook) { information() = std::move(hook); }

std::optional<QString> chooseSaveLocation(const QString& message, const QString& defaultName, const QString& filter) {
    // The hook's answer is returned as it is: the folder is remembered only by the built-in
    // dialog.
    if (saveChooser()) return saveChooser()(message, defaultName, filter);
    return chooseWithDialog(message, defaultName, filter);
}

void setSaveChooser(SaveChooser hook) { saveChooser() = std::move(hook); }

void revealFile(const QString& path) {
    if (fileRevealer()) return fileRevealer()(path);
    // The application installs the desktop's file manager; without it, the folder opens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void setFileRevealer(FileRevealer hook) { fileRevealer() = std::move(hook); }

} // namespace tavo::TavoHooks
