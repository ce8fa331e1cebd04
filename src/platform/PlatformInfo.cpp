/*
 * Classifies the desktop session from environment variables, read afresh on each call, and turns
 * the resulting kind into an English sentence.
 */
#include "platform/PlatformInfo.h"

#include <cstdlib>
#include <cstring>

namespace tavo::PlatformInfo {

SessionKind sessionKind() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    // Tested before DISPLAY, which XWayland sets too: WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0
    // gives wayland. An empty variable counts as unset.
    if ((type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland)) return SessionKind::wayland;
    if (display && *display) return SessionKind::x11;
    return SessionKind::none;
}

QString sessionDescription(SessionKind kind) {
    switch (kind) {
    case SessionKind::x11: return QStringLiteral("X11 session");
    case SessionKind::wayland:
        return QStringLiteral(
            "Wayland session: global shortcuts and pasting work only for applications running under XWayland.");
    case SessionKind::none: return QStringLiteral("No graphical session");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace tavo::PlatformInfo
