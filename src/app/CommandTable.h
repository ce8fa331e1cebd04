#pragma once

#include "app/CommandLine.h"

#include <span>

namespace tavo {

// The command-line modes, in the order they are tried. A row exists once its handler does.
std::span<const CommandRow> commandTable();

} // namespace tavo
