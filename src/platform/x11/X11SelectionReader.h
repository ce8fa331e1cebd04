#pragma once

#include "platform/PasteboardSnapshotReader.h"
#include "platform/x11/X11Display.h"

#include <memory>
#include <mutex>
#include <optional>

namespace tavo {

// Reads the CLIPBOARD (or PRIMARY) selection the way a pasting application does, on a private
// connection and an unmapped window of its own, including the incremental (INCR) transfers
// large images use. Each format has what is left of the budget; what does not arrive in time
// is not kept.
class X11SelectionReader final : public PasteboardSnapshotReader {
public:
    enum class Selection { clipboard, primary };
    explicit X11SelectionReader(Selection selection = Selection::clipboard);
    ~X11SelectionReader() override;

    Snapshot read(std::chrono::milliseconds budget) override;

private:
    using Deadline = std::chrono::steady_clock::time_point;
    bool connect();
    std::optional<QByteArray> convert(unsigned long target, Deadline deadline, unsigned long* type = nullptr);
    bool waitForEvent(int type, Deadline deadline, void* event);

    const char* selectionName_;
    std::mutex mutex_;
    std::unique_ptr<X11Display> display_;
    bool triedToOpen_ = false;
    unsigned long window_ = 0;
    unsigned long selection_ = 0;
    unsigned long property_ = 0;
    unsigned long incr_ = 0;
    unsigned long targets_ = 0;
    unsigned long atomType_ = 0;
};

} // namespace tavo
