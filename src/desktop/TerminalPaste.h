#pragma once

#include "platform/KeystrokeSynthesizer.h"

#include <QString>

#include <optional>

namespace tavo::TerminalPaste {

// The paste keystroke of the application with this identity (the lower-case window class or
// application id): Ctrl+Shift+V for terminal emulators, which hand Ctrl+V to the program they
// run; Shift+Insert for xterm and rxvt-style terminals, which paste only the PRIMARY
// selection; Ctrl+V for everything else.
PasteKeystroke keystrokeFor(const std::optional<QString>& bundleIdentifier);

// The keystroke pastes the PRIMARY selection rather than the clipboard.
inline bool pastesPrimary(PasteKeystroke keystroke) { return keystroke == PasteKeystroke::shiftInsert; }

} // namespace tavo::TerminalPaste
