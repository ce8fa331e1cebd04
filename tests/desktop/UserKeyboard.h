#pragma once

#include <memory>

struct _XDisplay;

// The user at the keyboard: key presses through XTEST on a connection of the test's own.
class UserKeyboard {
public:
    UserKeyboard();
    ~UserKeyboard();

    bool isAvailable() const { return display_ != nullptr; }
    void press(unsigned long keysym);
    void release(unsigned long keysym);
    void tap(unsigned long keysym);

private:
    _XDisplay* display_ = nullptr;
};
