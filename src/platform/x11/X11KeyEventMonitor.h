#pragma once

#include "platform/KeyEventMonitor.h"
#include "platform/x11/SyntheticKeyLedger.h"
#include "platform/x11/X11EventThread.h"

#include <QObject>

#include <array>
#include <bitset>
#include <memory>
#include <set>

namespace tavo {

// Every key of the desktop from XInput2 raw key events on the root window: they arrive
// whatever window has the focus and whatever grabs are active, and they are copies, so the
// keys still reach their windows. Raw events carry no modifier state: it is kept here from
// the modifier keys' own presses and releases. Keystrokes found in the ledger (ours, from
// XTEST) are dropped.
class X11KeyEventMonitor : public KeyEventMonitor {
public:
    explicit X11KeyEventMonitor(std::shared_ptr<SyntheticKeyLedger> ledger);
    ~X11KeyEventMonitor() override;

    bool start(std::function<void(const KeyEvent&)> handler) override;

private:
    void handleEvent(_XDisplay* display, _XEvent& event);
    void handleKey(_XDisplay* display, unsigned keycode, bool press, int sourceDevice);
    std::uint64_t modifierFlags() const;

    std::shared_ptr<SyntheticKeyLedger> ledger_;
    QObject receiver_; // main-thread context for the hand-back
    std::function<void(const KeyEvent&)> handler_;
    // Event-thread state.
    int inputOpcode_ = -1;
    std::set<int> syntheticDevices_;             // the XTEST keyboards
    std::bitset<256> held_;                      // keys held down, by X keycode
    std::array<std::uint16_t, 256> heldCodes_{}; // their stored codes, as at the press
    std::unique_ptr<X11EventThread> thread_;
};

} // namespace tavo
