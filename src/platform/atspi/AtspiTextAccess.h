#pragma once

#include "platform/FocusedTextAccess.h"

#include <chrono>

namespace tavo {

class AtspiSession;

// Focused text fields through AT-SPI2: the application is found by its process on the
// accessibility bus, and the focused field by its FOCUSED state, searching the active window's
// visible accessibles.
class AtspiTextAccess : public FocusedTextAccess {
public:
    AtspiTextAccess();

    bool isEnabled() override;
    AccessibilitySwitch switchState() override;
    bool enable() override;
    std::shared_ptr<AccessibleTextElement> focusedElement(std::int32_t processIdentifier) override;
    Lookup lookUpFocusedElement(std::int32_t processIdentifier) override;

    // The search gives up after this many accessibles, or this long (then it did not answer).
    static constexpr int searchBudget = 4000;
    static constexpr std::chrono::milliseconds searchTime{2000};

private:
    std::shared_ptr<AtspiSession> session_;
};

} // namespace tavo
