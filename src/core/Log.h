#pragma once

#include <QString>

namespace tavo::Log {

// Writes to the system journal under the identifier "tavo" with the category in the
// message, and to standard error.
void error(const QString& category, const QString& message);
void info(const QString& category, const QString& message);

} // namespace tavo::Log
