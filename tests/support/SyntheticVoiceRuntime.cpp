/*
 * Imitates a voice engine with plain arithmetic: a reference recording is reduced to a pitch, a
 * level and an embedding, and text becomes a sum of harmonics at that pitch and level. The runtime
 * hands out models that keep a reference to it, read its settings and raise its counters, so it
 * must outlive them. Audio is expected to pass from loadAudio to prepareConditioning, whose result
 * then goes to generate. Tokens and audio leave through one callback, which can end a generation
 * by returning false.
 */
#include "support/SyntheticVoiceRuntime.h"

#include "core/Graphemes.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>
#include <thread>

namespace tavo::test {
namespace {

constexpr int kRate = 24000;
constexpr int kLags = 24;

class SyntheticConditioning : public VoiceConditioning {
public:
    SyntheticConditioning(float pitch, float level, std::vector<float> embedding)
        : pitch(pitch), level(level), embedding_(std::move(embedding)) {}
    std::optional<std::vector<float>> speakerEmbedding() const override { return embedding_; }
    float pitch;
    float level;

private:
    std::vector<float> embedding_;
};

// Pitch from the rate of upward zero crossings, kept to the range of voices.
float estimatePitch(std::span<const float> samples, int rate) {
    // A simple wave rises through zero once a cycle, so 300 crossings in 48000 samples at 24000 Hz
    // give 150 Hz.
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    // Without samples the division below would be by zero.
    if (samples.empty()) return 150;
    const float pitch = static_cast<float>(crossings) * static_cast<float>(rate) / static_cast<float>(samples.size());
    return std::clamp(pitch, 70.0f, 400.0f);
}

float rmsOf(std::span<const float> samples) {
    double sum = 0;
    for (const float x : samples)
        sum += static_cast<double>(x) * x;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

class SyntheticModel : public VoiceModel {
public:
    explicit SyntheticModel(SyntheticVoiceRuntime& runtime) : runtime_(runtime) {}

    int sampleRate() const override { return kRate; }

    std::vector<float> loadAudio(const QString& path) override {
        const std::vector<float> source = AudioFileLoader::load16kMono(path);
        // Linear resampling from 16 kHz: enough for a pitch and a level.
        std::vector<float> out(source.size() * 3 / 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Output sample 4 lies at source position 2.67, so it is source[2] plus two thirds of
            // the step to source[3]. The position stays below source.size(), which keeps k in
            // range.
            const double at = static_cast<double>(i) * 2.0 / 3.0;
            const auto k = static_cast<std::size_t>(at);
            const double f = at - static_cast<double>(k);
            const float a = source[k];
            // The last source sample has no right neighbour and is held instead.
            const float b = k + 1 < source.size() ? source[k + 1] : a;
            out[i] = static_cast<float>(a + (b - a) * f);
        }
        return out;
    }

    std::shared_ptr<const VoiceConditioning> prepareConditioning(std::span<const float> reference, const QString&,
                                                                 const QString&) override {
        ++runtime_.conditionings;
        // The pitch is right only for a reference at kRate, which is what loadAudio returns.
        return std::make_shared<SyntheticConditioning>(estimatePitch(reference, kRate), rmsOf(reference),
                                                       syntheticSpeakerEmbedding(reference));
    }

    void generate(const QString& text, const VoiceConditioning& conditioning, const VoiceSamplingParameters&,
                  const std::function<bool(const VoiceGenerationEvent&)>& onEvent) override {
        // The cast to a reference throws std::bad_cast for conditioning of another type.
        const auto& voice = dynamic_cast<const SyntheticConditioning&>(conditioning);
        const int generation = ++runtime_.generations;
        const auto& s = runtime_.settings_;
        // Each generation gets its own noise, and the same order of calls repeats it: seed 1
        // starts the first call with 7920 and the second with 15839.
        QRandomGenerator noise(s.seed + static_cast<std::uint32_t>(generation) * 7919u);
        // At 3 characters a token, 10 characters give 3 tokens; 2 characters give 0, raised to 1.
        const int count =
            std::max<int>(1, static_cast<int>(Graphemes::count(text)) / std::max(1, s.charactersPerToken));
        const auto perToken = static_cast<std::size_t>(s.secondsPerToken * kRate);
        const auto silence = static_cast<std::size_t>(0.1 * kRate);
        const float amplitude = voice.level * 1.6f;

        std::vector<float> pending(silence, 0.0f);
        std::size_t t = 0; // sample clock of the section
        // False means that the listener wants no more. With produceNothing set, tokens are still
        // reported but their audio is never sent.
        const auto flush = [&] {
            if (pending.empty() || s.produceNothing) return true;
            runtime_.samplesGenerated += static_cast<std::int64_t>(pending.size());
            VoiceGenerationEvent audio{VoiceGenerationEvent::Kind::audio, std::move(pending)};
            // A moved-from vector has no promised content, so it is emptied before more samples
            // are added.
            pending.clear();
            return onEvent(audio);
        };
        for (int k = 1; k <= count; ++k) {
            // The count runs on across generations: with texts of 3 tokens, failAtToken 5 fails in
            // the second one. Audio still pending then is lost.
            const int overall = ++runtime_.tokens;
            if (s.failAtToken && overall == *s.failAtToken)
                throw TavoError(QStringLiteral("The synthetic voice model failed at token %1.").arg(overall));
            if (s.tokenDelay.count() > 0) std::this_thread::sleep_for(s.tokenDelay);
            if (!onEvent({VoiceGenerationEvent::Kind::token, {}})) return;
            for (std::size_t i = 0; i < perToken; ++i, ++t) {
                // The clock runs on from token to token, so the wave has no jump where two tokens
                // meet.
                const double time = static_cast<double>(t) / kRate;
                const double f0 = voice.pitch * (1.0 + 0.04 * std::sin(2 * std::numbers::pi * 0.7 * time));
                const double syllable = 0.55 + 0.45 * std::fabs(std::sin(std::numbers::pi * 4.0 * time));
                double value = 0;
                for (int h = 1; h <= 4; ++h)
                    value += std::sin(2 * std::numbers::pi * f0 * h * time) / h;
                value = value * 0.55 * syllable + 0.01 * (noise.generateDouble() - 0.5);
                pending.push_back(static_cast<float>(amplitude * value));
            }
            // With 8 tokens and 6 to an event, the first event goes out here and the last 2 tokens
            // leave with the closing silence.
            if (k % s.tokensPerAudioEvent == 0 && !flush()) return;
        }
        pending.insert(pending.end(), silence, 0.0f);
        flush();
        onEvent({VoiceGenerationEvent::Kind::other, {}});
    }

private:
    SyntheticVoiceRuntime& runtime_;
};

} // namespace

std::unique_ptr<VoiceModel> SyntheticVoiceRuntime::loadModel(const QString&) {
    // Counted before the failure below, so failed loads show too.
    ++loads;
    if (settings_.failAtLoad) throw TavoError(QStringLiteral("The synthetic voice model could not be loaded."));
    return std::make_unique<SyntheticModel>(*this);
}

std::vector<float> syntheticSpeakerEmbedding(std::span<const float> samples) {
    std::vector<float> embedding(kLags, 0.0f);
    double energy = 0;
    for (const float x : samples)
        energy += static_cast<double>(x) * x;
    // Silent or empty audio gets all zeros, which also avoids dividing by zero.
    if (energy <= 0) return embedding;
    // Lags spread over 0.5 to 12 ms: the voice's pitch period shapes them.
    for (int k = 0; k < kLags; ++k) {
        // The lags run from 12 to 288 samples and match those times at 24 kHz only.
        const std::size_t lag = 12 + static_cast<std::size_t>(k) * 12;
        double sum = 0;
        for (std::size_t i = lag; i < samples.size(); ++i)
            sum += static_cast<double>(samples[i]) * samples[i - lag];
        // The sum is never larger in size than the energy, so adding 1 moves the range from -1..1
        // to 0..2.
        embedding[static_cast<std::size_t>(k)] = static_cast<float>(1.0 + sum / energy);
    }
    return embedding;
}

} // namespace tavo::test
