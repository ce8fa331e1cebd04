/*
 * Watches all application events to keep a set of open management windows, and derives the
 * activation policy from whether that set is empty. Activation and registration add windows; a
 * completed close or destruction removes them. Nearly every change is followed by a reconcile, but
 * registerWindow() leaves that to its caller or to the window's activation.
 */
#include "app/ActivationPolicyCoordinator.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tavo {

ActivationPolicyCoordinator::ActivationPolicyCoordinator(ApplicationActivation& activation, QObject* parent)
    : QObject(parent), activation_(activation) {}

ActivationPolicyCoordinator::~ActivationPolicyCoordinator() { stop(); }

bool ActivationPolicyCoordinator::isManagementWindow(const QWidget* window) {
    if (!window || !window->isWindow()) return false;
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    // Compared as a whole value: Qt's tool, popup and tooltip types contain the Qt::Window bit
    // too, so testing that flag would let them through.
    if (type != Qt::Window && type != Qt::Dialog) return false; // tool, popup, tooltip, splash, ...
    if (flags.testFlag(Qt::FramelessWindowHint)) return false;
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
    return !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

void ActivationPolicyCoordinator::start() {
    if (observing_) return;
    observing_ = true;
    qApp->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if ((window->isVisible() || window->isMinimized()) && isManagementWindow(window)) insert(window);
    }
    reconcileActivationPolicy();
}

void ActivationPolicyCoordinator::stop() {
    if (!observing_) return;
    // The application object may already be gone when the destructor gets here.
    if (qApp) qApp->removeEventFilter(this);
    for (const QObject* window : openWindows_)
        disconnect(window, nullptr, this, nullptr);
    openWindows_.clear();
    observing_ = false;
}

void ActivationPolicyCoordinator::registerWindow(QWidget* window) {
    if (isManagementWindow(window)) insert(window);
}

void ActivationPolicyCoordinator::reconcileActivationPolicy() {
    const ActivationPolicy wanted = openWindows_.empty() ? ActivationPolicy::accessory : ActivationPolicy::regular;
    if (activation_.policy() == wanted) return;
    // A refused change leaves policy() different from `wanted`, so the next reconcile tries again.
    // The last active window may be gone by now, in which case null is passed.
    if (activation_.setPolicy(wanted) && wanted == ActivationPolicy::regular) activation_.activate(lastKeyWindow_);
}

bool ActivationPolicyCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (isManagementWindow(widget)) {
            // Set before the reconcile below, which may hand this window to activate().
            lastKeyWindow_ = widget;
            insert(widget);
        }
        reconcileActivationPolicy();
        break;
    case QEvent::Close: closing(widget); break;
    default: break;
    }
    // The filter just observes; returning true would keep the event from its window.
    return false;
}

void ActivationPolicyCoordinator::insert(QWidget* window) {
    // A window already counted stops here, so repeated activations do not stack up `destroyed`
    // connections.
    if (!openWindows_.insert(window).second) return;
    // By the time this signal arrives the widget part is already destroyed, so the pointer serves
    // as a key and nothing more.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        remove(gone);
        reconcileActivationPolicy();
    });
}

void ActivationPolicyCoordinator::remove(const QObject* window) {
    if (openWindows_.erase(window) == 0) return;
    disconnect(window, nullptr, this, nullptr);
}

void ActivationPolicyCoordinator::closing(QWidget* window) {
    if (!openWindows_.contains(window)) return;
    // The window may still refuse to close; look once the close has been decided.
    QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
        // A window that refused to close is still visible and stays counted. One deleted meanwhile
        // reads as null here and was already taken out by its `destroyed` handler.
        if (!observing_ || (window && window->isVisible())) return;
        if (window) remove(window);
        reconcileActivationPolicy();
    });
}

} // namespace tavo
