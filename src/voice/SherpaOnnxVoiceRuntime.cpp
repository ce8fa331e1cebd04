/*
 * Turns text into speech by driving the C library through a model object that owns the native
 * engine. Loading opens the library, fills its configuration with file paths and wraps the created
 * engine; a recording is then loaded at the model's rate, turned into conditioning and passed to
 * generate() with the text. During that call the library hands audio chunks to receiveChunk(),
 * which forwards them as events and passes a stop request back. State shared between generate()
 * and the callback lives in one stack object, which also carries exceptions across the C code.
 */
#include "voice/SherpaOnnxVoiceRuntime.h"

#include "core/TavoError.h"
#include "voice/SherpaOnnxLibrary.h"
#include "voice/VoiceAudio.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace tavo {
namespace {

constexpr double kFramesPerSecond = 12.5;

// Holds its own copy of the reference samples, so the caller's buffer may go once
// prepareConditioning() returns.
class SherpaConditioning : public VoiceConditioning {
public:
    SherpaConditioning(std::vector<float> samples, int rate) : samples(std::move(samples)), rate(rate) {}
    std::vector<float> samples;
    int rate;
};

// What the C callback needs; lives on the generating thread's stack for the call.
struct CallbackState {
    // Borrowed from generate()'s caller, whose function outlives the call.
    const std::function<bool(const VoiceGenerationEvent&)>* onEvent = nullptr;
    int sampleRate = 24000;
    bool stopped = false;
    // The handler's exception, kept here until generate() can rethrow it outside the C code.
    std::exception_ptr failure;
};

// Returns 1 to let the library go on and 0 to ask it to stop; once stopped, later chunks are
// dropped.
std::int32_t receiveChunk(const float* samples, std::int32_t n, float, void* arg) {
    auto* state = static_cast<CallbackState*>(arg);
    // Nothing may be thrown through the library's C frames.
    try {
        if (state->stopped) return 0;
        // Token events stand for the length of the chunk: 28800 samples at 24000 Hz give 28800 *
        // 12.5 / 24000 = 15. An empty or very short chunk still counts as one, and a negative
        // count is treated as zero.
        const auto frames =
            std::max<long>(1, std::lround(static_cast<double>(std::max(n, 0)) * kFramesPerSecond / state->sampleRate));
        for (long i = 0; i < frames; ++i) {
            // Token events go out before the chunk's audio, so a handler that refuses one never
            // receives that audio.
            if (!(*state->onEvent)({VoiceGenerationEvent::Kind::token, {}})) {
                state->stopped = true;
                return 0;
            }
        }
        VoiceGenerationEvent audio{VoiceGenerationEvent::Kind::audio, {}};
        if (samples && n > 0) audio.samples.assign(samples, samples + n);
        if (!(*state->onEvent)(audio)) state->stopped = true;
    } catch (...) {
        state->failure = std::current_exception();
        state->stopped = true;
    }
    return state->stopped ? 0 : 1;
}

class SherpaModel : public VoiceModel {
public:
    // Takes ownership of tts. The rate is read through library_, which works because members are
    // initialised in declaration order and library_ comes first.
    SherpaModel(std::shared_ptr<SherpaOnnxLibrary> library, const sherpa::OfflineTts* tts)
        : library_(std::move(library)), tts_(tts), rate_(library_->offlineTtsSampleRate(tts_)) {}
    // The engine is destroyed before library_ is released, so the function called here is still
    // loaded.
    ~SherpaModel() override { library_->destroyOfflineTts(tts_); }

    int sampleRate() const override { return rate_; }

    std::vector<float> loadAudio(const QString& path) override { return VoiceAudio::loadMono(path, rate_); }

    std::shared_ptr<const VoiceConditioning> prepareConditioning(std::span<const float> reference, const QString&,
                                                                 const QString&) override {
        // The model needs no transcript or language: it conditions on the samples themselves.
        if (reference.empty()) throw TavoError(QStringLiteral("The voice recording holds no audio."));
        return std::make_shared<SherpaConditioning>(std::vector<float>(reference.begin(), reference.end()), rate_);
    }

    void generate(const QString& text, const VoiceConditioning& conditioning, const VoiceSamplingParameters& parameters,
                  const std::function<bool(const VoiceGenerationEvent&)>& onEvent) override {
        // Conditioning made by another kind of model ends in std::bad_cast instead of being
        // misread.
        const auto& voice = dynamic_cast<const SherpaConditioning&>(conditioning);
        // config and the call below hold bare pointers into utf8, extra and the voice's samples,
        // so these must stay alive and unchanged until the call returns.
        const QByteArray utf8 = text.toUtf8();
        // These settings travel as JSON text. An unset seed is sent as -1.
        const QByteArray extra =
            QJsonDocument(QJsonObject{{QStringLiteral("max_reference_audio_len"), 20},
                                      {QStringLiteral("temperature"), static_cast<double>(parameters.temperature)},
                                      {QStringLiteral("seed"), static_cast<qint64>(parameters.seed.value_or(-1))}})
                .toJson(QJsonDocument::Compact);
        sherpa::GenerationConfig config{};
        config.silence_scale = 1.0f;
        config.speed = 1.0f;
        config.reference_audio = voice.samples.data();
        config.reference_audio_len = static_cast<std::int32_t>(voice.samples.size());
        config.reference_sample_rate = voice.rate;
        config.num_steps = 5;
        config.extra = extra.constData();

        CallbackState state;
        state.onEvent = &onEvent;
        state.sampleRate = rate_;
        const sherpa::GeneratedAudio* audio = nullptr;
        // Only the library's own exceptions arrive here; those of the event handler were caught in
        // receiveChunk().
        try {
            audio = library_->offlineTtsGenerateWithConfig(tts_, utf8.constData(), &config, &receiveChunk, &state);
        } catch (...) {
            // An error inside the model's run escapes the C function as a C++ exception.
            throw TavoError(QStringLiteral("The local voice model failed while generating speech."));
        }
        library_->destroyGeneratedAudio(audio);
        // The result is released first, so the rethrow cannot leak it. The caller gets its own
        // exception back with its type intact.
        if (state.failure) std::rethrow_exception(state.failure);
        // No audio after a stop is a normal cancellation and returns quietly; without a stop it is
        // an error.
        if (!audio && !state.stopped)
            throw TavoError(QStringLiteral("The local voice model could not generate this text."));
    }

private:
    // Keeps the library open for as long as the model lives.
    std::shared_ptr<SherpaOnnxLibrary> library_;
    const sherpa::OfflineTts* tts_;
    int rate_;
};

} // namespace

SherpaOnnxVoiceRuntime::SherpaOnnxVoiceRuntime(QString libraryPath)
    : libraryPath_(libraryPath.isEmpty() ? SherpaOnnxLibrary::defaultPath() : std::move(libraryPath)) {}

std::unique_ptr<VoiceModel> SherpaOnnxVoiceRuntime::loadModel(const QString& folder) {
    const std::shared_ptr<SherpaOnnxLibrary> library = SherpaOnnxLibrary::open(libraryPath_);
    const auto path = [&folder](const char* name) {
        return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name));
    };
    // Named variables, because the configuration below stores only their character pointers and
    // createOfflineTts() reads them.
    const QByteArray lmFlow = path("lm_flow.int8.onnx"), lmMain = path("lm_main.int8.onnx"),
                     encoder = path("encoder.onnx"), decoder = path("decoder.int8.onnx"),
                     textConditioner = path("text_conditioner.onnx"), vocab = path("vocab.json"),
                     tokenScores = path("token_scores.json");

    sherpa::TtsConfig config{}; // every other model family stays empty
    // Half the hardware threads, kept between 1 and 4: 6 gives 3, 16 gives 4, and an unknown
    // count, reported as 0, gives 1.
    config.model.num_threads = static_cast<std::int32_t>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    config.model.debug = 0;
    config.model.provider = "cpu";
    config.model.pocket.lm_flow = lmFlow.constData();
    config.model.pocket.lm_main = lmMain.constData();
    config.model.pocket.encoder = encoder.constData();
    config.model.pocket.decoder = decoder.constData();
    config.model.pocket.text_conditioner = textConditioner.constData();
    config.model.pocket.vocab_json = vocab.constData();
    config.model.pocket.token_scores_json = tokenScores.constData();
    config.model.pocket.voice_embedding_cache_capacity = 8;
    config.max_num_sentences = 1;
    config.silence_scale = 1.0f;

    const sherpa::OfflineTts* tts = library->createOfflineTts(&config);
    if (!tts) throw TavoError(QStringLiteral("The local voice model in %1 could not be loaded.").arg(folder));
    return std::make_unique<SherpaModel>(library, tts);
}

} // namespace tavo
