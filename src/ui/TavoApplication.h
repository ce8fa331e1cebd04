#pragma once

#include <QApplication>
#include <QEvent>

class QFocusEvent;

namespace tavo {

class TavoApplication;

// The input event being dispatched right now, so a change can tell whether the user's left
// mouse button caused it (only those changes animate). Timers, queued calls and programmatic
// changes see no current event.
namespace CurrentEvent {

struct Info {
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    int key = 0; // Qt::Key of a key event
};

Info current();
// A left-button press, release or drag is being handled.
bool isLeftMouse();
// A key press is being handled.
bool isKeyPress();
// A key press that moves the keyboard focus (Tab, Backtab or an arrow key) is being handled.
bool isKeyboardNavigation();
// Whether `event` brings the focus by keyboard navigation, so the control shows its focus ring.
// Qt also gives the Tab reason when it moves the focus on because the focused control was
// disabled or hidden (often by its own click); that focus did not come from the keyboard.
bool isKeyboardFocus(const QFocusEvent& event);

// Makes `event` the current event for the lifetime of the scope (nested scopes restore the
// outer one). The application uses it around every dispatch; checks may use it to act as if an
// event were being handled.
class Scope {
public:
    explicit Scope(const QEvent* event);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    TavoApplication* app_ = nullptr;
    Info previous_;
    bool pushed_ = false;
};

} // namespace CurrentEvent

// The application object: records the current input event around each dispatch. Without it
// (a plain QApplication) there is never a current event, so nothing animates.
class TavoApplication : public QApplication {
    Q_OBJECT
public:
    TavoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    friend class CurrentEvent::Scope;
    friend CurrentEvent::Info CurrentEvent::current();
    CurrentEvent::Info currentEvent_;
    int dispatchDepth_ = 0;
};

} // namespace tavo
