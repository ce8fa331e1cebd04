#pragma once

#include <QStringList>

#include <functional>
#include <span>
#include <vector>

namespace tavo {

// The process's command-line arguments, stored once at start: element 0 is the program,
// element 1 the option. Command-line handlers read their parameters from here.
const QStringList& args();
void storeArguments(const QStringList& arguments);

enum class CommandKind {
    preview,    // a window with sample data; runs until the user quits
    selfTest,   // checks, then exits 0 or 1
    tool,       // prints a measurement, then exits
    task,       // starts an asynchronous operation that ends the process
    inlineTool, // done by the entry point itself
};

struct CommandRow {
    std::vector<QString> options; // any of these, compared exactly
    int minimumArguments;         // program path and option included
    CommandKind kind;
    // Returns the process's exit status.
    std::function<int(const QStringList& arguments)> handler;
    // True when the handler needs no display (tools and self-tests can run headless).
    bool headless = false;
    // True when the mode must run on scratch settings and data, never the user's (previews and
    // self-tests); tools work on the user's own.
    bool isolated = false;
};

// The first row whose option equals element 1 and whose minimum the list reaches;
// nothing means a normal start.
const CommandRow* matchCommand(const QStringList& arguments, std::span<const CommandRow> table);

} // namespace tavo
