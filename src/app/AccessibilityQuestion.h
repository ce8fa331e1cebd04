#pragma once

#include <functional>

class QWidget;

namespace tavo::AccessibilityQuestion {

// Asks the user whether Tavo may switch the desktop's accessibility service on, and says why it
// needs it. Does not wait: `answered(true)` runs on the main thread when the user agrees,
// `answered(false)` when they decline or close the dialog. The question belongs to `window` (the
// window the user sees), so it stays in front of it; without one it stands on its own. Returns
// the question's window, open until it is answered.
QWidget* ask(QWidget* window, std::function<void(bool)> answered);

inline constexpr const char* dialogObjectName = "tavo.permissions.accessibility";

} // namespace tavo::AccessibilityQuestion
