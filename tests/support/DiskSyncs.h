#pragma once

#include <QString>

#include <vector>

namespace tavo::test {

// A program that links this library syncs files (fsync) through it: each sync is noted with the
// file it names and whether the main thread asked for it, handed to the program's stand-in for
// the disk if it set one, and then made.
struct DiskSync {
    QString path;
    bool onMainThread;
};

// The syncs noted since the last forgetDiskSyncs(), in order.
std::vector<DiskSync> diskSyncs();
void forgetDiskSyncs();

// What the disk does with a sync before it is made, on the thread that asked (the path is empty
// when the descriptor names no file): 0 lets it be made, an errno fails it with that error.
using DiskStandIn = int (*)(const QString& path);
void setDiskStandIn(DiskStandIn standIn);

} // namespace tavo::test
