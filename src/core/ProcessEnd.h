#pragma once

namespace tavo {

// How the application ends. A task let go of at the end (an engine pass, which cannot be broken
// off) may still run when the process ends, and it must not find what it uses torn down: the
// engine's own static objects would be destroyed under it by an ordinary exit. So the application
// ends with endProcess(), which runs no destructor of a static object. What such an object must
// still finish (a store's last writes, the settings' sync) it hands to finishAtProcessEnd() when
// it is made.
namespace ProcessEnd {

// `finish` runs on the thread that calls endProcess(), after the application object is gone.
void finishAtProcessEnd(void (*finish)());
// Runs what was handed to finishAtProcessEnd (the most recent first), flushes the standard
// streams and ends the process with `status`.
[[noreturn]] void endProcess(int status);

} // namespace ProcessEnd
} // namespace tavo
