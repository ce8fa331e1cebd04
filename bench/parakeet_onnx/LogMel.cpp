/*
 * Turns 16 kHz samples into log-mel features, normalised per band over the whole clip. The
 * constructor builds the window, the twiddle factors and the triangular filters once; compute only
 * reads them. Each frame is pre-emphasised, windowed, transformed, reduced to band energies and
 * put through a logarithm. Normalisation comes last because it needs every frame of a band.
 */
#include "LogMel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int fftSize = 512;
constexpr int windowSize = 400;
constexpr int hop = 160;
constexpr int bins = fftSize / 2 + 1;
constexpr float sampleRate = 16000.0f;

double melOf(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hzOf(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// In-place radix-2 FFT of fftSize points on separate real and imaginary parts, with a table of
// the fftSize / 2 twiddle factors.
void fft(std::vector<float>& re, std::vector<float>& im, const std::vector<float>& cosines,
         const std::vector<float>& sines) {
    // The size must be a power of two and match the tables. This loop puts the input in
    // bit-reversed order, counting j up from its top bit: for 512 points, index 1 swaps with 256.
    const int n = static_cast<int>(re.size());
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (int length = 2; length <= n; length <<= 1) {
        // The stride lets one table serve every stage: at length 8 it is 64, so k = 3 reads entry
        // 192, the angle -2π·3/8.
        const int half = length / 2, stride = n / length;
        for (int i = 0; i < n; i += length) {
            for (int k = 0; k < half; ++k) {
                const float wr = cosines[static_cast<std::size_t>(k * stride)];
                const float wi = sines[static_cast<std::size_t>(k * stride)];
                const int a = i + k, b = a + half;
                const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
        }
    }
}

} // namespace

LogMel::LogMel() : window_(windowSize), filters_(bands), cosines_(fftSize / 2), sines_(fftSize / 2) {
    for (int k = 0; k < fftSize / 2; ++k) {
        const double angle = -2.0 * std::numbers::pi * k / fftSize;
        cosines_[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
        sines_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }
    for (int i = 0; i < windowSize; ++i)
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(windowSize - 1));
    // Edges are evenly spaced in mel from 0 to 8000 Hz, and each band's centre is the next band's
    // left edge, so neighbouring triangles overlap.
    const double top = melOf(sampleRate / 2);
    for (int band = 0; band < bands; ++band) {
        const double left = hzOf(top * band / (bands + 1)), centre = hzOf(top * (band + 1) / (bands + 1)),
                     right = hzOf(top * (band + 2) / (bands + 1));
        for (int bin = 0; bin < bins; ++bin) {
            const double hz = bin * sampleRate / fftSize;
            const double weight = hz < centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
            // Bins outside the triangle come out zero or negative and are dropped, which keeps the
            // sum in compute short.
            if (weight > 0) filters_[band].emplace_back(bin, static_cast<float>(weight));
        }
    }
}

std::vector<float> LogMel::compute(std::span<const float> samples, int& frames) const {
    const int n = static_cast<int>(samples.size());
    frames = n / hop + 1; // centred frames
    // Half an FFT of zeros on either side lets the first and last frames reach past the samples
    // without bounds checks.
    std::vector<float> emphasised(static_cast<std::size_t>(n) + fftSize, 0.0f);
    const int pad = fftSize / 2;
    for (int i = 0; i < n; ++i)
        emphasised[static_cast<std::size_t>(i + pad)] = samples[i] - (i > 0 ? 0.97f * samples[i - 1] : 0.0f);
    std::vector<float> features(static_cast<std::size_t>(bands) * frames);
    std::vector<float> re(fftSize), im(fftSize);
    std::vector<float> power(bins);
    for (int f = 0; f < frames; ++f) {
        std::fill(re.begin(), re.end(), 0.0f);
        std::fill(im.begin(), im.end(), 0.0f);
        // The 400-sample window sits in the middle of the 512 points, 56 zeros on each side. With
        // the padding of 256, frame f is centred on sample f * 160.
        const int start = f * hop + (fftSize - windowSize) / 2;
        for (int i = 0; i < windowSize; ++i)
            re[static_cast<std::size_t>(i + (fftSize - windowSize) / 2)] =
                emphasised[static_cast<std::size_t>(start + i)] * window_[i];
        fft(re, im, cosines_, sines_);
        for (int b = 0; b < bins; ++b)
            power[b] = re[b] * re[b] + im[b] * im[b];
        for (int band = 0; band < bands; ++band) {
            float sum = 0;
            for (const auto& [bin, weight] : filters_[band])
                sum += weight * power[bin];
            // Stored band by band, with a band's frames adjacent. The small constant keeps the
            // logarithm finite on silence, at about -16.6.
            features[static_cast<std::size_t>(band) * frames + f] = std::log(sum + 5.96e-8f);
        }
    }
    for (int band = 0; band < bands; ++band) {
        float* row = features.data() + static_cast<std::size_t>(band) * frames;
        double mean = 0, square = 0;
        for (int f = 0; f < frames; ++f)
            mean += row[f];
        mean /= frames;
        for (int f = 0; f < frames; ++f)
            square += (row[f] - mean) * (row[f] - mean);
        // Uses the sample deviation (frames - 1); the max avoids dividing by zero with a single
        // frame, and the added 1e-5 does so for a constant band, which becomes all zeros.
        const double deviation = std::sqrt(square / std::max(1, frames - 1)) + 1e-5;
        for (int f = 0; f < frames; ++f)
            row[f] = static_cast<float>((row[f] - mean) / deviation);
    }
    return features;
}
