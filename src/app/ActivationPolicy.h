#pragma once

class QWidget;

namespace tavo {

// How present the application is on the desktop: `accessory` lives in the tray only and keeps
// running with no window open; `regular` while one of its management windows is open.
enum class ActivationPolicy { regular, accessory };

// What the desktop does with each policy. Main thread only.
class ApplicationActivation {
public:
    virtual ~ApplicationActivation() = default;

    virtual ActivationPolicy policy() const = 0;
    // False when the desktop refused the change.
    virtual bool setPolicy(ActivationPolicy policy) = 0;
    // Brings the application to the front with `window` (may be null) as the active window.
    virtual void activate(QWidget* window) = 0;
};

// Linux desktops show every top-level window in their task switcher, so the policy decides
// only what closing the last window does: a tray application keeps running.
class TrayApplicationActivation : public ApplicationActivation {
public:
    ActivationPolicy policy() const override { return policy_; }
    bool setPolicy(ActivationPolicy policy) override;
    void activate(QWidget* window) override;

private:
    ActivationPolicy policy_ = ActivationPolicy::regular;
};

} // namespace tavo
