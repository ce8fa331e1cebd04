#pragma once

#include <QByteArray>

#include <optional>

namespace tavo::ReducedMotion {

// Whether the user asked the desktop for less motion. On X11 desktops (GNOME, and KDE through
// its settings bridge) that is the XSETTINGS value "Gtk/EnableAnimations" set to 0; without an
// XSETTINGS manager, or off X11, animations stay on.
bool systemPrefersReducedMotion();

// The integer setting `name` in an XSETTINGS property value; nothing when it is absent or the
// data is malformed.
std::optional<int> xsettingsInteger(const QByteArray& data, const QByteArray& name);

} // namespace tavo::ReducedMotion
