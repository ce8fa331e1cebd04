#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tavo::test {

// An X server of the test's own (Xvfb) with a screen of the given size, for programs whose
// verdicts depend on the screen: the desktop's display is never used, and its size never
// decides a result. The server ends with this object, or with the test process however it ends.
class PrivateXServer {
public:
    explicit PrivateXServer(const QString& screen = QStringLiteral("1920x1080x24"));
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when the server could not be started.
    const QString& display() const { return display_; }
    bool isRunning() const { return !display_.isEmpty(); }
    // The environment entries that send a child's windows to this server.
    QStringList environment() const;

private:
    pid_t pid_ = -1;
    int notification_ = -1; // the server's -displayfd pipe, read end
    QString display_;
};

} // namespace tavo::test
