#include "support/SignalCatching.h"

#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavo::test {

bool waitUntilCatching(qint64 pid, int signal, std::chrono::milliseconds timeout) {
    // "SigCgt:" in the process's status is the mask of signals it has handlers for.
    const auto catching = [pid, signal] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("SigCgt:")) continue;
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signal - 1) & 1u) != 0;
        }
        return false;
    };
    return waitUntil(catching, timeout);
}

} // namespace tavo::test
