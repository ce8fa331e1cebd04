/*
 * Hooks the shortcut manager up to the dictation controller and to the desktop's key sources. The
 * callbacks set here turn key events into recording commands, while the two registration functions
 * cope with a desktop that offers no such source and report the outcome to the caller.
 */
#include "app/DictationShortcutWiring.h"

#include "core/Log.h"
#include "desktop/DesktopServices.h"
#include "desktop/HotkeyManager.h"
#include "dictation/DictationController.h"

#include <QPointer>

namespace tavo::DictationShortcutWiring {

void installCallbacks(HotkeyManager& hotkeys, DictationController& controller) {
    // Turns null when the controller is destroyed, so callbacks still held by the manager then do
    // nothing.
    const QPointer<DictationController> engine(&controller);
    hotkeys.onHoldStart = [engine] {
        if (engine) engine->startRecording();
    };
    hotkeys.onHoldEnd = [engine] {
        if (engine) engine->finishRecording();
    };
    hotkeys.onToggle = [engine] {
        if (!engine) return;
        // Any state other than recording leads to startRecording, not just an idle one.
        if (engine->state() == DictationState::recording)
            engine->finishRecording();
        else
            engine->startRecording();
    };
    hotkeys.onCancel = [engine] {
        if (engine) engine->cancelRecording();
    };
}

HotKeyRegistration registerHandsFreeHotKey(HotkeyManager& hotkeys, DesktopServices& desktop) {
    if (!desktop.hotKeys) return {false, QStringLiteral("No hot keys on this desktop.")};
    HotKeyRegistration registration = hotkeys.registerToggleHotkey(*desktop.hotKeys);
    if (!registration.registered)
        Log::error(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+Alt+D is not available: ") + registration.message);
    return registration;
}

bool installMonitors(HotkeyManager& hotkeys, DesktopServices& desktop) {
    // Without a key source the monitors are not tried.
    const bool watching = desktop.keyEvents && hotkeys.installHoldMonitors(*desktop.keyEvents);
    if (!watching)
        Log::error(QStringLiteral("Shortcut"),
                   QStringLiteral("The desktop's keys cannot be watched: the dictation shortcut will not work."));
    return watching;
}

} // namespace tavo::DictationShortcutWiring
