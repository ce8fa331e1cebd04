#include "ui/ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tavo::ButtonKeys {

bool pressOnEnter(QAbstractButton& button, QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    // With a modifier the key is a shortcut of the window's, not a press of this button.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!button.isEnabled()) return false;
    event.accept();
    if (!event.isAutoRepeat()) button.click();
    return true;
}

} // namespace tavo::ButtonKeys
