#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tavo::Accessibility {

// What a screen reader is told about the kit's own controls and Qt's drop-down lists: the
// segmented control's segments as elements of their own (page tabs or choices, with their title,
// selected state and an action that chooses them), and a drop-down list named by its label, its
// chosen item being its value. Call once, after the application object is made (its own
// interfaces come first otherwise).
void install();

// Names `control` after its visible `label`, as the label reads, and makes the label its buddy,
// so a reader finds the relation too. `description` is the page's
// explanation of the control, when it gives one.
void labelControl(QLabel* label, QWidget* control, const QString& description = {});

} // namespace tavo::Accessibility
