/*
 * Sends fake key presses and releases through the XTEST extension, on an X connection opened and
 * closed with the object.
 */
#include "desktop/UserKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

UserKeyboard::UserKeyboard() : display_(XOpenDisplay(nullptr)) {}

UserKeyboard::~UserKeyboard() {
    if (display_) XCloseDisplay(display_);
}

void UserKeyboard::press(unsigned long keysym) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
    // Waits until the server has handled the event, which keeps presses and releases in order.
    XSync(display_, False);
}

void UserKeyboard::release(unsigned long keysym) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
    XSync(display_, False);
}

void UserKeyboard::tap(unsigned long keysym) {
    press(keysym);
    release(keysym);
}
