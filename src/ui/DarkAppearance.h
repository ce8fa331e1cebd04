#pragma once

#include <QPalette>

class QApplication;

namespace tavo::Appearance {

// The one look of the program: dark, from the interface palette.
QPalette darkPalette();

// Records the appearance ("dark") in the user defaults and gives the application the Fusion
// style with the dark palette. Called at every start, before any window exists.
void applyDark(QApplication& application);

} // namespace tavo::Appearance
