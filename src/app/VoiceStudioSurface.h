#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace tavo {

class VoiceStudioWindowController;

// What the workbench hosts for its Voice Studio route: the page's content in a vertical scroll
// document of the given preferred size.
struct VoiceStudioSurface {
    QWidget* view = nullptr;
    QSize scrollSize;
};

// Readies the page for the route and hands over its content. The prefill that "Read Selection
// in My Voice" left is taken and cleared, so it fills the editor on the first showing only.
VoiceStudioSurface makeVoiceStudioSurface(VoiceStudioWindowController& studio, std::optional<QString>& pendingPrefill);

} // namespace tavo
