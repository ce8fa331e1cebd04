#pragma once

#include <functional>

namespace tavo {

// Runs `work` on a background thread while the main thread turns its event loop (which
// downloads and main-thread hand-offs need), and returns `work`'s result once it is done.
int runWhileMainLoopTurns(const std::function<int()>& work);

} // namespace tavo
