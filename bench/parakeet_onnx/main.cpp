// Parakeet TDT 0.6B on today's engine (ggml, 16-bit weights) against ONNX Runtime on float32 and
// int8 graphs of the same shapes, side by side on this machine. All weights are random: compute
// time depends on the shapes, not the values. The ggml file is the recognition-speed
// benchmark's real-shape file; the ONNX graphs come from make_models.py (run make_models.sh
// first). Every pass is a whole recognition: features, encoder, then the greedy TDT decoder and
// joiner loop, which emits one token every three encoder frames on both sides (4.2 tokens a
// second, the rate of dictated speech).
#include "BareParakeet.h"
#include "BenchSpeech.h"
#include "LogMel.h"
#include "OnnxRuntime.h"

#include "core/ProcessorLoad.h"
#include "platform/AudioFileLoader.h"
#include "speech/GgmlParakeetModels.h"
#include "speech/WhisperTranscriber.h"
#include "support/MediaFixtures.h"
#include "support/RealShapeModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <parakeet.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed by --help and after an unknown argument. --memory-of and --ggml-file are left out
// because the program passes them only to its own child processes.
constexpr const char* usage = R"(Usage: bench_parakeet_onnx [options]

Parakeet TDT 0.6B with random weights and the real shapes: today's ggml f16 engine against
ONNX Runtime (the pinned voice-runtime package's libonnxruntime.so) on float32 and int8 graphs,
on espeak-ng speech. Make the ONNX graphs first (3.2 GB, under a minute):
  bench/parakeet_onnx/make_models.sh [DIR]

Options:
  --models DIR         folder of the ONNX graphs (default: ~/.cache/tavo-bench/parakeet-onnx)
  --runtimes LIST      of ggml, int8, fp32, int8s (default: ggml,int8,fp32); the first is the
                       reference of "vs ggml". int8s: signed int8 weights (make_models.sh DIR
                       --precisions int8s)
  --clips 5,30,120     clip lengths in seconds
  --rounds N           timed rounds per clip and per thread count (default 5); each round runs
                       every runtime once, starting with a different one each time
  --threads N          threads of the main table (default: the engine's, from the active cores)
  --sweep 2,4,6,8      thread counts of the sweep over the clips up to 30 s (default: 2, 4,
                       cores - 2, cores)
  --no-sweep           no thread sweep
  --no-memory          no memory figures (each runtime loaded alone in a process of its own)
  --onnxruntime PATH   libonnxruntime.so to open
  --scratch DIR        folder for the ggml model file (1.2 GB, deleted at the end)
  --help               this text

Memory: the timing runs hold every runtime in one process. Alone at 120 s, ggml peaks near
2.0 GB and int8 near 1.5 GB; fp32 is expected near 3 GB (its weights are 2.5 GB), so about
6.5 GB together. Leave out fp32, or 120 s, to stay under 4 GB.

Figures: medians; RTF = seconds of work per second of audio; "vs ggml" = median of the paired
ratios: the first runtime's time (ggml's by default) / this runtime's time, above 1 when this
one is faster; "others" = cores' worth of work other programs did meanwhile.
)";

using Clock = std::chrono::steady_clock;
// The clock is steady, so a change of the system time during a run cannot distort a figure.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Takes a copy because it sorts. An even count gives the mean of the middle two: {1, 2, 3, 10}
// gives 2.5. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Finds the line that starts with `field`, then skips the name and its colon. For "VmRSS:  2097152
// kB" atof passes over the blanks and stops at the unit, giving 2097152. A field that is not there
// gives 0.
double statusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1);
    return 0;
}
// The kernel reports kB, so two divisions by 1024 give GB of 2^30 bytes: 2097152 becomes 2.0.
double residentGb() { return statusField("VmRSS") / (1024.0 * 1024.0); }
// This is the highest resident size since the process started. It never falls, so a later reading
// includes all earlier peaks.
double peakGb() { return statusField("VmHWM") / (1024.0 * 1024.0); }

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " (5 min: " + five + ")";
}

// One meter shared by both tables. They call it in pairs: the first call, whose result is dropped,
// opens the interval, and the second returns the load over it.
tavo::ProcessorLoad& otherLoad() {
    static tavo::ProcessorLoad load({"/proc/stat", "/proc/self/stat", std::chrono::milliseconds(0)});
    return load;
}

// The scratch folder, removed also when the run is interrupted: the ggml file is 1.2 GB.
char scratchFolder[4096];
// Leaving through _exit skips destructors, so the temporary folder's own clean-up would not run; a
// child running rm does the work instead. An empty `scratchFolder` means there is nothing to
// remove.
void removeScratchAndExit(int signal) {
    if (scratchFolder[0]) {
        const pid_t child = fork(); // only async-signal-safe calls here
        if (child == 0) {
            execlp("rm", "rm", "-rf", scratchFolder, static_cast<char*>(nullptr));
            _exit(1);
        }
        // Waiting keeps this process alive until the folder has been dealt with.
        if (child > 0) waitpid(child, nullptr, 0);
    }
    // The shell's convention for death by a signal: SIGINT, number 2, gives 130.
    _exit(128 + signal);
}

using tavo::bench::clip;
using tavo::bench::speech;

// One recognition pass, split as both engines allow.
struct Pass {
    // All in seconds. The three stages stay 0 when an engine can give only the total.
    double total = 0, features = 0, encoder = 0, decode = 0;
    int tokens = 0;
};

// The tables see each runtime through this interface alone. The thread count comes with every
// pass, so one engine can serve a whole sweep, and each engine fills in its own times, which lets
// it keep preparation out of them.
class Engine {
public:
    virtual ~Engine() = default;
    virtual Pass run(std::span<const float> samples, int threads) = 0;
};

// Today's engine, called as the recognition-speed benchmark's bare calls are.
class GgmlEngine : public Engine {
public:
    // The exception ends the program through the handler in `main`.
    explicit GgmlEngine(const QString& path) : bare_(path) {
        if (!bare_.ok()) throw std::runtime_error("the ggml model did not load");
    }

    Pass run(std::span<const float> samples, int threads) override {
        const tavo::bench::BareParakeet::Pass bare = bare_.transcribe(samples, threads);
        Pass pass;
        pass.total = seconds(bare.start, bare.end);
        // The first token is what marks the end of the encoder here, so without one the pass
        // cannot be split. The encoder's share therefore runs up to that token, whereas the ONNX
        // side ends it when the encoder session returns.
        if (bare.reachedToken) {
            pass.features = seconds(bare.start, bare.encoderBegin);
            pass.encoder = seconds(bare.encoderBegin, bare.firstToken);
            pass.decode = seconds(bare.firstToken, bare.end);
        }
        pass.tokens = bare.tokens;
        return pass;
    }

private:
    tavo::bench::BareParakeet bare_;
};

// The three graphs on ONNX Runtime, one session each (as the voice runtime's recognisers run
// them), and our own greedy TDT loop.
class OnnxEngine : public Engine {
public:
    // These fix how `decode` reads the joiner's scores: indices 0 to 1023 are tokens, 1024 is
    // blank, and the durations start at 1025. They must match the exported graphs, as nothing
    // compares the two.
    static constexpr int vocabulary = 1024, blank = vocabulary, encoderWidth = 1024, predictionWidth = 640,
                         predictionLayers = 2, maxSymbolsPerFrame = 10;
    // Frames to skip, looked up by the position of the best duration score.
    static constexpr int durations[] = {0, 1, 2, 3, 4};

    OnnxEngine(std::shared_ptr<const ort::Runtime> runtime, QString folder, QString precision, int threads)
        : runtime_(std::move(runtime)), folder_(std::move(folder)), precision_(std::move(precision)) {
        load(threads);
    }

    Pass run(std::span<const float> samples, int threads) override {
        // A session's thread count is fixed when it is created, so another count means loading all
        // three graphs again. This happens before the clock starts and is not part of the pass.
        if (threads != threads_) load(threads);
        Pass pass;
        const auto start = Clock::now();
        int frames = 0;
        std::vector<float> features = mel_.compute(samples, frames);
        const auto featuresDone = Clock::now();
        // The tensors below only borrow `length` and `features`, so both must stay alive and
        // unmoved until the encoder has run.
        std::int64_t length = frames;
        const ort::Value input = runtime_->floats(features.data(), {1, LogMel::bands, frames});
        const ort::Value lengthValue = runtime_->int64s(&length, {1});
        std::vector<ort::Value> encoded =
            encoder_->run({"audio_signal", "length"}, {&input, &lengthValue}, {"outputs", "encoded_lengths"});
        const auto encoderDone = Clock::now();
        // The batch holds one clip, so the first entry of the lengths is the only one needed.
        pass.tokens = decode(encoded[0], static_cast<int>(encoded[1].int64s()[0]));
        const auto end = Clock::now();
        pass.total = seconds(start, end);
        pass.features = seconds(start, featuresDone);
        pass.encoder = seconds(featuresDone, encoderDone);
        pass.decode = seconds(encoderDone, end);
        return pass;
    }

private:
    void load(int threads) {
        // Builds names such as folder/encoder.int8.onnx, the same pattern `main` checks for before
        // anything is loaded.
        const auto path = [&](const char* kind) {
            return QFile::encodeName(folder_ + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('.') + precision_ +
                                     QStringLiteral(".onnx"))
                .toStdString();
        };
        encoder_.reset(); // never two copies of the weights at once
        decoder_.reset();
        joiner_.reset();
        encoder_ = std::make_unique<ort::Session>(runtime_, path("encoder"), threads);
        decoder_ = std::make_unique<ort::Session>(runtime_, path("decoder"), threads);
        joiner_ = std::make_unique<ort::Session>(runtime_, path("joiner"), threads);
        threads_ = threads;
    }

    // Greedy TDT decoding: at each step the joiner scores one encoder frame against the
    // prediction network's output; a token other than blank advances the prediction network,
    // and the predicted duration skips frames.
    int decode(const ort::Value& encoded, int validFrames) {
        const std::vector<std::int64_t> shape = encoded.shape(); // (1, 1024, frames)
        const auto total = static_cast<int>(shape[2]);
        // Frames past the reported length are padding and are not decoded; the minimum also keeps
        // reads inside the tensor.
        const int frames = std::min(total, validFrames);
        const float* data = encoded.floats();
        // The encoder stores all frames of one channel together, while the joiner takes one frame
        // as 1024 adjacent floats, so the data is transposed once up front. The source stride is
        // `total`, not `frames`: with 63 frames in the tensor, channel 2 of frame 3 moves from
        // index 2 * 63 + 3 = 129 to 3 * 1024 + 2 = 3074.
        std::vector<float> rows(static_cast<std::size_t>(frames) * encoderWidth); // frame-major
        for (int c = 0; c < encoderWidth; ++c)
            for (int t = 0; t < frames; ++t)
                rows[static_cast<std::size_t>(t) * encoderWidth + c] = data[static_cast<std::size_t>(c) * total + t];

        // 2 layers of 640 values, 1280 zeros. Both initial states can share the buffer because
        // they are only inputs.
        std::vector<float> zeros(predictionLayers * predictionWidth, 0.0f);
        // Decoding starts from blank, as no token has been emitted yet.
        std::int64_t target = blank;
        // The tensor borrows `target`, so assigning to that variable later changes the decoder's
        // input without building a new tensor.
        const ort::Value targetValue = runtime_->int64s(&target, {1, 1});
        std::vector<ort::Value> state; // decoder_out, h, c
        {
            const ort::Value h = runtime_->floats(zeros.data(), {predictionLayers, 1, predictionWidth});
            const ort::Value c = runtime_->floats(zeros.data(), {predictionLayers, 1, predictionWidth});
            // This first run gives the joiner a prediction to work with before the first frame.
            // The order of the output names sets the indices used below: 0 is the output, 1 and 2
            // are the states.
            state = decoder_->run({"targets", "states.h", "states.c"}, {&targetValue, &h, &c},
                                  {"decoder_out", "states.h_out", "states.c_out"});
        }
        int tokens = 0, symbols = 0;
        // `t` moves only by `skip`, so one frame can give several tokens and others can be passed
        // over unread.
        for (int t = 0; t < frames;) {
            const ort::Value frame =
                runtime_->floats(rows.data() + static_cast<std::size_t>(t) * encoderWidth, {1, encoderWidth});
            // Views the decoder's output under the two-dimensional shape the joiner takes, without
            // copying. The memory still belongs to `state[0]`.
            const ort::Value prediction = runtime_->floats(state[0].floats(), {1, predictionWidth});
            const std::vector<ort::Value> logits =
                joiner_->run({"encoder_out", "decoder_out"}, {&frame, &prediction}, {"logits"});
            const float* scores = logits[0].floats();
            // The range covers 1025 scores, blank included. On a tie the lowest index wins.
            const int token = static_cast<int>(std::max_element(scores, scores + vocabulary + 1) - scores);
            const float* durationScores = scores + vocabulary + 1;
            // Only the five values after the token scores are compared. If the fourth is highest,
            // the skip is 3 frames.
            int skip =
                durations[std::max_element(durationScores, durationScores + std::size(durations)) - durationScores];
            // Blank leaves the target and the states alone, so the next frame is scored against
            // the same prediction.
            if (token != blank) {
                ++tokens;
                ++symbols;
                target = token;
                // The old states are read during the run and released only when the result is
                // assigned. `prediction` borrows from the old output, so it must not be read after
                // this.
                state = decoder_->run({"targets", "states.h", "states.c"}, {&targetValue, &state[1], &state[2]},
                                      {"decoder_out", "states.h_out", "states.c_out"});
            }
            // Guarantees that the loop ends. A blank with duration 0 would score the same frame
            // with the same prediction for ever, and tokens with duration 0 could pile up on one
            // frame: the tenth in a row makes `symbols` 10 and forces a step of 1.
            if (skip == 0 && (token == blank || symbols >= maxSymbolsPerFrame)) skip = 1;
            // The limit counts tokens on one frame, so any move forward starts it again.
            if (skip > 0) symbols = 0;
            t += skip;
        }
        return tokens;
    }

    // Tensors made during a pass keep only a plain pointer to the runtime; this share keeps it
    // alive for them.
    std::shared_ptr<const ort::Runtime> runtime_;
    QString folder_, precision_;
    LogMel mel_;
    std::unique_ptr<ort::Session> encoder_, decoder_, joiner_;
    int threads_ = 0;
};

// Defaults for the command line. `threads` at 0 and an empty `sweep` mean not chosen yet; `main`
// fills both in, because they depend on the machine.
struct Options {
    QString models = QDir::homePath() + QStringLiteral("/.cache/tavo-bench/parakeet-onnx");
    QStringList runtimes = {QStringLiteral("ggml"), QStringLiteral("int8"), QStringLiteral("fp32")};
    std::vector<double> clips = {5, 30, 120};
    int rounds = 5;
    int threads = 0;
    std::vector<int> sweep;
    bool doSweep = true;
    bool memory = true;
    QString onnxRuntime = QStringLiteral(TAVO_ONNXRUNTIME_PATH);
    QString scratch = QDir::tempPath();
    // Internal: measure one runtime's memory alone, on this ggml file.
    QString memoryOf, ggmlFile;
};

// Empty parts are dropped, and text that is not a number becomes 0: "5,,x" gives {5, 0}. `main`
// later removes such zeros from the clips and the sweep.
std::vector<double> numbers(const QString& list) {
    std::vector<double> values;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.toDouble());
    return values;
}

// The library is opened when the first ONNX engine needs it and is then shared through `runtime`,
// so a run with ggml alone never opens it. For the other runtimes the name doubles as the
// precision in the graphs' file names.
std::unique_ptr<Engine> makeEngine(const QString& name, const Options& options,
                                   std::shared_ptr<const ort::Runtime>& runtime, const QString& ggmlFile, int threads) {
    if (name == QLatin1String("ggml")) return std::make_unique<GgmlEngine>(ggmlFile);
    if (!runtime) runtime = ort::Runtime::open(QFile::encodeName(options.onnxRuntime).toStdString());
    return std::make_unique<OnnxEngine>(runtime, options.models, name, threads);
}

// One runtime alone in this process: its load time, resident memory and peaks per clip.
int measureMemory(const Options& options, const std::vector<float>& samples) {
    // The library is opened before the baseline is taken, so neither its own memory nor its
    // opening time counts towards the model.
    std::shared_ptr<const ort::Runtime> runtime;
    if (options.memoryOf != QLatin1String("ggml"))
        runtime = ort::Runtime::open(QFile::encodeName(options.onnxRuntime).toStdString());
    const double before = residentGb();
    const auto start = Clock::now();
    const std::unique_ptr<Engine> engine =
        makeEngine(options.memoryOf, options, runtime, options.ggmlFile, options.threads);
    const double load = since(start);
    const double loaded = residentGb();
    std::printf("  %-5s %8.2f s %9.2f GB", qPrintable(options.memoryOf), load, loaded - before);
    for (double s : options.clips) {
        // The pass is run only for its memory use; its times are ignored.
        engine->run(clip(samples, s), options.threads);
        // The peak never falls, so a short clip listed after a long one shows at least the long
        // one's figure. Rising clip lengths give the clearest columns.
        std::printf(" %8.2f GB", peakGb() - before);
    }
    std::printf("\n");
    return 0;
}

// Prints one row per clip and runtime. Each runtime first makes an untimed pass, then every round
// runs all of them once, so the ratios compare passes made close together and a slow change in the
// machine's load touches both sides.
void runTable(const std::vector<std::pair<QString, Engine*>>& engines, const std::vector<float>& samples,
              const Options& options) {
    std::printf("\n%d threads, %d rounds (load average %s):\n", options.threads, options.rounds, loadAverage().c_str());
    std::printf("  %-6s %-5s %8s %9s %9s %9s %7s %7s %8s %7s\n", "clip", "run", "total s", "features", "encoder",
                "decode", "RTF", "tokens", "vs ggml", "others");
    for (double s : options.clips) {
        const std::span<const float> samples_ = clip(samples, s);
        for (const auto& [name, engine] : engines)
            engine->run(samples_, options.threads); // warm-up
        std::map<QString, std::vector<Pass>> passes;
        std::vector<std::vector<double>> ratios(engines.size());
        // Opens the interval after the warm-up, so that "others" covers just the timed rounds and
        // their pauses.
        otherLoad().otherBusyCores();
        for (int round = 0; round < options.rounds; ++round) {
            std::vector<double> totals(engines.size());
            for (std::size_t k = 0; k < engines.size(); ++k) {
                // With three runtimes, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so no
                // runtime always follows the same idle or busy moment.
                const std::size_t i = (k + static_cast<std::size_t>(round)) % engines.size(); // alternate the order
                std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the last one's threads settle
                const Pass pass = engines[i].second->run(samples_, options.threads);
                passes[engines[i].first].push_back(pass);
                // Stored by runtime and not by turn, so the ratios below pair correctly whatever
                // the order was.
                totals[i] = pass.total;
            }
            // With totals of 2.0 s and 1.0 s the second runtime gets 2.00, twice as fast. The
            // reference itself gets 1.
            for (std::size_t i = 0; i < engines.size(); ++i)
                ratios[i].push_back(totals[0] / totals[i]); // the first runtime is the reference
        }
        // One figure for the whole clip, repeated on each of its rows.
        const double others = otherLoad().otherBusyCores();
        for (std::size_t i = 0; i < engines.size(); ++i) {
            const std::vector<Pass>& p = passes[engines[i].first];
            // Takes the median of each column separately, so the stages need not add up to the
            // printed total.
            const auto field = [&](double Pass::*member) {
                std::vector<double> v;
                for (const Pass& pass : p)
                    v.push_back(pass.*member);
                return median(v);
            };
            // RTF divides the median total by the clip length: 1.5 s for 30 s of speech is 0.050.
            // The token count is the last pass's.
            std::printf("  %4.0f s %-5s %8.3f %9.3f %9.3f %9.3f %7.3f %7d %8.2f %7.1f\n", s,
                        qPrintable(engines[i].first), field(&Pass::total), field(&Pass::features),
                        field(&Pass::encoder), field(&Pass::decode), field(&Pass::total) / s, p.back().tokens,
                        median(ratios[i]), others);
        }
    }
}

// Repeats the paired rounds for each thread count but keeps only whole-pass times. Longer clips
// are left out to limit the running time; if none remain, nothing is printed.
void runSweep(const std::vector<std::pair<QString, Engine*>>& engines, const std::vector<float>& samples,
              const Options& options) {
    std::vector<double> lengths = options.clips;
    std::erase_if(lengths, [](double s) { return s > 30; });
    if (lengths.empty()) return;
    // One round: each runtime once, the first in turn, a pause between passes so the last
    // runtime's worker threads are asleep before the next one starts.
    std::printf("\nWhole passes by thread count (median of %d alternating rounds; load average %s):\n", options.rounds,
                loadAverage().c_str());
    std::printf("  %-8s %-5s", "threads", "run");
    for (double s : lengths)
        std::printf(" %7.0f s %7s", s, "vs ggml");
    std::printf(" %7s\n", "others");
    for (int threads : options.sweep) {
        // Opened before the warm-up passes, so unlike in the main table "others" also covers the
        // session reloads. It is one figure for all clip lengths at this thread count.
        otherLoad().otherBusyCores();
        // Clip length, then runtime, then one value per round. The keys are looked up with the
        // very values that made them, so comparing doubles exactly works here.
        std::map<double, std::vector<std::vector<double>>> totals, ratios;
        for (double s : lengths) {
            const std::span<const float> samples_ = clip(samples, s);
            totals[s].assign(engines.size(), {});
            ratios[s].assign(engines.size(), {});
            // Only the first clip length at a new thread count makes the ONNX engines reload; the
            // following ones find the count unchanged.
            for (const auto& [name, engine] : engines)
                engine->run(samples_, threads); // warm-up (and the ONNX sessions reload with these threads)
            for (int round = 0; round < options.rounds; ++round) {
                std::vector<double> t(engines.size());
                for (std::size_t k = 0; k < engines.size(); ++k) {
                    const std::size_t i = (k + static_cast<std::size_t>(round)) % engines.size();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    // The time comes from the engine's own clock, so the pause before it is not
                    // counted.
                    t[i] = engines[i].second->run(samples_, threads).total;
                    totals[s][i].push_back(t[i]);
                }
                for (std::size_t i = 0; i < engines.size(); ++i)
                    ratios[s][i].push_back(t[0] / t[i]);
            }
        }
        const double others = otherLoad().otherBusyCores();
        for (std::size_t i = 0; i < engines.size(); ++i) {
            std::printf("  %-8d %-5s", threads, qPrintable(engines[i].first));
            for (double s : lengths)
                std::printf(" %9.3f %7.2f", median(totals[s][i]), median(ratios[s][i]));
            std::printf(" %7.1f\n", others);
        }
    }
}

} // namespace

// Runs in one of two ways. Normally it checks the options and graphs, makes the speech and the
// ggml file, starts one child per runtime for the memory figures, then loads every runtime here
// and prints the tables. With --memory-of it is such a child and prints a single row. It returns 2
// for unusable arguments and 1 for a failure while working.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Children write to the same output. Flushing at each line end keeps the table's header ahead
    // of their rows even when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    const int cores = tavo::WhisperTranscriber::activeCoreCount();
    // May hold duplicates or values below 1, which are removed after parsing: with 2 cores this is
    // {2, 4, 0, 2} and ends as {2, 4}.
    options.sweep = {2, 4, cores - 2, cores};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Steps `i` past the value so the loop does not read it as an option. A missing value
        // gives an empty string, which converts to 0 as a number.
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == QLatin1String("--models")) {
            options.models = value();
        } else if (a == QLatin1String("--runtimes")) {
            options.runtimes = value().split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--clips")) {
            options.clips = numbers(value());
        } else if (a == QLatin1String("--rounds")) {
            // At least one round is needed, since the table reads the last pass of each runtime.
            // Text that is not a number also ends as 1.
            options.rounds = std::max(1, value().toInt());
        } else if (a == QLatin1String("--threads")) {
            options.threads = value().toInt();
        } else if (a == QLatin1String("--sweep")) {
            options.sweep.clear();
            for (double n : numbers(value()))
                options.sweep.push_back(static_cast<int>(n));
        } else if (a == QLatin1String("--no-sweep")) {
            options.doSweep = false;
        } else if (a == QLatin1String("--no-memory")) {
            options.memory = false;
        } else if (a == QLatin1String("--onnxruntime")) {
            options.onnxRuntime = value();
        } else if (a == QLatin1String("--scratch")) {
            options.scratch = value();
        } else if (a == QLatin1String("--memory-of")) {
            options.memoryOf = value();
        } else if (a == QLatin1String("--ggml-file")) {
            options.ggmlFile = value();
        } else {
            std::fprintf(stderr, "unknown argument %s\n\n%s", qPrintable(a), usage);
            return 2;
        }
    }
    // The names become parts of file names, so a mistyped one is reported here and not as a
    // missing graph.
    for (const QString& r : options.runtimes) {
        if (r != QLatin1String("ggml") && r != QLatin1String("int8") && r != QLatin1String("fp32") &&
            r != QLatin1String("int8s")) {
            std::fprintf(stderr, "unknown runtime %s (ggml, int8, fp32, int8s)\n", qPrintable(r));
            return 2;
        }
    }
    // Sorting comes first because std::unique removes only neighbouring duplicates.
    std::sort(options.sweep.begin(), options.sweep.end());
    options.sweep.erase(std::remove_if(options.sweep.begin(), options.sweep.end(), [](int n) { return n < 1; }),
                        options.sweep.end());
    options.sweep.erase(std::unique(options.sweep.begin(), options.sweep.end()), options.sweep.end());
    // Drops entries that did not parse as well as real zeros; the RTF divides by this length.
    std::erase_if(options.clips, [](double s) { return s <= 0; });
    if (options.clips.empty() || options.runtimes.isEmpty()) return 2;
    // Settled before the children start, so that they are given the same count as the main table.
    if (options.threads < 1) options.threads = tavo::GgmlParakeetModels::defaultThreadCount();
    tavo::GgmlParakeetModels::silenceLibraryLog();

    // Missing graphs are reported now, before time goes into the speech and the large ggml file.
    for (const QString& r : options.runtimes) {
        if (r == QLatin1String("ggml")) continue;
        for (const char* kind : {"encoder", "decoder", "joiner"}) {
            const QString path = options.models + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('.') + r +
                                 QStringLiteral(".onnx");
            if (!QFileInfo::exists(path)) {
                std::fprintf(stderr, "%s is missing: run bench/parakeet_onnx/make_models.sh %s\n", qPrintable(path),
                             qPrintable(options.models));
                return 1;
            }
        }
    }

    // Qt replaces the X's to make a unique name and deletes the folder when this object is
    // destroyed, which covers every return below.
    QTemporaryDir folder(options.scratch + QStringLiteral("/tavo-bench-XXXXXX"));
    if (!folder.isValid()) return 1;
    const QByteArray folderPath = QFile::encodeName(folder.path());
    // The strict comparison leaves room for the terminating zero, which the copy includes. With a
    // longer path the signals keep their default action.
    if (options.memoryOf.isEmpty() && folderPath.size() < qsizetype(sizeof scratchFolder)) {
        // Filled before the handlers are installed, so they never see a half-written path.
        std::memcpy(scratchFolder, folderPath.constData(), std::size_t(folderPath.size()) + 1);
        std::signal(SIGINT, removeScratchAndExit);
        std::signal(SIGTERM, removeScratchAndExit);
    }
    // Speech is made once, for the longest clip; the shorter clips are cut from it.
    const std::vector<float> samples =
        speech(*std::max_element(options.clips.begin(), options.clips.end()), folder.path());
    if (samples.empty()) {
        std::fprintf(stderr, "espeak-ng or FFmpeg could not make the speech\n");
        return 1;
    }

    try {
        // A child stops here: it uses the ggml file its parent wrote and prints only its own row.
        if (!options.memoryOf.isEmpty()) return measureMemory(options, samples);

        std::printf("Parakeet TDT 0.6B, random weights, real shapes; %d active cores; load average %s\n", cores,
                    loadAverage().c_str());
        // Stays empty when ggml is not among the runtimes, which is tested again before the
        // children are started.
        QString ggmlFile;
        if (options.runtimes.contains(QLatin1String("ggml"))) {
            ggmlFile = folder.path() + QStringLiteral("/parakeet.bin");
            const tavo::test::ParakeetShape shape = tavo::test::ParakeetShape::v2F16();
            if (!tavo::test::writeParakeetModel(ggmlFile, shape, 3)) return 1;
            // Printing both sizes shows whether the random file really has the published model's
            // shape.
            std::printf("  ggml: %s, %lld bytes (published %lld)\n", qPrintable(shape.name),
                        static_cast<long long>(QFileInfo(ggmlFile).size()),
                        static_cast<long long>(shape.publishedSize));
        }
        for (const QString& r : options.runtimes) {
            if (r == QLatin1String("ggml")) continue;
            qint64 bytes = 0;
            // Adds up the graph and any files beside it with the same stem. The dot after the name
            // keeps "encoder.int8.*" from matching the int8s files.
            for (const QFileInfo& file :
                 QDir(options.models).entryInfoList({QStringLiteral("encoder.") + r + QStringLiteral(".*")}))
                bytes += file.size();
            std::printf("  %s: ONNX encoder %lld bytes (with its weights file) in %s\n", qPrintable(r),
                        static_cast<long long>(bytes), qPrintable(options.models));
        }

        // Done before this process loads any engine, so the parent's models do not take up memory
        // beside the child's.
        if (options.memory) {
            std::printf("\nEach runtime alone in a process (%d threads; peak = highest resident after each clip, "
                        "load included):\n  %-5s %10s %12s",
                        options.threads, "run", "load", "resident");
            for (double s : options.clips)
                std::printf(" %5.0f s peak", s);
            std::printf("\n");
            for (const QString& r : options.runtimes) {
                // The user's own arguments come first and the added ones last. The parser lets the
                // last occurrence win, so the resolved thread count replaces any earlier
                // --threads.
                QStringList forwarded = args;
                forwarded << QStringLiteral("--memory-of") << r << QStringLiteral("--threads")
                          << QString::number(options.threads);
                if (!ggmlFile.isEmpty()) forwarded << QStringLiteral("--ggml-file") << ggmlFile;
                // Waits for the child, so the runtimes are measured one at a time. A crash or a
                // failure to start also gives a non-zero result and ends the run.
                if (QProcess::execute(app.applicationFilePath(), forwarded) != 0) return 1;
            }
        }

        std::shared_ptr<const ort::Runtime> runtime;
        std::vector<std::unique_ptr<Engine>> owned;
        // Plain pointers for the tables, in the order of --runtimes, which makes the first one the
        // reference. They stay valid as `owned` grows, because the engines themselves do not move.
        std::vector<std::pair<QString, Engine*>> engines;
        std::printf("\nAll runtimes in this process, loaded in");
        for (const QString& r : options.runtimes) {
            // The first ONNX runtime's time includes opening the library, unlike its load time in
            // the memory table.
            const auto start = Clock::now();
            owned.push_back(makeEngine(r, options, runtime, ggmlFile, options.threads));
            engines.emplace_back(r, owned.back().get());
            std::printf(" %s %.2f s", qPrintable(r), since(start));
        }
        // Null when only ggml was chosen.
        if (runtime) std::printf(" (ONNX Runtime %s)", runtime->version().c_str());
        std::printf("; resident %.2f GB\n", residentGb());
        runTable(engines, samples, options);
        if (options.doSweep) runSweep(engines, samples, options);
        std::printf("\nPeak resident of this process: %.2f GB\n", peakGb());
    } catch (const std::exception& error) {
        // Failures from either engine end up here. Returning normally lets the temporary folder be
        // destroyed, and the ggml file with it.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
