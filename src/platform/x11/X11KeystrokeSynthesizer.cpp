#include "platform/x11/X11KeystrokeSynthesizer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>
#include <vector>

namespace tavo {
namespace {

bool isModifier(KeySym keysym) {
    if (keysym == XK_Caps_Lock || keysym == XK_Shift_Lock) return false; // locks, not chord keys
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift ||
           keysym == XK_ISO_Level5_Shift || keysym == XK_Mode_switch;
}

bool isControl(KeySym keysym) { return keysym == XK_Control_L || keysym == XK_Control_R; }

// The modifier keys held now, Control apart (a held Control still makes Ctrl+V).
std::vector<KeyCode> heldModifiers(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::vector<KeyCode> held;
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        if (isModifier(keysym) && !isControl(keysym)) held.push_back(static_cast<KeyCode>(code));
    }
    return held;
}

bool isHeld(Display* display, KeySym keysym) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8)));
}

} // namespace

X11KeystrokeSynthesizer::X11KeystrokeSynthesizer(std::shared_ptr<SyntheticKeyLedger> ledger)
    : ledger_(std::move(ledger)) {}

bool X11KeystrokeSynthesizer::connect() {
    if (!triedToOpen_) {
        triedToOpen_ = true;
        display_ = X11Display::open();
        int event = 0, error = 0, major = 0, minor = 0;
        hasXTest_ = display_ && XTestQueryExtension(display_->get(), &event, &error, &major, &minor);
    }
    return hasXTest_;
}

bool X11KeystrokeSynthesizer::isAvailable() {
    std::lock_guard lock(mutex_);
    return connect();
}

bool X11KeystrokeSynthesizer::paste() {
    std::lock_guard lock(mutex_);
    if (!connect()) return false;
    letGoOfModifiers();
    return tap(XK_v, true);
}

bool X11KeystrokeSynthesizer::deleteBackward() {
    std::lock_guard lock(mutex_);
    if (!connect()) return false;
    return tap(XK_BackSpace, false);
}

// A push-to-talk key is often still down when the text is ready, and Alt+Ctrl+V or
// Shift+Ctrl+V mean something else to most applications. Wait a moment for the user to let
// go; then release the keys for them. Those releases are real changes of the keyboard, so
// they are not noted as ours: the key monitor must see them.
void X11KeystrokeSynthesizer::letGoOfModifiers() {
    Display* display = display_->get();
    const auto deadline = std::chrono::steady_clock::now() + modifierReleaseWait;
    std::vector<KeyCode> held = heldModifiers(display);
    while (!held.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held = heldModifiers(display);
    }
    for (const KeyCode code : held)
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (!held.empty()) XSync(display, False);
}

bool X11KeystrokeSynthesizer::tap(unsigned long keysym, bool withControl) {
    Display* display = display_->get();
    const KeyCode key = XKeysymToKeycode(display, keysym);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    if (key == 0 || (withControl && control == 0)) return false;
    const bool pressControl = withControl && !isHeld(display, XK_Control_L) && !isHeld(display, XK_Control_R);

    X11ErrorTrap trap(display);
    auto send = [&](KeyCode code, bool press) {
        ledger_->expect(code, press);
        XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    };
    if (pressControl) send(control, true);
    send(key, true);
    send(key, false);
    if (pressControl) send(control, false);
    return trap.sync() == 0;
}

} // namespace tavo
