#include "app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace tavo;

namespace {

// Signals that arrive faster than the event loop reads them fill the wake-up socket; the
// handler must then neither block (the process would hang in it) nor change the errno of the
// code it interrupted.
TEST(TerminationSignalsTest, AFloodOfSignalsNeitherBlocksNorChangesErrno) {
    catchTerminationSignals();
    for (int i = 0; i < 100000; ++i) {
        errno = ERANGE;
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(errno, ERANGE) << "after signal " << i;
    }
}

} // namespace
