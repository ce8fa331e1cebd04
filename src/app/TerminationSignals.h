#pragma once

namespace tavo {

// SIGTERM, SIGINT and SIGHUP end the event loop normally, so termination restores
// everything a quit would; no window can refuse it, and a meeting being recorded is kept
// for the next start. Catching starts first thing in the process; a signal that arrives
// before the event loop can take it is kept until quitOnTerminationSignals().
void catchTerminationSignals();
void quitOnTerminationSignals();

} // namespace tavo
