#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>

namespace tavo::test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR at a fresh
// scratch folder (removed at exit). Called before the application object exists.
void isolateUserFolders();
QString scratchRoot();
// A new empty folder under the scratch root.
QString makeScratchDir(const QString& prefix = QStringLiteral("dir"));
// A stream for code that writes to a FILE* (standard output or error), read back afterwards.
class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* stream() const { return file_; }
    QString text() const;

private:
    std::FILE* file_;
};

// Everything this process writes to its standard error (file descriptor 2, also what libraries
// print with fprintf) while it lives; text() ends the capture and returns it.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    QString text();

private:
    void restore();
    QString path_;
    int saved_ = -1;
};

// Every file under `folder` (hidden ones too, at any depth) with a digest of its bytes: two
// snapshots are equal exactly when nothing in the folder was added, removed or changed.
std::map<QString, QByteArray> folderSnapshot(const QString& folder);

// The path of the built tavo executable.
QString tavoBinary();
// A path under the source tree (fixtures).
QString sourcePath(const QString& relative);

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
};
// Runs a program to its end (killed after `timeout`), with extra environment entries "K=V".
ProcessResult runProcess(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(120));
// The same, with this process's event loop turning meanwhile, for servers the program talks to.
ProcessResult runProcessServingEvents(const QString& program, const QStringList& arguments,
                                      const QStringList& environment = {},
                                      std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Every thread's stack of a running process, read with gdb, for a test that finds a process hung.
QByteArray threadStacks(qint64 pid);

// Runs the event loop until `done` is true or the timeout passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// True when the named service is there; a test that needs it skips visibly otherwise.
bool hasXServer();
bool hasPulseServer();

} // namespace tavo::test

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavo::test {

// A real small disk: a tmpfs of `kibibytes` mounted on a fresh scratch folder, or over the folder
// `at` (hiding what it holds until the disk goes), unmounted when it goes. Needs the right to mount,
// which root has here and in CI. fill() takes every free byte; makeReadOnly() mounts it again
// read-only. Tests skip visibly when mounted() is false.
class SmallDisk {
public:
    explicit SmallDisk(int kibibytes = 256, const QString& at = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& path() const { return path_; }
    QString whyNot() const { return whyNot_; }
    void fill();
    bool makeReadOnly();

private:
    QString path_;
    QString whyNot_;
    bool mounted_ = false;
};

// While alive, this thread obeys file modes as an ordinary user does even when the tests run as
// root (as CI does): the rights to read and write past a file's mode are dropped from the
// thread's effective capabilities and given back afterwards. Without root, nothing changes.
class WithoutFileModeOverride {
public:
    WithoutFileModeOverride();
    ~WithoutFileModeOverride();
    WithoutFileModeOverride(const WithoutFileModeOverride&) = delete;
    WithoutFileModeOverride& operator=(const WithoutFileModeOverride&) = delete;

    // False when the rights were held and could not be dropped.
    bool active() const { return active_; }

private:
    bool dropped_ = false;
    bool active_ = true;
};

} // namespace tavo::test
