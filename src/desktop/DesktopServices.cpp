#include "desktop/DesktopServices.h"

#include "core/Log.h"
#include "platform/PlatformInfo.h"
#include "platform/atspi/AtspiTextAccess.h"
#include "platform/x11/SyntheticKeyLedger.h"
#include "platform/x11/X11FrontmostApplication.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11KeyEventMonitor.h"
#include "platform/x11/X11KeystrokeSynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionReader.h"

#include <cstdlib>

namespace tavo {

std::unique_ptr<DesktopServices> DesktopServices::createForThisDesktop() {
    auto services = std::make_unique<DesktopServices>();
    // The monitor must know the keystrokes the synthesiser sends, or each paste's Ctrl would
    // look like the user's.
    auto ledger = std::make_shared<SyntheticKeyLedger>();
    services->frontmost = std::make_unique<X11FrontmostApplication>();
    services->focusedText = std::make_unique<AtspiTextAccess>();
    services->keystrokes = std::make_unique<X11KeystrokeSynthesizer>(ledger);
    services->hotKeys = std::make_unique<X11HotKeyRegistrar>();
    services->keyEvents = std::make_unique<X11KeyEventMonitor>(ledger);
    services->pasteboard = std::make_unique<X11Pasteboard>();
    services->primarySelection = std::make_unique<X11Pasteboard>(X11Pasteboard::Selection::primary);
    services->clipboardReader = std::make_unique<X11SelectionReader>();
    services->primaryReader = std::make_unique<X11SelectionReader>(X11SelectionReader::Selection::primary);
    if (const QString problem = sessionProblem(); !problem.isEmpty()) Log::error(QStringLiteral("Desktop"), problem);
    return services;
}

QString DesktopServices::clipboardText() { return X11Pasteboard().plainText(); }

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
    return focusedText && keystrokes && focusedText->isEnabled() && keystrokes->isAvailable();
}

} // namespace tavo
