#pragma once

#include <QString>

#include <cstdio>
#include <exception>

namespace tavo {

// Where a command-line tool writes: results to `out`, progress lines and failures to `err`.
struct ToolOutput {
    std::FILE* out = stdout;
    std::FILE* err = stderr;

    // Writes `text` and flushes, so lines keep their order across the two streams.
    static void write(std::FILE* stream, const QString& text);
    void line(const QString& text) const { write(out, text + QLatin1Char('\n')); }
    void errorLine(const std::exception_ptr& error) const { write(err, formatErrorLine(error)); }

    // "Error: " and the error's default textual form, with a newline: a TavoError reads
    // TavoError(message: "…") with its message escaped; any other error its own description.
    static QString formatErrorLine(const std::exception_ptr& error);
};

} // namespace tavo
