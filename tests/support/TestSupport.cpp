/*
 * Gives tests their own user folders, runs and watches other processes, captures output, and
 * brings about conditions such as a full disk or denied file access. The first call that needs the
 * scratch root creates it and points the environment into it; child processes started later
 * inherit those variables. The classes that change the process or the system undo it in their
 * destructors, so an object must live as long as its effect is wanted. Mounting and capabilities
 * go straight to the Linux kernel and may be refused.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavo::test {

// tmpfile returns null on failure; the other methods check for that.
CapturedStream::CapturedStream() : file_(std::tmpfile()) {}

CapturedStream::~CapturedStream() {
    if (file_) std::fclose(file_);
}

QString CapturedStream::text() const {
    if (!file_) return {};
    // Rewinding also switches the stream from writing to reading, as C requires. Reading to the
    // end leaves the position there, so later output is appended.
    std::rewind(file_);
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
        bytes.append(buffer, static_cast<qsizetype>(n));
    return QString::fromUtf8(bytes);
}

StandardErrorCapture::StandardErrorCapture()
    : path_(makeScratchDir(QStringLiteral("stderr")) + QStringLiteral("/err.txt")) {
    // Text buffered before the capture must still reach the old target.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (std::FILE* file = std::fopen(QFile::encodeName(path_).constData(), "w")) {
        ::dup2(::fileno(file), STDERR_FILENO);
        // Descriptor 2 now refers to the open file by itself, so closing this handle does not end
        // the capture.
        std::fclose(file);
    }
}

StandardErrorCapture::~StandardErrorCapture() { restore(); }

// Reading ends the capture: what is written to stderr afterwards goes to the old target again.
QString StandardErrorCapture::text() {
    restore();
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void StandardErrorCapture::restore() {
    // The value -1 marks the stream as restored, so the destructor does nothing after text().
    if (saved_ < 0) return;
    // Flushed while descriptor 2 still leads to the file, or the last buffered text would miss it.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

// Maps each readable file's relative path to its SHA-256 hash, so two snapshots compare equal when
// names and contents do. Empty folders leave no trace, and a file that cannot be opened is left
// out.
std::map<QString, QByteArray> folderSnapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(path)] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}
namespace {

// Null until isolateUserFolders fills it. Its destruction at exit removes the folder with its
// contents.
std::unique_ptr<QTemporaryDir>& root() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

} // namespace

void isolateUserFolders() {
    // A second root would leave paths already handed out pointing outside the current one.
    if (root()) return;
    // The system's temporary folder is read here, before TMPDIR is changed below to a folder
    // inside this root.
    root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavo-test-XXXXXX"));
    const QString base = root()->path();
    for (const char* name : {"config", "data", "cache", "runtime", "tmp"})
        QDir(base).mkpath(QString::fromLatin1(name));
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")).constData(), 1);
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/cache")).constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/runtime")).constData(), 1);
    // Files with fixed names in the temporary folder (the Voice Studio's recording preview) would
    // otherwise be written and read by tests running at the same time.
    ::setenv("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp")).constData(), 1);
}

QString scratchRoot() {
    isolateUserFolders();
    return root()->path();
}

// One counter serves all prefixes, so a run may give "stderr-1" and then "small-disk-2".
QString makeScratchDir(const QString& prefix) {
    static int counter = 0;
    const QString path = scratchRoot() + QStringLiteral("/%1-%2").arg(prefix).arg(++counter);
    QDir().mkpath(path);
    return path;
}

QString tavoBinary() { return QString::fromLocal8Bit(std::getenv("TAVO_BINARY")); }

QString sourcePath(const QString& relative) {
    return QString::fromLocal8Bit(std::getenv("TAVO_TEST_SOURCE_DIR")) + QLatin1Char('/') + relative;
}

namespace {

ProcessResult run(const QString& program, const QStringList& arguments, const QStringList& environment,
                  std::chrono::milliseconds timeout, bool turnEventLoop) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        // Split at the first equals sign: "A=b=c" sets A to "b=c". Entries without a name or
        // without a sign are skipped.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0) env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    // A child that reads its input to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    // Turning the event loop lets objects in this process answer the child while it runs;
    // waitForFinished blocks this thread's loop.
    const bool finished = turnEventLoop ? waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout)
                                        : process.waitForFinished(static_cast<int>(timeout.count()));
    if (!finished) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    // A killed process counts as a crash exit too, so check timedOut first to tell a timeout from
    // a crash.
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments, const QStringList& environment,
                         std::chrono::milliseconds timeout) {
    return run(program, arguments, environment, timeout, false);
}

ProcessResult runProcessServingEvents(const QString& program, const QStringList& arguments,
                                      const QStringList& environment, std::chrono::milliseconds timeout) {
    return run(program, arguments, environment, timeout, true);
}

QByteArray threadStacks(qint64 pid) {
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) return "(gdb is not installed)\n";
    const ProcessResult gdb =
        runProcess(QStringLiteral("gdb"),
                   {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-p"), QString::number(pid),
                    QStringLiteral("-ex"), QStringLiteral("thread apply all bt")},
                   {}, std::chrono::seconds(90));
    // The error output is kept as well, because it tells why gdb could not attach.
    return gdb.out + gdb.err;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // One last check, since the condition may have come true during the final turn of the
        // loop.
        if (timer.elapsed() > timeout.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool hasXServer() {
    // Only the variable is examined, with empty counting as unset; no connection is tried.
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

bool hasPulseServer() {
    const char* server = std::getenv("PULSE_SERVER");
    return server && *server;
}

} // namespace tavo::test

namespace tavo::test {

// A refused mount does not throw: whyNot_ gets the reason and path_ stays an ordinary folder.
SmallDisk::SmallDisk(int kibibytes, const QString& at)
    : path_(at.isEmpty() ? makeScratchDir(QStringLiteral("small-disk")) : at) {
    // 64 gives "size=64k,mode=0755".
    const QByteArray options =
        QByteArrayLiteral("size=") + QByteArray::number(kibibytes) + QByteArrayLiteral("k,mode=0755");
    if (::mount("tavo-test", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        whyNot_ = QStringLiteral("this machine does not let the test mount a small disk (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk() {
    // Detaching works even while files on the disk are still open.
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

// Writes until the file system refuses more, so call it only when the mount succeeded; otherwise
// it would fill the disk that holds the folder.
void SmallDisk::fill() {
    const int fd =
        ::open(QFile::encodeName(path_ + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const QByteArray chunk(4096, 'x');
    // Page by page, then byte by byte for what is left of the last page.
    while (::write(fd, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
    }
    while (::write(fd, chunk.constData(), 1) > 0) {
    }
    ::close(fd);
}

// The remount keeps the files already there. The kernel refuses it while a file on the disk is
// open for writing.
bool SmallDisk::makeReadOnly() {
    return mounted_ &&
           ::mount("tavo-test", QFile::encodeName(path_).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace tavo::test

namespace tavo::test {

namespace {

// These two rights let a process, typically root's, pass over file permission bits. Both numbers
// are below 32, so they sit in the first data block.
constexpr unsigned kFileModeRights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool threadCapabilities(__user_cap_data_struct (&data)[2]) {
    // Version 3 splits the capabilities over two 32-bit blocks, hence the array of two; process id
    // 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setThreadCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Only the calling thread loses the rights, so create and destroy the object on the thread that
// does the file access.
WithoutFileModeOverride::WithoutFileModeOverride() {
    __user_cap_data_struct data[2]{};
    if (!threadCapabilities(data) || (data[0].effective & kFileModeRights) == 0) return;
    // The permitted set is left alone, which is what allows the destructor to raise the rights
    // again.
    data[0].effective &= ~kFileModeRights;
    dropped_ = setThreadCapabilities(data);
    active_ = dropped_;
}

WithoutFileModeOverride::~WithoutFileModeOverride() {
    if (!dropped_) return;
    // The sets are read afresh, so other changes made in the meantime survive.
    __user_cap_data_struct data[2]{};
    if (!threadCapabilities(data)) return;
    data[0].effective |= data[0].permitted & kFileModeRights;
    setThreadCapabilities(data);
}

} // namespace tavo::test
