#pragma once

#include <QString>

namespace tavo::PlatformInfo {

// The kind of desktop session: global keys, paste and the frontmost window need X11
// (Xorg, or applications under XWayland).
enum class SessionKind { x11, wayland, none };
SessionKind sessionKind();
QString sessionDescription(SessionKind kind);

} // namespace tavo::PlatformInfo
