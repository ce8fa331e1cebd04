#pragma once

#include <QtGlobal>

#include <chrono>

namespace tavo::test {

// Waits until process `pid` handles `signal` itself rather than dying of it, which it does from
// early in its start: only then can a test end it as a session would and expect a clean end.
bool waitUntilCatching(qint64 pid, int signal, std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace tavo::test
