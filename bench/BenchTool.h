#pragma once
// What every benchmark does with its command line before anything else: "--help" prints
// what it measures and how to call it, and one that needs a display says so in a sentence
// instead of aborting inside Qt.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavo::bench {

// Prints the usage and returns true when the command line asks for it.
inline bool printedHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

inline bool hasDisplay(const char* program) {
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((display && *display) || (platform && *platform)) return true;
    std::fprintf(stderr,
                 "%s needs an X display (and the services the tests use). Run it like the tests:\n"
                 "  dbus-run-session -- scripts/with-test-services.sh build/bench/<folder>/%s\n",
                 program, program);
    return false;
}

} // namespace tavo::bench
