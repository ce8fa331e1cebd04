#include "core/MainThread.h"
#include "speech/AudioSampleFeed.h"
#include "speech/GgmlParakeetModels.h"
#include "speech/GgmlParakeetRecognizer.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetLiveSession.h"
#include "speech/WhisperTranscriber.h"
#include "support/TinyParakeetModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <parakeet.h>

#include "BenchTool.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage = R"(Tavo's overhead around the Parakeet engine, on a tiny generated model (whose own speed
means nothing). Two figures, each the ratio of bare engine calls to Tavo's path over the
same samples (1.0: no overhead; goal >= 0.97):
- final transcription: ParakeetTranscriber-style call (recogniser wrapper + cleaning);
- live preview: a whole live session fed in 0.1 s chunks (feeding, gathering, the passes
  at their thresholds, cleaning, updates handed to the main thread) against bare calls
  at the same buffer sizes, on a thread started for them as the session starts its own.
And the fixed cost of one pass: the session hands every update to the main thread and waits
until it has been shown, two wake-ups of a sleeping thread, whose time depends on how busy the
machine is, not on the engine.
Usage: bench_parakeet_overhead
)";

} // namespace

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t chunkSize = 1600;
constexpr int rounds = 31;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BareEngine {
public:
    explicit BareEngine(const tavo::GgmlParakeetModels& models)
        : context_(models.context()), threads_(models.threadCount()), state_(parakeet_init_state(context_)) {}
    ~BareEngine() { parakeet_free_state(state_); }

    std::string transcribe(std::span<const float> samples) {
        parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
        params.n_threads = threads_;
        params.no_context = true;
        parakeet_full_with_state(context_, state_, params, samples.data(), static_cast<int>(samples.size()));
        std::string text;
        for (int i = 0; i < parakeet_full_n_segments_from_state(state_); ++i)
            text += parakeet_full_get_segment_text_from_state(state_, i);
        return text;
    }

private:
    parakeet_context* context_;
    int threads_;
    parakeet_state* state_;
};

// The buffer sizes at which a live session fed in 0.1 s chunks transcribes.
std::vector<std::size_t> livePasses(std::size_t total) {
    std::vector<std::size_t> passes;
    std::size_t threshold = tavo::ParakeetLiveSession::firstThreshold;
    for (std::size_t buffer = chunkSize; buffer <= total; buffer += chunkSize) {
        if (buffer < threshold) continue;
        passes.push_back(buffer);
        threshold = tavo::ParakeetLiveSession::nextThreshold(buffer);
    }
    return passes;
}

double liveSession(const tavo::ParakeetModels& models, const std::vector<float>& samples) {
    tavo::ParakeetLiveSession session(models);
    tavo::AudioSampleFeed feed;
    const auto start = Clock::now();
    session.start(feed.stream(), [](const QString&) {});
    for (std::size_t offset = 0; offset + chunkSize <= samples.size(); offset += chunkSize)
        feed.append(std::span<const float>(samples).subspan(offset, chunkSize));
    feed.finish();
    session.whenLoopEnds([] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return seconds(Clock::now() - start);
}

// One update handed from a worker thread to the main thread's event loop and waited for, as a
// live session does after every pass: the median in seconds.
double handshake() {
    std::vector<double> times;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            std::promise<void> shown;
            const auto begin = Clock::now();
            tavo::postToMain([&shown] { shown.set_value(); });
            shown.get_future().wait();
            times.push_back(seconds(Clock::now() - begin));
            // As between passes: the main thread has slept for about as long as a pass takes.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        tavo::postToMain([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    worker.join();
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/tiny-parakeet.bin");
    if (!tavo::test::TinyParakeetModel{}.writeTo(path)) return 1;
    const auto verified = tavo::ModelFileIntegrity::verified(path, tavo::test::TinyParakeetModel{}.bytes().size(),
                                                             *tavo::ModelFileIntegrity::sha256(path));
    // One engine thread on both sides: with several, the engine's threads wait for each other
    // at every step, and on a shared machine that waiting, not our code, decides the figures.
    auto models = tavo::GgmlParakeetModels::loadFile(*verified, 1);
    auto recognizer = models->makeRecognizer();
    BareEngine bare(*models);

    for (double length : {2.0, 8.0, 20.0}) {
        std::vector<float> samples(static_cast<std::size_t>(length * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.1f * std::sin(0.05f * float(i));
        const std::vector<std::size_t> passes = livePasses(samples.size());

        const auto bareFinal = [&] {
            const auto begin = Clock::now();
            bare.transcribe(samples);
            return seconds(Clock::now() - begin);
        };
        const auto ourFinal = [&] {
            const auto begin = Clock::now();
            tavo::WhisperTranscriber::cleaned(recognizer->transcribe(samples, tavo::DecoderState{2}));
            return seconds(Clock::now() - begin);
        };
        // A live session runs its passes on a recogniser of its own in a thread of its own: so
        // do the bare passes.
        const auto bareLive = [&] {
            BareEngine fresh(*models);
            const auto begin = Clock::now();
            std::thread([&] {
                for (std::size_t size : passes)
                    fresh.transcribe(std::span<const float>(samples).first(size));
            }).join();
            return seconds(Clock::now() - begin);
        };
        const auto ourLive = [&] { return liveSession(*models, samples); };

        // Each round times both sides back to back, alternating which goes first, and yields one
        // ratio per path; the median ratio keeps a busy machine's drift out of the figure.
        std::vector<double> times[4], finalRatios, liveRatios;
        for (int round = -1; round < rounds; ++round) { // round -1 warms up
            double t[4];
            if (round % 2 == 0) {
                t[0] = bareFinal(), t[1] = ourFinal(), t[2] = bareLive(), t[3] = ourLive();
            } else {
                t[1] = ourFinal(), t[0] = bareFinal(), t[3] = ourLive(), t[2] = bareLive();
            }
            if (round < 0) continue;
            for (int i = 0; i < 4; ++i)
                times[i].push_back(t[i]);
            finalRatios.push_back(t[0] / t[1]);
            liveRatios.push_back(t[2] / t[3]);
        }
        std::printf("%4.0f s, final transcription: bare %7.2f ms, Tavo %7.2f ms, ratio %.3f\n", length,
                    median(times[0]) * 1e3, median(times[1]) * 1e3, median(finalRatios));
        std::printf("%4.0f s, live preview (%2zu passes): bare %7.2f ms, Tavo %7.2f ms, ratio %.3f\n", length,
                    passes.size(), median(times[2]) * 1e3, median(times[3]) * 1e3, median(liveRatios));
        const double handedOver = double(passes.size()) * handshake();
        std::printf("      of which updates handed to the main thread: %.2f ms (%zu x %.0f us)\n", handedOver * 1e3,
                    passes.size(), handedOver / double(passes.size()) * 1e6);
    }
    std::printf("goal: ratio >= 0.97\n");
    return 0;
}
