#pragma once

#include "XClientThread.h"

#include <QByteArray>

#include <atomic>

// A clipboard manager as small as the protocol allows: it owns CLIPBOARD_MANAGER, and when an
// application that is quitting asks it to keep the clipboard (SAVE_TARGETS) it copies the text
// and serves it from then on. Like some real managers, it keeps whatever it is given.
class ClipboardManagerStandIn {
public:
    ClipboardManagerStandIn();
    ~ClipboardManagerStandIn();
    ClipboardManagerStandIn(const ClipboardManagerStandIn&) = delete;
    ClipboardManagerStandIn& operator=(const ClipboardManagerStandIn&) = delete;

    bool isRunning() const { return display() != nullptr; }
    // How many times an application handed the clipboard over.
    int handOvers() const { return handOvers_; }

private:
    _XDisplay* display() const { return client_.display(); }
    void handle(const _XEvent& event);
    // Answers a request for the clipboard this manager now keeps.
    void serve(const _XEvent& event);

    unsigned long window_ = 0;
    unsigned long clipboard_ = 0, manager_ = 0, saveTargets_ = 0, targets_ = 0, utf8_ = 0, kept_ = 0;
    // The hand-over under way: who asked, and where the answer goes.
    unsigned long requestor_ = 0, requestProperty_ = 0, requestTime_ = 0;
    QByteArray text_;
    std::atomic<int> handOvers_ = 0;
    XClientThread client_;
};
