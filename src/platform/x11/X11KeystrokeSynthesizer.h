#pragma once

#include "platform/KeystrokeSynthesizer.h"
#include "platform/x11/SyntheticKeyLedger.h"
#include "platform/x11/X11Display.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace tavo {

// Keystrokes through the XTEST extension, noted in the ledger so the key monitor can tell
// them from the user's.
class X11KeystrokeSynthesizer : public KeystrokeSynthesizer {
public:
    explicit X11KeystrokeSynthesizer(std::shared_ptr<SyntheticKeyLedger> ledger);

    bool isAvailable() override;
    PasteOutcome paste(PasteKeystroke keystroke) override;
    bool deleteBackward() override;

    // How long one paste waits for the user to let go of modifier keys; then it gives up.
    static constexpr std::chrono::milliseconds modifierReleaseWait{2000};

private:
    bool connect();
    bool waitForModifierRelease(bool controlAllowed, bool shiftAllowed);
    bool tap(unsigned long keysym, bool withControl, bool withShift = false);

    std::shared_ptr<SyntheticKeyLedger> ledger_;
    std::mutex mutex_;
    std::unique_ptr<X11Display> display_;
    bool triedToOpen_ = false;
    bool hasXTest_ = false;
};

} // namespace tavo
