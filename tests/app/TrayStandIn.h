#pragma once

#include "XClientThread.h"

#include <QRect>

#include <mutex>
#include <vector>

// A system tray as small as the protocol allows: it owns the selection _NET_SYSTEM_TRAY_S0,
// announces itself, and embeds every icon that asks to dock.
class TrayStandIn {
public:
    TrayStandIn();
    ~TrayStandIn();

    bool isRunning() const { return display() != nullptr; }
    // The icon windows that docked, in order.
    std::vector<unsigned long> dockedIcons() const;
    // Where an icon sits on the screen now.
    QRect iconGeometry(unsigned long icon) const;

private:
    _XDisplay* display() const { return client_.display(); }
    void dock(unsigned long icon);

    unsigned long tray_ = 0;
    unsigned long opcode_ = 0;
    unsigned long xembed_ = 0;
    mutable std::mutex mutex_;
    std::vector<unsigned long> docked_;
    XClientThread client_;
};
