/*
 * Keeps the process's arguments in one function-local list and picks the command row for them by a
 * linear search in table order.
 */
#include "app/CommandLine.h"

#include <algorithm>

namespace tavo {
namespace {

QStringList& storedArguments() {
    static QStringList arguments;
    return arguments;
}

} // namespace

const QStringList& args() { return storedArguments(); }

void storeArguments(const QStringList& arguments) { storedArguments() = arguments; }

const CommandRow* matchCommand(const QStringList& arguments, std::span<const CommandRow> table) {
    if (arguments.size() < 2) return nullptr;
    const QString& option = arguments.at(1);
    for (const CommandRow& row : table) {
        // A row short of arguments is skipped, not refused, so a later row may still match.
        if (arguments.size() < row.minimumArguments) continue;
        if (std::find(row.options.begin(), row.options.end(), option) != row.options.end()) return &row;
    }
    return nullptr;
}

} // namespace tavo
