#pragma once

#include "platform/Pasteboard.h"

#include <QStringList>

#include <chrono>

namespace tavo {

// Reads what a selection (the clipboard) offers, on a connection of its own, so the GUI thread
// never waits for another application: a copied 4K image comes in a dozen formats and tens of
// megabytes. Blocking: call from a worker queue.
class PasteboardSnapshotReader {
public:
    struct Snapshot {
        PasteboardContents contents;
        QStringList notKept; // formats that could not be read within the budget, or at all
    };

    virtual ~PasteboardSnapshotReader() = default;

    // Everything worth keeping that the selection offers now, read within `budget`.
    virtual Snapshot read(std::chrono::milliseconds budget) = 0;
};

} // namespace tavo
