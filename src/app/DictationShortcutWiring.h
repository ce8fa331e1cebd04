#pragma once

#include "platform/HotKeyRegistrar.h"

namespace tavo {

class DictationController;
class HotkeyManager;
struct DesktopServices;

// Connects the desktop's keys to the dictation engine. Main thread only.
namespace DictationShortcutWiring {

// The shortcut manager's four commands drive the controller: a hold starts and ends a
// recording, a toggle (the shortcut in toggle mode, or Ctrl+Alt+D in either mode) starts one
// or finishes the one under way, Escape cancels.
void installCallbacks(HotkeyManager& hotkeys, DictationController& controller);

// Ctrl+Alt+D for the whole desktop. A failure is logged; the user's own shortcut still works.
HotKeyRegistration registerHandsFreeHotKey(HotkeyManager& hotkeys, DesktopServices& desktop);

// Starts watching the desktop's keys for the user's shortcut and Escape.
bool installMonitors(HotkeyManager& hotkeys, DesktopServices& desktop);

} // namespace DictationShortcutWiring
} // namespace tavo
