#pragma once

#include <QString>

#include <cstdio>
#include <exception>

namespace tavo {

// An error's default textual form: a TavoError reads TavoError(message: "…") with its message
// escaped as a string literal; any other error its own description.
QString errorDescription(const std::exception_ptr& error);

// The line a failing command-line mode ends with: "Error: ", the description and a newline.
QString errorLine(const std::exception_ptr& error);

// Writes `text` as UTF-8 and flushes, so lines keep their order across the two streams.
void writeText(std::FILE* stream, const QString& text);

} // namespace tavo
