/*
 * Keeps a record of the input event being dispatched, so that code running inside the dispatch can
 * ask what the user is doing. notify() wraps each dispatch in a Scope, which saves the record, may
 * replace or clear it, and puts it back when the dispatch ends. The query functions work on a copy
 * taken through current(). The record and the depth counter live in the application object and are
 * touched from its own thread only.
 */
#include "ui/TavoApplication.h"

#include "ui/TavoAccessibility.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

namespace tavo {
namespace CurrentEvent {
namespace {

// Only the application's own thread handles the user's input. Other threads dispatch events too
// (the objects a queue's task makes, a document laid out for an export): those neither see nor
// change what the application's thread is handling.
TavoApplication* application() {
    auto* app = qobject_cast<TavoApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread() ? app : nullptr;
}

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut: return true;
    default: return false;
    }
}

// Timers and queued calls never act for the event that happens to be on the stack.
bool startsAfresh(QEvent::Type type) { return type == QEvent::Timer || type == QEvent::MetaCall; }

} // namespace

Info current() {
    TavoApplication* app = application();
    return app ? app->currentEvent_ : Info{};
}

bool isLeftMouse() {
    const Info info = current();
    switch (info.type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return info.button == Qt::LeftButton;
    // A move event has no button of its own (button() is NoButton), so a drag shows in the held
    // buttons.
    case QEvent::MouseMove: return info.buttons.testFlag(Qt::LeftButton);
    default: return false;
    }
}

bool isKeyPress() { return current().type == QEvent::KeyPress; }

bool isKeyboardNavigation() {
    const Info info = current();
    if (info.type != QEvent::KeyPress) return false;
    switch (info.key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

bool isKeyboardFocus(const QFocusEvent& event) {
    const Qt::FocusReason reason = event.reason();
    return (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && isKeyboardNavigation();
}

Scope::Scope(const QEvent* event) : app_(application()) {
    if (!app_) return;
    previous_ = app_->currentEvent_;
    const QEvent::Type type = event ? event->type() : QEvent::None;
    if (event && isInput(type)) {
        Info info;
        info.type = type;
        // Wheel, touch and Shortcut events match neither class; for them only the type is
        // recorded.
        if (auto* mouse = dynamic_cast<const QMouseEvent*>(event)) {
            info.button = mouse->button();
            info.buttons = mouse->buttons();
        } else if (auto* key = dynamic_cast<const QKeyEvent*>(event)) {
            info.key = key->key();
        }
        app_->currentEvent_ = info;
        pushed_ = true;
    } else if (!event || startsAfresh(type) || app_->dispatchDepth_ == 0) {
        // Clears the record for a null event, a timer, a queued call or any other non-input event
        // at the outermost level. A nested event such as FocusIn leaves it alone, which is how
        // isKeyboardFocus() still finds the Tab press that moved the focus.
        app_->currentEvent_ = Info{};
        pushed_ = true;
    }
    ++app_->dispatchDepth_;
}

// Scopes must end in the reverse order of their creation, as locals do; otherwise an older record
// would overwrite a newer one.
Scope::~Scope() {
    if (!app_) return;
    --app_->dispatchDepth_;
    if (pushed_) app_->currentEvent_ = previous_;
}

} // namespace CurrentEvent

TavoApplication::TavoApplication(int& argc, char** argv) : QApplication(argc, argv) { Accessibility::install(); }

bool TavoApplication::notify(QObject* receiver, QEvent* event) {
    const CurrentEvent::Scope scope(event);
    return QApplication::notify(receiver, event);
}

} // namespace tavo
