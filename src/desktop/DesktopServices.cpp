#include "desktop/DesktopServices.h"

#include "platform/PlatformInfo.h"

#include <cstdlib>

namespace tavo {

QString DesktopServices::sessionProblem() {
    const char* display = std::getenv("DISPLAY");
    const bool hasX = display && *display;
    switch (PlatformInfo::sessionKind()) {
    case PlatformInfo::SessionKind::x11: return {};
    case PlatformInfo::SessionKind::wayland:
        return hasX ? PlatformInfo::sessionDescription(PlatformInfo::SessionKind::wayland)
                    : QStringLiteral("Wayland session without XWayland: Tavo cannot hear its shortcuts, see the "
                                     "focused window or paste. Log in with an X11 session to use dictation.");
    case PlatformInfo::SessionKind::none:
        return QStringLiteral("No X11 display: Tavo cannot hear its shortcuts, see the focused window or paste.");
    }
    return {};
}

bool DesktopServices::isTrusted() const {
    // A switch that has not been heard yet is not "off": the target's field is then unknown, and a
    // dictation into it keeps nothing, as for a password field.
    return focusedText && keystrokes && focusedText->switchState() != AccessibilitySwitch::off &&
           keystrokes->isAvailable();
}

} // namespace tavo
