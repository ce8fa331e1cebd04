#pragma once

#include <QString>

#include <array>
#include <cstdio>
#include <vector>

namespace tavo {
class DictationController;
class HUDPanel;

// The overlay self-test on `overlay`: its forms one after the other, each checked on screen.
// Runs the event loop; the pass line on `out` and status 0, or the first failure's sentence on
// `err` and status 1.
int runOverlaySelfTest(HUDPanel& overlay, std::FILE* out = stdout, std::FILE* err = stderr);
// The transient-message self-test on `controller`, which must be fresh: a message shown while
// transcribing must stay past going idle and be gone 3.25 s later. Runs the event loop.
int runTransientMessageSelfTest(DictationController& controller, std::FILE* out = stdout, std::FILE* err = stderr);
} // namespace tavo

namespace tavo::OverlayPreview {

// The sample voice levels the waveform and signal-meter previews cycle through.
inline constexpr std::array<float, 8> levels{0.1F, 0.28F, 0.62F, 0.88F, 0.46F, 0.74F, 0.22F, 0.54F};

// 760 samples that read as a voice at `level`: sin(0.31 i) × level × (0.35 + 0.65 |sin(0.037 i)|).
std::vector<float> syntheticFrame(float level);

// The full-transcript preview's sample sentences, appended one per tick.
inline const std::array<QString, 4> phrases{
    QStringLiteral("Tavo is listening locally."),
    QStringLiteral("The live transcript follows your voice as you continue speaking."),
    QStringLiteral("Older words move beyond the left edge instead of hiding what you just said."),
    QStringLiteral("The newest words always remain visible here.")};

// The growing transcript after `ticks` ticks.
QString transcriptAfter(int ticks);

} // namespace tavo::OverlayPreview
