#include "ui/TavoHooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace tavo::TavoHooks {
namespace {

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
    box.setDefaultButton(confirmButton);
    box.setEscapeButton(cancelButton);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == confirmButton;
}

} // namespace

bool openUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener hook) { opener() = std::move(hook); }

bool confirm(const QString& message, const QString& detail, const QString& confirmTitle) {
    if (confirmation()) return confirmation()(message, detail, confirmTitle);
    return askWithDialog(message, detail, confirmTitle);
}

void setConfirmation(Confirmation hook) { confirmation() = std::move(hook); }

void alert(const QString& message, const QString& detail) {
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

} // namespace tavo::TavoHooks
