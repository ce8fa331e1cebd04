/*
 * Asks the standard defaults for a reading error and, if there is one, logs it and shows the same
 * text in a warning box handed to the caller.
 */
#include "app/UnreadableSettingsAlert.h"

#include "core/Log.h"
#include "core/Settings.h"

namespace tavo::UnreadableSettingsAlert {

std::unique_ptr<QMessageBox> showIfNeeded() {
    const std::optional<QString> message = UserDefaults::standard().unreadableMessage();
    if (!message) return nullptr;
    Log::error(QStringLiteral("Settings"), *message);
    auto box = std::make_unique<QMessageBox>();
    box->setObjectName(QStringLiteral("tavo.settings.unreadableAlert"));
    box->setWindowTitle(QStringLiteral("Settings"));
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Your settings could not be read"));
    box->setInformativeText(*message);
    box->addButton(QMessageBox::Ok);
    // show() returns at once, unlike exec(), so the caller goes on while the alert is open.
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace tavo::UnreadableSettingsAlert
