#pragma once

#include "app/ActivationPolicy.h"

#include <QObject>
#include <QPointer>

#include <set>

class QWidget;

namespace tavo {

// Keeps the application in the tray (accessory) while none of its management windows is open
// and makes it regular while one is. A management window is a window with a title bar that
// takes the focus; the listening overlay never counts. Windows are watched through the
// application's events: becoming active counts a window in, closing counts it out; hiding or
// minimising does not. Main thread only.
class ActivationPolicyCoordinator : public QObject {
public:
    explicit ActivationPolicyCoordinator(ApplicationActivation& activation, QObject* parent = nullptr);
    ~ActivationPolicyCoordinator() override;

    // Begins watching and counts the management windows already on screen; once.
    void start();
    // Stops watching and forgets every window; the policy stays as it is.
    void stop();
    // Counts `window` in when it is a management window (the delegate, before showing one).
    void registerWindow(QWidget* window);
    // Applies the rule now.
    void reconcileActivationPolicy();

    bool isObserving() const { return observing_; }
    std::size_t openManagementWindowCount() const { return openWindows_.size(); }

    static bool isManagementWindow(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insert(QWidget* window);
    void remove(const QObject* window);
    void closing(QWidget* window);

    ApplicationActivation& activation_;
    bool observing_ = false;
    // Identities only: nothing here keeps a window alive, and a destroyed one leaves the set.
    std::set<const QObject*> openWindows_;
    QPointer<QWidget> lastKeyWindow_;
};

} // namespace tavo
