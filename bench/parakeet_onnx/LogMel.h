#pragma once

#include <span>
#include <vector>

// Parakeet's input features, computed as its preprocessor does: 16 kHz samples, pre-emphasis,
// 25 ms Hann windows every 10 ms zero-padded to a 512-point FFT, 128 triangular mel bands,
// natural log, then each band normalised over time. The ONNX graphs take these; the ggml
// engine computes its own inside its pass.
class LogMel {
public:
    static constexpr int bands = 128;

    LogMel();
    // Features laid out (bands, frames), as the encoder's input (1, 128, frames).
    std::vector<float> compute(std::span<const float> samples, int& frames) const;

private:
    std::vector<float> window_;
    std::vector<std::vector<std::pair<int, float>>> filters_; // per band: (FFT bin, weight)
    std::vector<float> cosines_, sines_;                      // twiddle factors
};
