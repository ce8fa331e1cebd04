/*
 * Runs speech recognition passes over a shared model, using a working state private to each
 * recogniser. A mutex serialises passes and release, so the state cannot be freed in the middle of
 * a pass. Each pass checks its input, pads short audio, obtains a thread count from the models'
 * shared chooser and joins the resulting segments into one text.
 */
#include "speech/GgmlParakeetRecognizer.h"

#include "core/TavoError.h"
#include "speech/GgmlParakeetModels.h"

#include <parakeet.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace tavo {
namespace {

// Polled by the library during a pass; returning true makes it abort.
bool stopRequested(void* token) { return static_cast<std::stop_token*>(token)->stop_requested(); }

} // namespace

// The state is made through `models_`, not the parameter, which has already been moved from; this
// relies on `models_` being declared first.
GgmlParakeetRecognizer::GgmlParakeetRecognizer(std::shared_ptr<const GgmlParakeetModels> models, RecognizerUse use)
    : models_(std::move(models)), use_(use), state_(parakeet_init_state(models_->context())) {
    if (!state_) throw TavoError(QStringLiteral("The speech recogniser could not allocate its working memory."));
}

GgmlParakeetRecognizer::~GgmlParakeetRecognizer() { parakeet_free_state(state_); }

int GgmlParakeetRecognizer::decoderLayerCount() const { return models_->decoderLayerCount(); }

// Waits for a running pass to end. The null state then makes later transcribe() calls throw.
void GgmlParakeetRecognizer::release() {
    std::lock_guard lock(mutex_);
    parakeet_free_state(state_);
    state_ = nullptr;
}

QString GgmlParakeetRecognizer::transcribe(std::span<const float> samples, const DecoderState& decoder,
                                           std::stop_token stop) {
    std::lock_guard lock(mutex_);
    if (!state_) throw TavoError(QStringLiteral("The speech recogniser was released."));
    if (decoder.layerCount != models_->decoderLayerCount())
        throw TavoError(QStringLiteral("The decoder state has %1 layers but the model has %2.")
                            .arg(decoder.layerCount)
                            .arg(models_->decoderLayerCount()));
    if (stop.stop_requested()) throw RecognitionCancelled();
    if (samples.empty()) return {};
    // The library takes the sample count as an int, so a larger size would not survive the cast
    // below.
    if (samples.size() > std::size_t(INT_MAX))
        throw TavoError(QStringLiteral("The recording is too long to transcribe."));

    // Declared outside the block because `samples` may point into it until the pass ends. A
    // recording of 3000 samples gets 5000 zeros appended.
    std::vector<float> padded;
    if (samples.size() < minimumSamples) {
        padded.assign(samples.begin(), samples.end());
        padded.resize(minimumSamples, 0.0f);
        samples = padded;
    }

    // Held until the function returns, so a final pass stays counted while the engine runs and
    // previews keep to their smaller share.
    const EngineThreads::Pass pass = models_->threads().begin(use_);
    parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
    params.n_threads = pass.threads();
    params.no_context = true; // a fresh decoder state for every pass
    params.abort_callback = &stopRequested;
    // Points at this call's own parameter, which outlives the blocking engine call.
    params.abort_callback_user_data = &stop;
    const int result =
        parakeet_full_with_state(models_->context(), state_, params, samples.data(), static_cast<int>(samples.size()));
    if (result != 0) {
        // An aborted pass also returns an error code, so the token decides whether it is reported
        // as a cancellation or a failure.
        if (stop.stop_requested()) throw RecognitionCancelled();
        throw TavoError(QStringLiteral("Parakeet transcription failed (error %1).").arg(result));
    }

    // Segments are joined as bytes and decoded from UTF-8 once, so a character split between two
    // segments still comes out whole.
    std::string text;
    const int segments = parakeet_full_n_segments_from_state(state_);
    for (int i = 0; i < segments; ++i) {
        if (const char* segment = parakeet_full_get_segment_text_from_state(state_, i)) text += segment;
    }
    return QString::fromStdString(text);
}

} // namespace tavo
