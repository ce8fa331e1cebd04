/*
 * Estimates the load of other processes from the difference between two readings of the kernel's
 * tick counters. The constructor takes the first reading as the baseline; otherBusyCores()
 * measures against it, moves it forward and keeps the figure, which is repeated when a call comes
 * too soon or cannot be measured. The mutex guards both baseline and figure.
 */
#include "core/ProcessorLoad.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace tavo {

ProcessorLoad::ProcessorLoad() : ProcessorLoad(Sources{}) {}

// read() uses sources_, so sources_ must stay declared before last_: members are initialised in
// declaration order.
ProcessorLoad::ProcessorLoad(Sources sources) : sources_(std::move(sources)), last_(read()) {}

std::optional<ProcessorLoad::Reading> ProcessorLoad::read() const {
    Reading reading;
    reading.time = std::chrono::steady_clock::now();
    std::ifstream stat(sources_.machine);
    std::string line;
    while (std::getline(stat, line)) {
        // The "cpu" lines come first in the file, so the first other line ends the search.
        if (line.rfind("cpu", 0) != 0) break;
        if (line.size() > 3 && line[3] != ' ') {
            ++reading.processors; // "cpuN": one processor
            continue;
        }
        // "cpu  user nice system idle iowait irq softirq steal ...": steal is time other
        // machines took from this one, so it counts as busy.
        std::istringstream fields(line.substr(3));
        std::uint64_t value = 0, idle = 0;
        // Stops after steal: the guest times that follow are already counted in user and nice. For
        // "cpu 100 0 50 800 50 0 0 0", total is 1000, idle 850 and busy 150.
        for (int i = 0; i < 8 && fields >> value; ++i) {
            reading.total += value;
            if (i == 3 || i == 4) idle += value;
        }
        reading.busy = reading.total - idle;
    }
    // utime and stime are the 12th and 13th fields after the command name, which may hold spaces.
    std::ifstream self(sources_.process);
    std::getline(self, line);
    // The last bracket is sought because the command name may itself contain one.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || reading.processors == 0 || reading.total == 0) return std::nullopt;
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    std::uint64_t user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) user = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 13) system = std::strtoull(field.c_str(), nullptr, 10);
    }
    reading.own = user + system;
    return reading;
}

double ProcessorLoad::otherBusyCores() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - last_->time < sources_.minimumSpan) return figure_;
    const std::optional<Reading> current = read();
    // Requiring growth keeps the division below from dividing by zero.
    if (current && last_ && current->total > last_->total) {
        const double total = double(current->total - last_->total);
        // The counters are unsigned; std::min turns one that went backwards into a difference of 0
        // instead of a huge number.
        const double busy = double(current->busy - std::min(current->busy, last_->busy));
        const double own = double(current->own - std::min(current->own, last_->own));
        // With 4 processors, 400 ticks in total, 300 busy and 50 of them its own, this gives 250 /
        // 400 * 4 = 2.5 cores.
        figure_ = std::max(0.0, (busy - own) / total * current->processors);
    }
    // After a failed reading the old baseline stays, and the next figure covers the longer span.
    if (current) last_ = current;
    return figure_;
}

} // namespace tavo
