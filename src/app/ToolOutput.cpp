/*
 * Forwards both static helpers to free functions; tavo:: is needed because the member errorLine
 * hides the free one.
 */
#include "app/ToolOutput.h"

#include "core/ErrorLine.h"

namespace tavo {

void ToolOutput::write(std::FILE* stream, const QString& text) { writeText(stream, text); }

QString ToolOutput::formatErrorLine(const std::exception_ptr& error) { return tavo::errorLine(error); }

} // namespace tavo
