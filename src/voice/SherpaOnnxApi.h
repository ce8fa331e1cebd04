/*
 * Declares the structs and function pointer types for calling sherpa-onnx speech synthesis. A
 * TtsConfig, with one nested config per model family, goes to CreateOfflineTts, and the handle it
 * returns goes to the other calls. Each generation takes a GenerationConfig and a callback, and
 * its GeneratedAudio is given back through DestroyGeneratedAudio. Field order and types are the
 * contract with the library: the compiler sees only this side, and the assertions at the end catch
 * just those edits that change a checked size or offset.
 */
#pragma once

// Our own declarations of the few parts of the sherpa-onnx C API (version 2.0.3, x86-64) that
// voice synthesis uses. The library ships no header, so these are written from its measured
// layout; every size and offset is pinned below, and the library's version is checked before
// any of it is used, so a different library is refused instead of misread.

#include <cstddef>
#include <cstdint>

namespace tavo::sherpa {

// Belongs to the layouts below: a new version means measuring the structs again and changing both
// together.
inline constexpr const char* expectedVersion = "2.0.3";

// Four pointers and three floats end at byte 44; four bytes of padding then bring dict_dir to 48,
// as pointers are aligned to 8.
struct VitsModelConfig {
    const char* model;
    const char* lexicon;
    const char* tokens;
    const char* data_dir;
    float noise_scale;
    float noise_scale_w;
    float length_scale;
    const char* dict_dir;
};

// Five pointers take 40 bytes and the two floats fill 40 to 47, so dict_dir follows without
// padding.
struct MatchaModelConfig {
    const char* acoustic_model;
    const char* vocoder;
    const char* lexicon;
    const char* tokens;
    const char* data_dir;
    float noise_scale;
    float length_scale;
    const char* dict_dir;
};

// length_scale sits at 32 with four bytes of padding behind it. The four pointers before it share
// one type, so swapping them would pass the assertions and hand the library the wrong paths.
struct KokoroModelConfig {
    const char* model;
    const char* voices;
    const char* tokens;
    const char* data_dir;
    float length_scale;
    const char* dict_dir;
    const char* lexicon;
    const char* lang;
};

// Starts like the Kokoro config but has only lexicon after the padding, which makes it 48 bytes.
struct KittenModelConfig {
    const char* model;
    const char* voices;
    const char* tokens;
    const char* data_dir;
    float length_scale;
    const char* lexicon;
};

// Six pointers and four floats fill 64 bytes without padding.
struct ZipvoiceModelConfig {
    const char* tokens;
    const char* encoder;
    const char* decoder;
    const char* vocoder;
    const char* data_dir;
    const char* lexicon;
    float feat_scale;
    float t_shift;
    float target_rms;
    float guidance_scale;
};

// The integer at 56 is followed by four bytes of tail padding, which rounds the size up to 64.
struct PocketModelConfig {
    const char* lm_flow;
    const char* lm_main;
    const char* encoder;
    const char* decoder;
    const char* text_conditioner;
    const char* vocab_json;
    const char* token_scores_json;
    std::int32_t voice_embedding_cache_capacity; // 0 disables the cache
};

// Seven pointers of one type: only the size is asserted, so their order rests on this declaration
// alone.
struct SupertonicModelConfig {
    const char* duration_predictor;
    const char* text_encoder;
    const char* vector_estimator;
    const char* vocoder;
    const char* tts_json;
    const char* unicode_indexer;
    const char* voice_style;
};

// The family configs are nested by value, so a change of size in one moves all that follow it:
// matcha at 72 plus 56 bytes puts kokoro at 128, and 64 more put kitten at 192.
struct TtsModelConfig {
    VitsModelConfig vits;
    std::int32_t num_threads;
    std::int32_t debug;
    const char* provider;
    MatchaModelConfig matcha;
    KokoroModelConfig kokoro;
    KittenModelConfig kitten;
    ZipvoiceModelConfig zipvoice;
    PocketModelConfig pocket;
    SupertonicModelConfig supertonic;
};

// max_num_sentences at 432 and silence_scale at 448 are each followed by four bytes of padding,
// giving 456 in all.
struct TtsConfig {
    TtsModelConfig model;
    const char* rule_fsts;
    std::int32_t max_num_sentences;
    const char* rule_fars;
    float silence_scale;
};

// Arrays are passed as a pointer with a separate count, so the two have to be set together. Single
// 32-bit fields ahead of a pointer, such as sid, num_steps and the sentence counts, each bring
// four bytes of padding.
struct GenerationConfig {
    float silence_scale; // 1.0 keeps the returned audio equal to the streamed chunks
    float speed;
    std::int32_t sid;
    const float* reference_audio;
    std::int32_t reference_audio_len;
    std::int32_t reference_sample_rate;
    const char* reference_text;
    std::int32_t num_steps;
    const char* extra; // a JSON object
    const std::int32_t* phoneme_codepoints;
    const std::int32_t* phoneme_codepoints_lens;
    std::int32_t phoneme_codepoints_num_sentences;
    const char* const* tokens;
    const std::int32_t* tokens_lens;
    std::int32_t tokens_num_sentences;
};

// Allocated by the library, so it is released with DestroyGeneratedAudio, not with delete or free.
struct GeneratedAudio {
    const float* samples;
    std::int32_t n;
    std::int32_t sample_rate;
};

// Never defined here, so code can hold a pointer to it but cannot create, copy or measure one.
struct OfflineTts; // opaque

// Non-zero continues, 0 stops. `samples` lives only during the call.
using ProgressCallback = std::int32_t (*)(const float* samples, std::int32_t n, float progress, void* arg);

using GetVersionStr = const char* (*)();
using CreateOfflineTts = const OfflineTts* (*)(const TtsConfig* config);
using DestroyOfflineTts = void (*)(const OfflineTts* tts);
using OfflineTtsSampleRate = std::int32_t (*)(const OfflineTts* tts);
using OfflineTtsGenerateWithConfig = const GeneratedAudio* (*)(const OfflineTts* tts, const char* text,
                                                               const GenerationConfig* config,
                                                               ProgressCallback callback, void* arg);
using DestroyGeneratedAudio = void (*)(const GeneratedAudio* audio);

// The measured x86-64 layout.
static_assert(sizeof(void*) == 8, "the voice runtime is built for 64-bit machines");
// An offset of 48 rather than 44 confirms the padding after the three floats.
static_assert(sizeof(VitsModelConfig) == 56 && offsetof(VitsModelConfig, dict_dir) == 48);
static_assert(sizeof(MatchaModelConfig) == 56 && offsetof(MatchaModelConfig, noise_scale) == 40 &&
              offsetof(MatchaModelConfig, dict_dir) == 48);
static_assert(sizeof(KokoroModelConfig) == 64 && offsetof(KokoroModelConfig, dict_dir) == 40 &&
              offsetof(KokoroModelConfig, lang) == 56);
static_assert(sizeof(KittenModelConfig) == 48 && offsetof(KittenModelConfig, lexicon) == 40);
static_assert(sizeof(ZipvoiceModelConfig) == 64 && offsetof(ZipvoiceModelConfig, feat_scale) == 48 &&
              offsetof(ZipvoiceModelConfig, guidance_scale) == 60);
static_assert(sizeof(PocketModelConfig) == 64 && offsetof(PocketModelConfig, voice_embedding_cache_capacity) == 56);
static_assert(sizeof(SupertonicModelConfig) == 56);
// Pins every direct member after vits, so an error in a nested struct also shows up as a shifted
// neighbour.
static_assert(sizeof(TtsModelConfig) == 424 && offsetof(TtsModelConfig, num_threads) == 56 &&
              offsetof(TtsModelConfig, debug) == 60 && offsetof(TtsModelConfig, provider) == 64 &&
              offsetof(TtsModelConfig, matcha) == 72 && offsetof(TtsModelConfig, kokoro) == 128 &&
              offsetof(TtsModelConfig, kitten) == 192 && offsetof(TtsModelConfig, zipvoice) == 240 &&
              offsetof(TtsModelConfig, pocket) == 304 && offsetof(TtsModelConfig, supertonic) == 368);
static_assert(sizeof(TtsConfig) == 456 && offsetof(TtsConfig, rule_fsts) == 424 &&
              offsetof(TtsConfig, max_num_sentences) == 432 && offsetof(TtsConfig, rule_fars) == 440 &&
              offsetof(TtsConfig, silence_scale) == 448);
// The order of the two leading floats is not covered: swapping silence_scale and speed would still
// compile.
static_assert(sizeof(GenerationConfig) == 104 && offsetof(GenerationConfig, sid) == 8 &&
              offsetof(GenerationConfig, reference_audio) == 16 &&
              offsetof(GenerationConfig, reference_audio_len) == 24 &&
              offsetof(GenerationConfig, reference_sample_rate) == 28 &&
              offsetof(GenerationConfig, reference_text) == 32 && offsetof(GenerationConfig, num_steps) == 40 &&
              offsetof(GenerationConfig, extra) == 48 && offsetof(GenerationConfig, phoneme_codepoints) == 56 &&
              offsetof(GenerationConfig, phoneme_codepoints_lens) == 64 &&
              offsetof(GenerationConfig, phoneme_codepoints_num_sentences) == 72 &&
              offsetof(GenerationConfig, tokens) == 80 && offsetof(GenerationConfig, tokens_lens) == 88 &&
              offsetof(GenerationConfig, tokens_num_sentences) == 96);
static_assert(sizeof(GeneratedAudio) == 16 && offsetof(GeneratedAudio, sample_rate) == 12);

} // namespace tavo::sherpa
