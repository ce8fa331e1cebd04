#pragma once

#include <QRect>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct _XDisplay;

// A system tray as small as the protocol allows: it owns the selection _NET_SYSTEM_TRAY_S0,
// announces itself, and embeds every icon that asks to dock. Runs on a thread of its own with
// its own X connection.
class TrayStandIn {
public:
    TrayStandIn();
    ~TrayStandIn();

    bool isRunning() const { return display_ != nullptr; }
    // The icon windows that docked, in order.
    std::vector<unsigned long> dockedIcons() const;
    // Where an icon sits on the screen now.
    QRect iconGeometry(unsigned long icon) const;

private:
    void run();
    void dock(unsigned long icon);

    _XDisplay* display_ = nullptr;
    unsigned long tray_ = 0;
    unsigned long opcode_ = 0;
    unsigned long xembed_ = 0;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<unsigned long> docked_;
    std::thread thread_;
};
