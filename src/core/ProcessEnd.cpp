#include "core/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace tavo::ProcessEnd {

void finishAtProcessEnd(void (*finish)()) { std::at_quick_exit(finish); }

void endProcess(int status) {
    // quick_exit leaves the streams as they are: what was printed but not yet written goes now.
    std::fflush(nullptr);
    std::quick_exit(status);
}

} // namespace tavo::ProcessEnd
