#pragma once

#include <QMessageBox>
#include <QPointer>

namespace tavo {

// Tells the user that the settings file could not be read: Tavo runs on its standard settings,
// with every personal trace off, and leaves the file alone until it can be read. A window of
// its own that blocks nothing.
namespace UnreadableSettingsAlert {

// Shows the alert when the settings file cannot be read now, and logs why; null otherwise.
QPointer<QMessageBox> showIfNeeded();

} // namespace UnreadableSettingsAlert
} // namespace tavo
