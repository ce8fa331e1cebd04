#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tavo {

// How busy other programs keep the machine's processors, from the kernel's counters
// (/proc/stat for the machine, /proc/self/stat for this process). Safe from any thread.
class ProcessorLoad {
public:
    // Where the counters are read (tests give other files), and how far apart readings must be.
    struct Sources {
        std::string machine = "/proc/stat";
        std::string process = "/proc/self/stat";
        std::chrono::milliseconds minimumSpan{250};
    };

    ProcessorLoad(); // the kernel's counters
    explicit ProcessorLoad(Sources sources);

    // Cores' worth of work done by other processes (and by other machines sharing the
    // processors, for a virtual machine) since the previous call, e.g. 2.5 while a two-job
    // compile runs beside Tavo; 0 when the counters cannot be read. A call sooner than the
    // minimum span after the previous reading repeats its figure: a few clock ticks say nothing.
    double otherBusyCores();

private:
    struct Reading {
        std::uint64_t busy = 0;  // ticks of all processors, idle and waiting excluded
        std::uint64_t total = 0; // ticks of all processors
        std::uint64_t own = 0;   // ticks of this process
        int processors = 0;
        std::chrono::steady_clock::time_point time;
    };
    std::optional<Reading> read() const;

    Sources sources_;
    std::mutex mutex_;
    std::optional<Reading> last_;
    double figure_ = 0;
};

} // namespace tavo
