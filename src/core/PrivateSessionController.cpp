/*
 * Builds the process-wide switch on the first call to shared().
 */
#include "core/PrivateSessionController.h"

namespace tavo {

PrivateSessionController& PrivateSessionController::shared() {
    static PrivateSessionController controller;
    return controller;
}

} // namespace tavo
