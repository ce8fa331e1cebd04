/*
 * Times the same synthetic audio through two paths over one model file, a direct whisper_full call
 * and Tavo's transcriber, and prints the ratio. The model comes from the command line or is a tiny
 * one written to a temporary folder, and it must pass the integrity check before the transcriber
 * can be built from it. Each path runs once untimed, then the two take turns and the medians are
 * compared. A failed setup step ends the program with exit code 1.
 */
#include "speech/ModelFileIntegrity.h"
#include "speech/WhisperTranscriber.h"
#include "support/TinyWhisperModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <whisper.h>

#include "BenchTool.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(Tavo's transcription call against a bare whisper_full on the same samples and model: the
difference is what Tavo adds (parameters, padding, text gathering, the output filter).
Usage: bench_transcribe [model.bin [seconds]]  (default: the tests' tiny model, 40 s of audio)
)";

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A 180 Hz tone that swells and fades with a 1 Hz sine, plus faint noise, at 16000 samples per
// second. The fixed seed gives every run the same samples, so timings of different runs stay
// comparable.
std::vector<float> speechLike(std::size_t count) {
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / 16000.0f;
        samples[i] = 0.2f * std::sin(6.2831853f * 180.0f * t) * std::sin(6.2831853f * t) + noise(random);
    }
    return samples;
}

// Takes its own copy to sort, so the caller's order stays. `values` must not be empty; of 9 sorted
// values it returns index 4, of 3 index 1.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString model =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.filePath(QStringLiteral("ggml-tiny-random.bin"));
    if (argc <= 1 && !tavo::test::TinyWhisperModel::write(model)) return 1;
    const double audioSeconds = argc > 2 ? std::atof(argv[2]) : 40.0;
    const std::vector<float> samples = speechLike(static_cast<std::size_t>(audioSeconds * 16000));

    // The bench vouches for the file itself: its own digest is the expected one.
    const auto verified = tavo::ModelFileIntegrity::verified(model, QFileInfo(model).size(),
                                                             tavo::ModelFileIntegrity::sha256(model).value_or(""));
    if (!verified) return 1;
    tavo::WhisperTranscriber transcriber(*verified, QStringLiteral("en"));

    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = false;
    whisper_context* bare = whisper_init_from_file_with_params(QFile::encodeName(model).constData(), contextParams);
    if (!bare) return 1;
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // The bare call takes its thread count from Tavo's own functions; a different count would show
    // up in the ratio as a difference between the two paths.
    params.n_threads = tavo::WhisperTranscriber::threadCount(tavo::WhisperTranscriber::activeCoreCount());
    params.no_timestamps = true;
    params.print_progress = false;
    params.print_realtime = false;
    params.language = "en";
    params.suppress_blank = true;

    std::vector<double> ours, theirs;
    const int rounds = argc > 1 ? 3 : 9;
    transcriber.transcribe(samples); // warm-up, both
    whisper_full(bare, params, samples.data(), static_cast<int>(samples.size()));
    // The paths alternate within each round, so a slow change in the machine's load or clock speed
    // falls on both and not on one.
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        whisper_full(bare, params, samples.data(), static_cast<int>(samples.size()));
        theirs.push_back(seconds(start));
        start = Clock::now();
        transcriber.transcribe(samples);
        ours.push_back(seconds(start));
    }
    whisper_free(bare);
    std::printf("model %s, %.0f s of audio, %d threads\n", qPrintable(QFileInfo(model).fileName()), audioSeconds,
                params.n_threads);
    std::printf("bare whisper_full:  %.4f s median of %d\n", median(theirs), rounds);
    std::printf("Tavo transcribe:    %.4f s median of %d\n", median(ours), rounds);
    // Above 1 means Tavo was faster: 1.94 s bare against 2.00 s for Tavo gives 0.97, just at the
    // goal.
    std::printf("speed ratio bare/Tavo: %.3f (goal >= 0.97)\n", median(theirs) / median(ours));
    return 0;
}
