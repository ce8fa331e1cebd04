/*
 * Turns the studio's page into embeddable content in two ordered steps: the page is prepared with
 * any pending text, and only then is its content taken out.
 */
#include "app/VoiceStudioSurface.h"

#include "voice/studio/VoiceStudioWindowController.h"

#include <utility>

namespace tavo {

VoiceStudioSurface makeVoiceStudioSurface(VoiceStudioWindowController& studio, std::optional<QString>& pendingPrefill) {
    const std::optional<QString> prefill = std::exchange(pendingPrefill, std::nullopt);
    studio.prepareForEmbeddedDisplay(prefill);
    return {studio.takeContentForEmbedding(),
            QSize(VoiceStudioWindowController::pageWidth, VoiceStudioWindowController::pageHeight)};
}

} // namespace tavo
