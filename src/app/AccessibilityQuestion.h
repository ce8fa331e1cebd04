#pragma once

#include <functional>

class QWidget;

namespace tavo::AccessibilityQuestion {

// Asks the user, once, whether Tavo may switch the desktop's accessibility service on, and says
// why it needs it. Does not wait: `answered(true)` runs on the main thread when the user agrees,
// `answered(false)` when they decline or close the dialog.
void ask(std::function<void(bool)> answered);

inline constexpr const char* dialogObjectName = "tavo.permissions.accessibility";

} // namespace tavo::AccessibilityQuestion
