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
    bool paste() override;
    bool deleteBackward() override;

    // How long a paste waits for the user to let go of modifier keys before it lets go of
    // them itself.
    static constexpr std::chrono::milliseconds modifierReleaseWait{500};

private:
    bool connect();
    void letGoOfModifiers();
    bool tap(unsigned long keysym, bool withControl);

    std::shared_ptr<SyntheticKeyLedger> ledger_;
    std::mutex mutex_;
    std::unique_ptr<X11Display> display_;
    bool triedToOpen_ = false;
    bool hasXTest_ = false;
};

} // namespace tavo
