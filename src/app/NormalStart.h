#pragma once

class QApplication;

namespace tavo {

// The program started without a command-line mode: the dictation application in the tray,
// once per user. Hands the launch to an instance already running, if there is one. Returns the
// process's exit status when the application ends.
int runAsTrayApplication(QApplication& application);

} // namespace tavo
