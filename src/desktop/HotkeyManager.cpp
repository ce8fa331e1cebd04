/*
 * Turns a stream of key events into single presses and releases of the shortcut by means of one
 * flag, triggerDown_. handleTriggerEvent() judges each event, press() and release() act when the
 * flag changes, and commands are posted to the main thread, not run inside the monitor's callback.
 * The registered toggle hot key bypasses the flag.
 */
#include "desktop/HotkeyManager.h"

#include "core/MainThread.h"
#include "core/Settings.h"

#include <QPointer>

namespace tavo {

HotkeyManager::HotkeyManager(QObject* parent)
    : QObject(parent), dictationShortcut_(Settings::dictationShortcut()), activationMode_(Settings::activationMode()) {}

void HotkeyManager::setDictationShortcut(const DictationShortcut& shortcut) {
    dictationShortcut_ = shortcut;
    triggerDown_ = false;
}

bool HotkeyManager::installHoldMonitors(KeyEventMonitor& monitor) {
    // The guarded pointer turns null when the manager is destroyed, so a monitor that outlives it
    // calls nothing.
    return monitor.start([manager = QPointer<HotkeyManager>(this)](const KeyEvent& event) {
        if (manager) manager->handleTriggerEvent(event);
    });
}

HotKeyRegistration HotkeyManager::registerToggleHotkey(HotKeyRegistrar& registrar) {
    return registrar.registerHandsFreeHotKey([manager = QPointer<HotkeyManager>(this)] {
        if (manager) manager->schedule(&HotkeyManager::onToggle);
    });
}

void HotkeyManager::handleTriggerEvent(const KeyEvent& event) {
    // Escape is handled before the shortcut is looked at, whatever modifiers are held.
    if (event.type == KeyEvent::Type::keyDown && event.keyCode == escapeKeyCode) {
        schedule(&HotkeyManager::onCancel);
        return;
    }
    if (event.keyCode != dictationShortcut_.keyCode) return;

    if (dictationShortcut_.isModifierOnly()) {
        if (event.type != KeyEvent::Type::flagsChanged) return;
        const auto flag = DictationShortcut::modifierFlag(dictationShortcut_.keyCode);
        // A modifier reports its press and its release with the same event type, so its flag bit
        // tells which one happened.
        const bool held = flag && (event.modifierFlags & static_cast<std::uint64_t>(*flag)) != 0;
        held ? press() : release();
        return;
    }
    switch (event.type) {
    case KeyEvent::Type::flagsChanged: return;
    case KeyEvent::Type::keyDown:
        // The masked modifiers must be equal, so an extra one within the mask prevents a match,
        // while bits outside it are ignored.
        if ((event.modifierFlags & shortcutModifierMask) ==
            (dictationShortcut_.modifiersRawValue & shortcutModifierMask)) {
            press();
        }
        return;
    case KeyEvent::Type::keyUp:
        // Whatever is held now: letting go of the modifiers first still ends the shortcut.
        release();
        return;
    }
}

void HotkeyManager::press() {
    if (triggerDown_) return; // auto-repeat, or the same press reported twice
    triggerDown_ = true;
    // The mode counts as it is when the command runs.
    postToMain(this, [this] {
        if (activationMode_ == ActivationMode::hold) {
            if (onHoldStart) onHoldStart();
        } else if (onToggle) {
            onToggle();
        }
    });
}

void HotkeyManager::release() {
    if (!triggerDown_) return;
    triggerDown_ = false;
    // In other modes a release sends no command and just lets the next press count.
    if (activationMode_ == ActivationMode::hold) schedule(&HotkeyManager::onHoldEnd);
}

void HotkeyManager::schedule(std::function<void()> HotkeyManager::*callback) {
    postToMain(this, [this, callback] {
        // The member is looked up when the posted call runs, so a callback assigned in the
        // meantime is the one used, and an empty one is skipped.
        if (const auto& run = this->*callback) run();
    });
}

} // namespace tavo
