#include "app/UnreadableSettingsAlert.h"

#include "core/Log.h"
#include "core/Settings.h"

namespace tavo::UnreadableSettingsAlert {

QPointer<QMessageBox> showIfNeeded() {
    const std::optional<QString> message = UserDefaults::standard().unreadableMessage();
    if (!message) return nullptr;
    Log::error(QStringLiteral("Settings"), *message);
    // Owned by the window system until the user closes it.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("tavo.settings.unreadableAlert"));
    box->setWindowTitle(QStringLiteral("Settings"));
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Your settings could not be read"));
    box->setInformativeText(*message);
    box->addButton(QMessageBox::Ok);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace tavo::UnreadableSettingsAlert
