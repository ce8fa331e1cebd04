#include "support/DiskSyncs.h"

#include "core/MainThread.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace tavo::test {
namespace {

std::mutex& syncsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<DiskSync>& syncs() {
    static std::vector<DiskSync> list;
    return list;
}
std::atomic<DiskStandIn>& standIn() {
    static std::atomic<DiskStandIn> disk{nullptr};
    return disk;
}

} // namespace

std::vector<DiskSync> diskSyncs() {
    std::lock_guard lock(syncsMutex());
    return syncs();
}

void forgetDiskSyncs() {
    std::lock_guard lock(syncsMutex());
    syncs().clear();
}

void setDiskStandIn(DiskStandIn disk) { standIn() = disk; }

} // namespace tavo::test

// Every fsync of the code linked into the program comes here first.
extern "C" int fsync(int descriptor) {
    using Real = int (*)(int);
    // RTLD_NEXT finds the definition after this one; calling fsync by name would recurse.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    char target[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    QString path;
    if (length > 0) {
        path = QString::fromLocal8Bit(target, length);
        std::lock_guard lock(tavo::test::syncsMutex());
        tavo::test::syncs().push_back({path, tavo::isMainThread()});
    }
    if (const tavo::test::DiskStandIn disk = tavo::test::standIn().load()) {
        if (const int error = disk(path)) {
            errno = error;
            return -1;
        }
    }
    return real(descriptor);
}
