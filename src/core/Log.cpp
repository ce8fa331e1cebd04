/*
 * Builds one UTF-8 line, "[category] message", and sends it to syslog and to standard error.
 */
#include "core/Log.h"

#include <syslog.h>

#include <cstdio>

namespace tavo::Log {
namespace {

void write(int level, const QString& category, const QString& message) {
    const QByteArray line = (QLatin1Char('[') + category + QStringLiteral("] ") + message).toUtf8();
    static const bool opened = [] {
        openlog("tavo", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    // The line is passed as an argument, so a percent sign in a message is not read as a format.
    syslog(level, "%s", line.constData());
    std::fprintf(stderr, "tavo: %s\n", line.constData());
}

} // namespace

void error(const QString& category, const QString& message) { write(LOG_ERR, category, message); }
void info(const QString& category, const QString& message) { write(LOG_INFO, category, message); }

} // namespace tavo::Log
