#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavo {

// The settings every section is generated with. A runtime uses what its model understands
// and ignores the rest (the Pocket TTS runtime, for one, only has a temperature and a seed).
struct VoiceSamplingParameters {
    int maximumTokens = 320;
    float temperature = 0.75f;
    float topP = 0.9f;
    int topK = 0;
    float minP = 0;
    float repetitionPenalty = 1.12f;
    int repetitionContextSize = 20;
    int prefillStepSize = 512;
    std::optional<std::int64_t> seed; // none: not fixed
    double streamingInterval = 0.45;  // seconds of audio per audio event, where the runtime can choose

    // The settings for a section of `characters` user-perceived characters.
    static VoiceSamplingParameters forSection(qsizetype characters);
};

// One thing a generation reports: a generated token, a piece of audio (mono float at the
// model's rate; a section's audio is the concatenation of its audio events) or anything else.
struct VoiceGenerationEvent {
    enum class Kind { token, audio, other };
    Kind kind = Kind::other;
    std::vector<float> samples;
};

// What a model keeps from a reference recording to speak in that voice. Opaque to callers;
// some runtimes also expose a speaker embedding.
class VoiceConditioning {
public:
    virtual ~VoiceConditioning() = default;
    virtual std::optional<std::vector<float>> speakerEmbedding() const { return std::nullopt; }
};

// A loaded voice-cloning model. Calls are synchronous and made from one thread at a time
// (the synthesis engine's own queue); failures are thrown as TavoError.
class VoiceModel {
public:
    virtual ~VoiceModel() = default;
    // Samples per second of everything the model reads and writes.
    virtual int sampleRate() const = 0;
    // An audio file as mono float at sampleRate().
    virtual std::vector<float> loadAudio(const QString& path) = 0;
    virtual std::shared_ptr<const VoiceConditioning>
    prepareConditioning(std::span<const float> reference, const QString& transcript, const QString& language) = 0;
    // Generates one section, handing each event to `onEvent` on the calling thread as it comes.
    // When `onEvent` returns false the generation stops as soon as the runtime can.
    virtual void generate(const QString& text, const VoiceConditioning& conditioning,
                          const VoiceSamplingParameters& parameters,
                          const std::function<bool(const VoiceGenerationEvent&)>& onEvent) = 0;
};

// Something that can load a voice model from its folder.
class VoiceSynthesisRuntime {
public:
    virtual ~VoiceSynthesisRuntime() = default;
    virtual std::unique_ptr<VoiceModel> loadModel(const QString& folder) = 0;
};

} // namespace tavo
