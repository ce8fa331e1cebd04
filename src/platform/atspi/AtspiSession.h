#pragma once

#include "platform/FocusedTextAccess.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _AtspiAccessible;
struct _GMainContext;
struct DBusConnection;
struct DBusMessage;

namespace tavo {

// The process's one link to the accessibility bus. libatspi keeps process-wide state and is
// not thread-safe, so every call into it happens while holding this session's lock; and it
// dispatches the bus's messages on a main context of its own, never on the GUI thread's.
class AtspiSession {
public:
    static std::shared_ptr<AtspiSession> shared();

    // Keeps the GUI thread's event loop away from GLib's default main context, where libatspi
    // puts the direct connections GTK applications open to it. Dispatched there without the
    // session's lock, a reply can re-enter a connection another thread is dispatching and hang
    // both threads. Call before the QApplication exists; it touches only the event loop Qt
    // builds for that application, not the programs Tavo starts.
    class GuiLoopGuard {
    public:
        GuiLoopGuard();
        ~GuiLoopGuard();
        GuiLoopGuard(const GuiLoopGuard&) = delete;
        GuiLoopGuard& operator=(const GuiLoopGuard&) = delete;
        // Once the application exists: child processes get the environment as it was.
        void applicationCreated();

    private:
        bool wasSet_;
        bool restored_ = false;
    };
    AtspiSession() = default; // use shared(): libatspi allows one per process
    ~AtspiSession();
    AtspiSession(const AtspiSession&) = delete;
    AtspiSession& operator=(const AtspiSession&) = delete;

    // Taken around every libatspi call: pending releases and bus messages are handled first.
    std::unique_lock<std::mutex> lock();
    // With the lock held: the accessibility bus answers and libatspi is set up on it.
    bool connect();
    // With the lock held and connected: the desktop, whose children are the applications the
    // registry lists (a new reference); null when the registry does not answer.
    _AtspiAccessible* desktop();

    // The desktop's "accessibility enabled" switch (org.a11y.Status.IsEnabled) as last known.
    // Asked once, then followed through the bus launcher's change signal; a question that goes
    // unanswered (a busy desktop) keeps the last answer, and before any answer the switch is
    // unknown. Off only when the launcher says so or there is no accessibility bus. Any thread;
    // does not need the lock, so a long search does not hold it up. Without `askIfUnheard`, only
    // what was heard already.
    AccessibilitySwitch enabledState(bool askIfUnheard = true);
    bool writeEnabled(bool enabled);

    // Drops a reference to a libatspi object at the next locked call; callable from any thread
    // without waiting for a call in progress.
    void releaseLater(void* object);

    // How long one request to an application may take.
    static constexpr int requestTimeoutMs = 800;

private:
    DBusConnection* sessionBus();
    void drain();
    bool registryAnswers();
    bool accessibilityBusAnswers();
    std::string accessibilityBusAddress();
    void ask(DBusConnection* bus);
    void takeMessages(DBusConnection* bus);
    void takeAnswer(DBusMessage* message, std::optional<bool> enabled);

    std::mutex mutex_;
    _GMainContext* context_ = nullptr;
    bool initialised_ = false;
    bool desktopMade_ = false; // libatspi has its desktop, made once per process
    // The session bus connection and what it has heard of the switch: under busMutex_.
    std::mutex busMutex_;
    DBusConnection* bus_ = nullptr;
    std::optional<bool> enabled_;
    bool confirmed_ = false;  // answered on this connection, and followed since
    bool busMissing_ = false; // the last question found no accessibility bus
    std::optional<unsigned> unansweredQuestion_;
    // The newest answer's sender and serial: a change signal sent before it is older news.
    std::string answerSender_;
    unsigned answerSerial_ = 0;
    std::mutex releaseMutex_;
    std::vector<void*> releases_;
};

} // namespace tavo
