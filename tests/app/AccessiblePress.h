#pragma once

#include <QString>

// Presses a button of another process the way a screen reader does, through the accessibility
// bus: the first push button named `name` in the windows of process `pid`. False when there is
// none (yet) or it would not be pressed.
bool pressAccessibleButton(qint64 pid, const QString& name);
