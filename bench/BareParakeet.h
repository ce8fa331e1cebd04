#pragma once
// Parakeet called directly, with no Tavo code around it: what the benchmarks compare against.
// The pass records when the encoder began and when the first token came (which follows the
// encoder at once: one decoder step), so callers can split features, encoder and decoding.
#include <QFile>
#include <QString>

#include <parakeet.h>

#include <chrono>
#include <span>

namespace tavo::bench {

class BareParakeet {
public:
    using Clock = std::chrono::steady_clock;
    struct Pass {
        Clock::time_point start, encoderBegin, firstToken, end;
        bool reachedToken = false; // encoderBegin and firstToken are set
        int tokens = 0;
    };

    explicit BareParakeet(const QString& path) {
        parakeet_context_params params = parakeet_context_default_params();
        params.use_gpu = false; // as Tavo's engine
        context_ = parakeet_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params);
        if (context_) state_ = parakeet_init_state(context_);
    }
    ~BareParakeet() {
        if (state_) parakeet_free_state(state_);
        if (context_) parakeet_free(context_);
    }
    BareParakeet(const BareParakeet&) = delete;
    BareParakeet& operator=(const BareParakeet&) = delete;
    bool ok() const { return state_ != nullptr; }
    parakeet_context* context() const { return context_; }

    Pass transcribe(std::span<const float> samples, int threads) {
        Pass pass;
        parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
        params.n_threads = threads;
        params.no_context = true;
        params.encoder_begin_callback = [](parakeet_context*, parakeet_state*, void* data) {
            static_cast<Pass*>(data)->encoderBegin = Clock::now();
            return true;
        };
        params.encoder_begin_callback_user_data = &pass;
        params.new_token_callback = [](parakeet_context*, parakeet_state*, const parakeet_token_data*, void* data) {
            auto* p = static_cast<Pass*>(data);
            if (!p->reachedToken) p->firstToken = Clock::now(), p->reachedToken = true;
        };
        params.new_token_callback_user_data = &pass;
        pass.start = Clock::now();
        parakeet_full_with_state(context_, state_, params, samples.data(), static_cast<int>(samples.size()));
        pass.end = Clock::now();
        for (int s = 0; s < parakeet_full_n_segments_from_state(state_); ++s)
            pass.tokens += parakeet_full_n_tokens_from_state(state_, s);
        return pass;
    }

private:
    parakeet_context* context_ = nullptr;
    parakeet_state* state_ = nullptr;
};

} // namespace tavo::bench
