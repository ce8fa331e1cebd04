#pragma once

namespace tavo {

// SIGTERM, SIGINT and SIGHUP end the event loop normally, so termination restores
// everything a quit would.
void quitOnTerminationSignals();

} // namespace tavo
