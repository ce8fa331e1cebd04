#include "app/CommandTable.h"

namespace tavo {

std::span<const CommandRow> commandTable() {
    static const std::vector<CommandRow> rows = {
    };
    return rows;
}

} // namespace tavo
