/*
 * Sends paste chords and Backspace through XTEST on a connection of its own, opened at first use.
 * The public calls lock mutex_ and go through connect() before they touch the display. paste()
 * then waits until the user's modifier keys no longer disturb the chord, and tap() works out the
 * keycodes and sends the presses and releases. Each of these is entered in the shared ledger
 * before it is sent.
 */
#include "platform/x11/X11KeystrokeSynthesizer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

namespace tavo {
namespace {

bool isModifier(KeySym keysym) {
    // Both locks lie inside the Shift_L to Hyper_R range below, so they must be ruled out first;
    // otherwise a held Caps Lock would delay a paste.
    if (keysym == XK_Caps_Lock || keysym == XK_Shift_Lock) return false; // locks, not chord keys
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift ||
           keysym == XK_ISO_Level5_Shift || keysym == XK_Mode_switch;
}

bool isControl(KeySym keysym) { return keysym == XK_Control_L || keysym == XK_Control_R; }
bool isShift(KeySym keysym) { return keysym == XK_Shift_L || keysym == XK_Shift_R; }

// Modifier keys held now that would change the chord: those it does not press itself.
bool modifierHeld(Display* display, bool controlAllowed, bool shiftAllowed) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        if (!isModifier(keysym)) continue;
        // For Ctrl+V a held Ctrl is no obstacle, because tap() makes use of it, but a held Shift
        // would turn the chord into Ctrl+Shift+V.
        if ((controlAllowed && isControl(keysym)) || (shiftAllowed && isShift(keysym))) continue;
        return true;
    }
    return false;
}

bool isHeld(Display* display, KeySym keysym) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // Keycode 0 means that no key carries the keysym.
    return code != 0 && (keys[code / 8] & (1 << (code % 8)));
}

} // namespace

X11KeystrokeSynthesizer::X11KeystrokeSynthesizer(std::shared_ptr<SyntheticKeyLedger> ledger)
    : ledger_(std::move(ledger)) {}

bool X11KeystrokeSynthesizer::connect() {
    // One attempt for the object's lifetime: after a failure later calls return false without
    // trying again.
    if (!triedToOpen_) {
        triedToOpen_ = true;
        display_ = X11Display::open();
        int event = 0, error = 0, major = 0, minor = 0;
        // True only with an open display, which is why the callers can use display_ unchecked
        // after connect() succeeds.
        hasXTest_ = display_ && XTestQueryExtension(display_->get(), &event, &error, &major, &minor);
    }
    return hasXTest_;
}

bool X11KeystrokeSynthesizer::isAvailable() {
    std::lock_guard lock(mutex_);
    return connect();
}

PasteOutcome X11KeystrokeSynthesizer::paste(PasteKeystroke keystroke) {
    std::lock_guard lock(mutex_);
    if (!connect()) return PasteOutcome::notPossible;
    // A keystroke that is neither shiftInsert nor controlV gets both modifiers, so it sends
    // Ctrl+Shift+V.
    const bool control = keystroke != PasteKeystroke::shiftInsert;
    const bool shift = keystroke != PasteKeystroke::controlV;
    // mutex_ stays locked during the wait, so a call from another thread may have to wait as long.
    if (!waitForModifierRelease(control, shift)) return PasteOutcome::keysStayedDown;
    const bool tapped = keystroke == PasteKeystroke::shiftInsert ? tap(XK_Insert, false, true) : tap(XK_v, true, shift);
    return tapped ? PasteOutcome::sent : PasteOutcome::notPossible;
}

bool X11KeystrokeSynthesizer::deleteBackward() {
    std::lock_guard lock(mutex_);
    if (!connect()) return false;
    return tap(XK_BackSpace, false);
}

// A push-to-talk key is often still down when the text is ready (with chaining, the next
// dictation may already be held). The server keeps each keyboard's state, so a synthesised
// release would not lift a key held on the real keyboard, and the target would see
// Alt+Ctrl+V: wait for the user instead, as long as a paste can sensibly wait.
bool X11KeystrokeSynthesizer::waitForModifierRelease(bool controlAllowed, bool shiftAllowed) {
    Display* display = display_->get();
    const auto deadline = std::chrono::steady_clock::now() + modifierReleaseWait;
    // The keys are looked at before the clock, so with nothing held the paste goes ahead without a
    // sleep.
    while (modifierHeld(display, controlAllowed, shiftAllowed)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool X11KeystrokeSynthesizer::tap(unsigned long keysym, bool withControl, bool withShift) {
    Display* display = display_->get();
    const KeyCode key = XKeysymToKeycode(display, keysym);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    // Checked before anything is sent, so a missing key cannot leave half a chord behind with a
    // modifier down.
    if (key == 0 || (withControl && control == 0) || (withShift && shift == 0)) return false;
    // A Ctrl that the user already holds serves the chord as it is. It is neither pressed nor
    // released here, and the same goes for Shift.
    const bool pressControl = withControl && !isHeld(display, XK_Control_L) && !isHeld(display, XK_Control_R);
    const bool pressShift = withShift && !isHeld(display, XK_Shift_L) && !isHeld(display, XK_Shift_R);

    X11ErrorTrap trap(display);
    auto send = [&](KeyCode code, bool press) {
        // Noted before sending, because the monitor's thread may see the event before this call
        // returns.
        ledger_->expect(code, press);
        XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    };
    // Modifiers enclose the key: Ctrl down, Shift down, V down, V up, Shift up, Ctrl up.
    if (pressControl) send(control, true);
    if (pressShift) send(shift, true);
    send(key, true);
    send(key, false);
    if (pressShift) send(shift, false);
    if (pressControl) send(control, false);
    // Sends what is still buffered and waits for the server. Success means it took the events, not
    // that the target has pasted.
    return trap.sync() == 0;
}

} // namespace tavo
