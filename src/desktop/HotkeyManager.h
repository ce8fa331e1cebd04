#pragma once

#include "core/DictationShortcut.h"
#include "core/SettingTypes.h"
#include "platform/HotKeyRegistrar.h"
#include "platform/KeyEventMonitor.h"

#include <QObject>

#include <functional>

namespace tavo {

// Turns keys pressed anywhere on the desktop into the four dictation commands: start and end
// of a hold, toggle, and cancel (Escape). It recognises the user's shortcut in either mode and
// carries the hands-free hot key; it never consumes a key. Every command runs on the main
// thread on a later turn of the event loop than the key that caused it. Main thread only.
class HotkeyManager : public QObject {
public:
    // Reads the shortcut and the activation mode from the settings; installs nothing.
    explicit HotkeyManager(QObject* parent = nullptr);

    std::function<void()> onToggle;
    std::function<void()> onHoldStart;
    std::function<void()> onHoldEnd;
    std::function<void()> onCancel;

    const DictationShortcut& dictationShortcut() const { return dictationShortcut_; }
    // A new shortcut also forgets that the old one was held.
    void setDictationShortcut(const DictationShortcut& shortcut);
    ActivationMode activationMode() const { return activationMode_; }
    void setActivationMode(ActivationMode mode) { activationMode_ = mode; }
    bool triggerDown() const { return triggerDown_; }

    // Watches the desktop's keys; false (and nothing watched) when the monitor cannot start.
    bool installHoldMonitors(KeyEventMonitor& monitor);
    // Registers Ctrl+Alt+D, whose every press is a toggle.
    HotKeyRegistration registerToggleHotkey(HotKeyRegistrar& registrar);

    // The recogniser, for each key event in order.
    void handleTriggerEvent(const KeyEvent& event);

    static constexpr std::uint16_t escapeKeyCode = 53;

private:
    void schedule(std::function<void()> HotkeyManager::*callback);
    void press();
    void release();

    DictationShortcut dictationShortcut_;
    ActivationMode activationMode_;
    bool triggerDown_ = false;
};

} // namespace tavo
