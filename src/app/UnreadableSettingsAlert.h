#pragma once

#include <QMessageBox>

#include <memory>

namespace tavo {

// Tells the user that the settings file could not be read: Tavo runs on its standard settings,
// with every personal trace off, and leaves the file alone until it can be read. A window of
// its own that blocks nothing.
namespace UnreadableSettingsAlert {

// Shows the alert when the settings file cannot be read now, and logs why; null otherwise. The
// caller owns the window: closing it only hides it, and it goes with its owner, also when Tavo
// ends with the alert still open.
std::unique_ptr<QMessageBox> showIfNeeded();

} // namespace UnreadableSettingsAlert
} // namespace tavo
