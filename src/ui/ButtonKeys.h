#pragma once

class QAbstractButton;
class QKeyEvent;

namespace tavo::ButtonKeys {

// Return or the keypad's Enter on a focused, enabled button presses it, as on every Linux
// desktop (Qt's own buttons answer only Space outside dialogs). True when `event` was taken;
// a held key presses once.
bool pressOnEnter(QAbstractButton& button, QKeyEvent& event);

} // namespace tavo::ButtonKeys
