#pragma once
// The speech the recognition benchmarks time: English from espeak-ng, decoded by FFmpeg as a
// recording would be, so every benchmark measures the same clips.
#include "platform/AudioFileLoader.h"
#include "support/MediaFixtures.h"

#include <QString>

#include <algorithm>
#include <span>
#include <vector>

namespace tavo::bench {

// At least `seconds` of speech (16 kHz mono); empty when espeak-ng is missing.
inline std::vector<float> speech(double seconds, const QString& folder) {
    const QString sentence =
        QStringLiteral("Please send the quarterly report to the finance team before Friday, and copy me on the "
                       "message. We talked about the budget for the new office, the timeline for hiring two "
                       "engineers, and the open questions about the customer contract. ");
    std::vector<float> samples;
    for (int repeat = 1; samples.size() < static_cast<std::size_t>(seconds * 16000); repeat *= 2) {
        QString text;
        for (int i = 0; i < repeat * 8; ++i)
            text += sentence;
        const QString wav = test::speakToWav(folder, QStringLiteral("speech.wav"), text);
        if (wav.isEmpty()) return {};
        samples = AudioFileLoader::load16kMono(wav);
    }
    return samples;
}

// The first `seconds` of it.
inline std::span<const float> clip(const std::vector<float>& speech, double seconds) {
    return std::span<const float>(speech).first(std::min(speech.size(), static_cast<std::size_t>(seconds * 16000)));
}

} // namespace tavo::bench
