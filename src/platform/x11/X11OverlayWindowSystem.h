#pragma once

#include "platform/OverlayWindowSystem.h"

#include <QByteArray>

#include <optional>

namespace tavo {

// The overlay's window system on X11, through the GUI's own connection to the X server; off X11
// there is nothing to ask: no hints, translucent windows always blend, animations stay on.
class X11OverlayWindowSystem final : public OverlayWindowSystem {
public:
    // Merged with the states already there: Qt adds its own (above, stays on top) when it maps.
    void keepOnEveryDesktop(quintptr window) override;
    // Only while a compositing manager runs.
    bool blendsTranslucentWindows() override;
    bool prefersReducedMotion() override { return systemPrefersReducedMotion(); }

    // On X11 desktops (GNOME, and KDE through its settings bridge) the XSETTINGS value
    // "Gtk/EnableAnimations" set to 0; without an XSETTINGS manager, animations stay on.
    static bool systemPrefersReducedMotion();
    // The integer setting `name` in an XSETTINGS property value; nothing when it is absent or the
    // data is malformed.
    static std::optional<int> xsettingsInteger(const QByteArray& data, const QByteArray& name);
};

} // namespace tavo
