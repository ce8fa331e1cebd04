/*
 * Measures recognition through Tavo's transcribers against direct engine calls, on generated model
 * files and synthetic speech. Unless exactly one model is named, main() starts itself again once
 * per model and joins the exit codes; with one, it makes speech for the longest clip and hands it
 * to runParakeet() or runWhisper() through the models() table. Those write the model file, vouch
 * for it, load both sides, warm them up and time them in pairs, one table row per clip. Memory
 * figures come from this process's /proc entries, so they depend on the order of loading,
 * resetting the peak and transcribing.
 */
#include "core/ProcessorLoad.h"
#include "platform/AudioFileLoader.h"
#include "speech/EngineThreads.h"
#include "speech/GgmlParakeetModels.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetTranscriber.h"
#include "speech/WhisperTranscriber.h"
#include "support/MediaFixtures.h"
#include "support/RealShapeModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <parakeet.h>
#include <whisper.h>

#include <sys/wait.h>
#include <unistd.h>

#include "BareParakeet.h"
#include "BenchSpeech.h"
#include "BenchTool.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(What a user waits for: recognition on files with the real shapes of the catalogue's models
(random weights: compute time depends on the shapes, not the values), on espeak-ng speech of
5, 30 and 120 s. For each model: load time, resident memory, and per clip Tavo's transcriber
against bare engine calls with the same thread count (timed in pairs, alternating which goes
first; medians), the encoder's share, the real-time factor and the memory a transcription
adds; then bare calls at several thread counts, and for Parakeet a final pass running while
a live preview re-transcribes.

Usage: bench_recognition_speed [options] [model...]
  models: base-en small-en large-v3-turbo parakeet-v2 parakeet-v3 (default: all, each in a
  process of its own so its memory figures are its own)
  --clips 5,30,120   clip lengths in seconds
  --rounds N         timed pairs per clip (default 5)
  --threads 4,6,8    thread counts of the bare-call sweep (default: 4, cores - 2, cores)
  --no-sweep         no sweep;  --no-concurrent  no live-preview experiment
  --scratch DIR      folder for the generated model files (default: the temporary folder);
                     each file is deleted once its model is measured
)";

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The scratch folder, removed also when the run is interrupted: a model file is up to 1.6 GB.
char scratchFolder[4096];

// QTemporaryDir's destructor does not run when a signal ends the process, so a child process
// deletes the folder and the parent waits for it. The exit code follows the shell's convention:
// SIGINT is 2 and gives 130.
void removeScratchAndExit(int signal) {
    if (scratchFolder[0]) {
        const pid_t child = fork(); // only async-signal-safe calls here
        if (child == 0) {
            execlp("rm", "rm", "-rf", scratchFolder, static_cast<char*>(nullptr));
            _exit(1);
        }
        if (child > 0) waitpid(child, nullptr, 0);
    }
    _exit(128 + signal);
}
using tavo::test::ParakeetShape;
using tavo::test::WhisperShape;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Sorts its own copy, so the caller's values keep their round order. An even count averages the
// middle two: 1, 2, 3 and 10 give 2.5. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double gigabytes(double kilobytes) { return kilobytes / (1024.0 * 1024.0); }

// Resident and peak resident memory of this process, in kB.
double statusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The field name must open the line; the + 1 steps over the colon, and atof skips blanks
        // and stops at the unit, so "VmRSS:  2048 kB" gives 2048. A missing field or file ends in
        // 0.
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1);
    }
    return 0;
}
double residentKb() { return statusField("VmRSS"); }
double peakKb() { return statusField("VmHWM"); }
// Starts a new peak at the current resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " (5 min: " + five + ")";
}

struct Options {
    std::vector<double> clips = {5, 30, 120};
    int rounds = 5;
    std::vector<int> threads;
    bool sweep = true;
    bool concurrent = true;
    QString scratch = QDir::tempPath();
    QStringList models;
};

// Empty parts are skipped and text that is no number becomes 0, so "5,,x" gives 5 and 0; main()
// later drops clip lengths of 0 or less.
std::vector<double> numbers(const QString& list) {
    std::vector<double> values;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.toDouble());
    return values;
}

using tavo::bench::clip;
using tavo::bench::speech;

// Hashes the file as it is now, so it has to be called again after each change to it, as
// runWhisper() does for every clip. Gives nothing if the file cannot be hashed.
std::optional<tavo::VerifiedModelFile> vouchFor(const QString& path) {
    // The benchmark made the file, so its own digest is the expected one.
    const std::optional<QString> digest = tavo::ModelFileIntegrity::sha256(path);
    if (!digest) return std::nullopt;
    tavo::ModelFileIntegrity::removeMetadata(path);
    return tavo::ModelFileIntegrity::verified(path, QFileInfo(path).size(), *digest);
}

// One timed pair per round, alternating which side goes first.
struct Paired {
    // The same index in all three is the same round. The ratio is bare over Tavo, so below 1 Tavo
    // took longer.
    std::vector<double> bare, tavo, ratio;
};
// Both callables return their own seconds instead of being timed from here, so they can keep
// bookkeeping out of the figure. Swapping the order keeps warmth or drift from favouring one side;
// with five rounds the bare side goes first in rounds 0, 2 and 4.
Paired timePairs(int rounds, const std::function<double()>& bare, const std::function<double()>& tavo) {
    Paired result;
    for (int round = 0; round < rounds; ++round) {
        double b, t;
        if (round % 2 == 0) {
            b = bare();
            t = tavo();
        } else {
            t = tavo();
            b = bare();
        }
        result.bare.push_back(b);
        result.tavo.push_back(t);
        // Divided within the round, so a slow spell that hits both sides cancels out: 2.0 s
        // against 2.5 s gives 0.8, and so does 4.0 s against 5.0 s.
        result.ratio.push_back(b / t);
    }
    return result;
}

// Other programs' work during each figure, in cores (this process excluded): the machine these
// figures come from may be shared.
tavo::ProcessorLoad& otherLoad() {
    // One instance for the whole process. For a table row it is asked once before the work,
    // dropping the value, and once after, so that the second answer covers the work between.
    static tavo::ProcessorLoad load({"/proc/stat", "/proc/self/stat", std::chrono::milliseconds(0)});
    return load;
}

void header(const char* clipColumn) {
    std::printf("  %-6s %7s %8s %9s %9s %7s %8s %7s %11s %7s\n", clipColumn, "tokens", "threads", "bare s", "Tavo s",
                "ratio", "encoder", "RTF", "peak extra", "others");
}

// Expects seconds as the clip's length, not a time taken. The encoder's share is of the bare time,
// and the real-time factor is Tavo's time over the clip's length: 3 s for a 30 s clip gives 0.100.
// threads is fractional because a median of counts can be, as 5.5 for 5 and 6.
void row(double seconds, int tokens, double threads, const Paired& p, double encoderSeconds, double peakExtraKb,
         double others) {
    const double tavo = median(p.tavo);
    std::printf("  %4.0f s %7d %8.1f %9.3f %9.3f %7.3f %7.0f %% %7.3f %8.2f GB %7.1f\n", seconds, tokens, threads,
                median(p.bare), tavo, median(p.ratio), 100.0 * encoderSeconds / median(p.bare), tavo / seconds,
                gigabytes(peakExtraKb), others);
    std::fflush(stdout);
}

// ---- Parakeet ----

// Bare calls, timed as the tables print them.
class BareParakeet : public tavo::bench::BareParakeet {
public:
    using tavo::bench::BareParakeet::BareParakeet;
    struct Run {
        double seconds = 0, encoderSeconds = 0;
        int tokens = 0;
    };
    Run transcribe(std::span<const float> samples, int threads) {
        const Pass pass = tavo::bench::BareParakeet::transcribe(samples, threads);
        const auto seconds = [](Clock::time_point from, Clock::time_point to) {
            return std::chrono::duration<double>(to - from).count();
        };
        // The encoder's time runs from its start to the first token. Without a token that end
        // point was not reached, so the time counts as 0 rather than as a stray difference.
        return {seconds(pass.start, pass.end), pass.reachedToken ? seconds(pass.encoderBegin, pass.firstToken) : 0.0,
                pass.tokens};
    }
};

// Tavo's engine on a file it already has: the download step has nothing to fetch.
class LocalParakeetEngine : public tavo::ParakeetEngine {
public:
    explicit LocalParakeetEngine(tavo::VerifiedModelFile file) : file_(std::move(file)) {}
    QString defaultFolder(tavo::ParakeetModelVersion) const override { return QFileInfo(file_.path()).absolutePath(); }
    QString download(tavo::ParakeetModelVersion version, const ProgressHandler&, std::stop_token) override {
        return defaultFolder(version);
    }
    bool modelsPresent(tavo::ParakeetModelVersion, const QString&) const override { return true; }
    // Version and folder are ignored: the file given at construction is loaded, anew on each call.
    std::shared_ptr<tavo::ParakeetModels> loadModels(tavo::ParakeetModelVersion, const QString&) override {
        return tavo::GgmlParakeetModels::loadFile(file_);
    }

private:
    tavo::VerifiedModelFile file_;
};

void sweepParakeet(BareParakeet& bare, const std::vector<float>& speech, const Options& options) {
    std::printf("  bare calls by thread count (median of %d; load %s):\n  %-8s", options.rounds, loadAverage().c_str(),
                "threads");
    const std::vector<double> lengths = {5, 30};
    for (double s : lengths)
        std::printf(" %7.0f s", s);
    std::printf("\n");
    for (int threads : options.threads) {
        std::printf("  %-8d", threads);
        otherLoad().otherBusyCores();
        for (double s : lengths) {
            std::vector<double> times;
            // Untimed, so the first timed pass does not pay for the change of thread count or
            // clip.
            bare.transcribe(clip(speech, s), threads);
            for (int r = 0; r < options.rounds; ++r)
                times.push_back(bare.transcribe(clip(speech, s), threads).seconds);
            std::printf(" %9.3f", median(times));
        }
        std::printf(" %9.1f\n", otherLoad().otherBusyCores());
        std::fflush(stdout);
    }
}

// A final pass over 30 s while a live preview re-transcribes a 6 s recording on a state of its
// own, as when the next dictation records while the last one is transcribed: both slow down;
// with too many threads together they crawl.
void concurrentParakeet(const QString& path, const std::vector<float>& speech, int cores) {
    // Two engines, because the preview thread and this one transcribe at once and must not share a
    // state. If either is not ready, the experiment is left out without failing the run.
    BareParakeet finalEngine(path), previewEngine(path);
    if (!finalEngine.ok() || !previewEngine.ok()) return;
    const std::span<const float> longClip = clip(speech, 30), previewClip = clip(speech, 6);
    std::printf("  a 30 s final pass with a live preview of 6 s running (load %s):\n", loadAverage().c_str());
    std::printf("  %-14s %12s %14s %16s %8s\n", "final+preview", "final s", "alone s", "preview pass s", "others");
    // With 8 cores these are 6+6, 6+2, 6+1, 5+2, 4+2 and 8+2 threads.
    const std::vector<std::pair<int, int>> plans = {{cores - 2, cores - 2}, {cores - 2, 2}, {cores - 2, 1},
                                                    {cores - 3, 2},         {4, 2},         {cores, 2}};
    for (const auto& [finalThreads, previewThreads] : plans) {
        // With 2 cores, cores - 2 is 0 and cores - 3 is negative, so only 4+2 and 2+2 run.
        if (finalThreads < 1) continue;
        otherLoad().otherBusyCores();
        // Measured before the preview thread exists, on the same engine, clip and thread count, so
        // the preview is what sets it apart from the time below.
        const double alone = finalEngine.transcribe(longClip, finalThreads).seconds;
        std::atomic<bool> running = true;
        std::vector<double> passes;
        // This thread writes passes and uses previewEngine; the main one touches neither until the
        // join. While both work they share only the atomic flag.
        std::thread preview([&] {
            while (running)
                passes.push_back(previewEngine.transcribe(previewClip, previewThreads).seconds);
        });
        // Gives the preview time to be inside a pass before the final pass begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double together = finalEngine.transcribe(longClip, finalThreads).seconds;
        // The flag is read between passes, so the join waits for the pass under way, which still
        // counts. The list of passes may be read only after the join.
        running = false;
        preview.join();
        std::printf("  %6d+%-7d %12.3f %14.3f %16.3f\n", finalThreads, previewThreads, together, alone, median(passes));
        std::fflush(stdout);
    }
}

// Returns 1 when writing, vouching or the bare load fails, which main() passes on as the exit
// code. Tavo's side loads first, so that its memory figure starts from a process without a model.
int runParakeet(const ParakeetShape& shape, tavo::TranscriptionModelID model, const Options& options,
                const std::vector<float>& speech, const QString& folder) {
    const QString path = folder + QStringLiteral("/parakeet.bin");
    auto start = Clock::now();
    if (!tavo::test::writeParakeetModel(path, shape, 3)) return 1;
    std::printf("== %s: %lld bytes (published %lld), written in %.1f s\n", qPrintable(shape.name),
                static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(shape.publishedSize),
                since(start));
    const std::optional<tavo::VerifiedModelFile> verified = vouchFor(path);
    if (!verified) return 1;

    tavo::GgmlParakeetModels::silenceLibraryLog();
    LocalParakeetEngine engine(*verified);
    // Taken before Tavo's load and again right after it, ahead of the bare engine, so the
    // difference leaves out the bare engine's copy.
    const double before = residentKb();
    start = Clock::now();
    std::unique_ptr<tavo::ParakeetTranscriber> transcriber = tavo::ParakeetTranscriber::load(model, engine);
    const double tavoLoad = since(start);
    const double loaded = residentKb();
    start = Clock::now();
    BareParakeet bare(path);
    const double bareLoadTime = since(start);
    if (!bare.ok()) return 1;
    // The count is read from the concrete class. LocalParakeetEngine makes that class, so the cast
    // holds; another type would throw std::bad_cast.
    const int threads = dynamic_cast<tavo::GgmlParakeetModels&>(*transcriber->models()).threadCount();
    std::printf("  Tavo's threads: up to %d of %d active cores; load average %s\n", threads,
                tavo::WhisperTranscriber::activeCoreCount(), loadAverage().c_str());
    std::printf("  load: Tavo %.2f s, bare %.2f s; resident after Tavo's load %.2f GB\n", tavoLoad, bareLoadTime,
                gigabytes(loaded - before));
    // The bare calls take the thread count Tavo's passes take on this machine right now.
    tavo::ProcessorLoad bareLoad;
    // Has a load meter of its own, because otherLoad() is measuring the whole row at the same
    // time. The callback refers to bareLoad, which is therefore declared first and destroyed
    // later.
    tavo::EngineThreads bareThreads(threads, tavo::WhisperTranscriber::activeCoreCount(),
                                    [&] { return bareLoad.otherBusyCores(); });
    header("clip");
    for (double seconds : options.clips) {
        const std::span<const float> samples = clip(speech, seconds);
        BareParakeet::Run last;
        bare.transcribe(samples, threads); // warm-up, both sides
        // Comes after the bare warm-up, so that pass's peak does not count, and before Tavo's
        // first pass on the clip, which is both its warm-up and the one whose memory is measured.
        resetPeak();
        const double resident = residentKb();
        transcriber->transcribe(samples);
        const double peakExtra = peakKb() - resident;
        std::vector<double> encoder, used;
        otherLoad().otherBusyCores();
        const Paired p = timePairs(
            options.rounds,
            [&] {
                // Asked anew for each pass, since the answer may change with the machine's load;
                // the row prints the median of the counts used.
                const int n = bareThreads.begin(tavo::RecognizerUse::finalPass).threads();
                used.push_back(n);
                last = bare.transcribe(samples, n);
                encoder.push_back(last.encoderSeconds);
                return last.seconds;
            },
            [&] {
                const auto begin = Clock::now();
                transcriber->transcribe(samples);
                return since(begin);
            });
        row(seconds, last.tokens, median(used), p, median(encoder), peakExtra, otherLoad().otherBusyCores());
    }
    if (options.sweep) sweepParakeet(bare, speech, options);
    // Loads two more engines while transcriber and bare are still alive, so it comes after the
    // table, whose memory figures it would otherwise disturb.
    if (options.concurrent) concurrentParakeet(path, speech, tavo::WhisperTranscriber::activeCoreCount());
    std::printf("  peak resident of the whole run: %.2f GB (Tavo's models and bare engines together)\n",
                gigabytes(peakKb()));
    return 0;
}

// ---- Whisper ----

class BareWhisper {
public:
    // Leaves context_ null when the model cannot be loaded, so ok() has to be checked before
    // transcribe().
    explicit BareWhisper(const QString& path) {
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false; // as Tavo's engine
        context_ = whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params);
    }
    ~BareWhisper() {
        if (context_) whisper_free(context_);
    }
    BareWhisper(const BareWhisper&) = delete;
    BareWhisper& operator=(const BareWhisper&) = delete;
    bool ok() const { return context_ != nullptr; }

    struct Run {
        double seconds = 0, encoderSeconds = 0;
        int tokens = 0;
    };
    // The parameters of Tavo's transcriber.
    Run transcribe(std::span<const float> samples, int threads) {
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        params.n_threads = threads;
        params.no_timestamps = true;
        params.print_special = false;
        params.print_progress = false;
        params.print_realtime = false;
        params.print_timestamps = false;
        params.language = "en";
        params.suppress_blank = true;
        int windows = 0;
        // A lambda without captures, because the library takes a plain function pointer; the
        // counter goes in through the user data. Returning true lets the encoder run.
        params.encoder_begin_callback = [](whisper_context*, whisper_state*, void* data) {
            ++*static_cast<int*>(data);
            return true;
        };
        params.encoder_begin_callback_user_data = &windows;
        // Clears the library's running sums, so the encoder time read below belongs to this call
        // and not to earlier ones as well.
        whisper_reset_timings(context_);
        const auto start = Clock::now();
        whisper_full(context_, params, samples.data(), static_cast<int>(samples.size()));
        Run run;
        run.seconds = since(start);
        const std::unique_ptr<whisper_timings> timings(whisper_get_timings(context_));
        // An average of 400 ms over 4 windows gives 1.6 s. Without timings the encoder's time
        // stays 0.
        if (timings) run.encoderSeconds = timings->encode_ms * 1e-3 * windows; // an average per window
        for (int s = 0; s < whisper_full_n_segments(context_); ++s) {
            // Counts text tokens only: the end-of-text token and the special and timestamp tokens
            // have ids from that one upwards.
            for (int t = 0; t < whisper_full_n_tokens(context_, s); ++t)
                if (whisper_full_get_token_id(context_, s, t) < whisper_token_eot(context_)) ++run.tokens;
        }
        return run;
    }

private:
    whisper_context* context_ = nullptr;
};

// Unlike runParakeet(), this adjusts, hashes and loads the model for each clip, because the number
// of tokens per window is set in the file. Returns 1 as soon as the writing, the vouching or the
// bare load fails.
int runWhisper(const WhisperShape& shape, const Options& options, const std::vector<float>& speech,
               const QString& folder) {
    const QString path = folder + QStringLiteral("/whisper.bin");
    const int threads = tavo::WhisperTranscriber::threadCount(tavo::WhisperTranscriber::activeCoreCount());
    // Gives the tokens of one window and the number of 30 s windows: 120 s make 4 windows with the
    // tokens of 30 s each, while 5 s make 1 window with the tokens of 5 s.
    const auto plan = [](double seconds) {
        const int windows = static_cast<int>(std::ceil(seconds / 30.0));
        const int tokens = static_cast<int>(std::lround(tavo::test::speechTokensPerSecond * std::min(seconds, 30.0)));
        return std::pair{tokens, windows};
    };
    auto start = Clock::now();
    if (!tavo::test::writeWhisperModel(path, shape, plan(options.clips.front()).first,
                                       plan(options.clips.front()).second))
        return 1;
    std::printf("== %s: %lld bytes (published %lld), written in %.1f s\n", qPrintable(shape.name),
                static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(shape.publishedSize),
                since(start));
    std::printf("  Tavo's threads: %d of %d active cores; load average %s\n", threads,
                tavo::WhisperTranscriber::activeCoreCount(), loadAverage().c_str());
    std::vector<double> tavoLoads, bareLoads;
    double resident = 0;
    header("clip");
    for (double seconds : options.clips) {
        const auto [tokens, windows] = plan(seconds);
        // Comes before the vouching, because it changes the file and with it the digest.
        if (!tavo::test::setWhisperTokensPerWindow(path, shape, tokens, windows)) return 1;
        const std::optional<tavo::VerifiedModelFile> verified = vouchFor(path);
        if (!verified) return 1;
        const std::span<const float> samples = clip(speech, seconds);
        const double before = residentKb();
        start = Clock::now();
        tavo::WhisperTranscriber transcriber(*verified, QStringLiteral("en"));
        tavoLoads.push_back(since(start));
        // Overwritten for each clip, so the summary prints the last clip's value, while the load
        // times are medians over the clips.
        resident = residentKb() - before;
        start = Clock::now();
        BareWhisper bare(path);
        bareLoads.push_back(since(start));
        if (!bare.ok()) return 1;

        BareWhisper::Run last;
        bare.transcribe(samples, threads); // warm-up, both sides
        resetPeak();
        const double residentBefore = residentKb();
        transcriber.transcribe(samples);
        const double peakExtra = peakKb() - residentBefore;
        std::vector<double> encoder;
        otherLoad().otherBusyCores();
        const Paired p = timePairs(
            options.rounds,
            [&] {
                last = bare.transcribe(samples, threads);
                encoder.push_back(last.encoderSeconds);
                return last.seconds;
            },
            [&] {
                const auto begin = Clock::now();
                transcriber.transcribe(samples);
                return since(begin);
            });
        row(seconds, last.tokens, threads, p, median(encoder), peakExtra, otherLoad().otherBusyCores());

        // Runs on the first clip's length, with the bare engine the pairs have already warmed. A
        // length given twice, as in --clips 5,5, is swept twice.
        if (options.sweep && seconds == options.clips.front()) {
            std::printf("  bare calls on %.0f s by thread count (median of %d; load %s):", seconds, options.rounds,
                        loadAverage().c_str());
            otherLoad().otherBusyCores();
            for (int n : options.threads) {
                std::vector<double> times;
                for (int r = 0; r < options.rounds; ++r)
                    times.push_back(bare.transcribe(samples, n).seconds);
                std::printf("  %d: %.3f s", n, median(times));
            }
            std::printf("  (others %.1f)\n", otherLoad().otherBusyCores());
        }
    }
    std::printf("  load: Tavo %.2f s, bare %.2f s (medians); resident after Tavo's load %.2f GB\n", median(tavoLoads),
                median(bareLoads), gigabytes(resident));
    std::printf("  peak resident of the whole run: %.2f GB (Tavo's model and a bare engine together)\n",
                gigabytes(peakKb()));
    return 0;
}

// Serves main() three times: to check arguments against the keys, to start one child per key and
// to look up the runner. The map is sorted, so base-en runs first and small-en last, whatever the
// order on the command line.
const std::map<QString, std::function<int(const Options&, const std::vector<float>&, const QString&)>>& models() {
    static const std::map<QString, std::function<int(const Options&, const std::vector<float>&, const QString&)>> all =
        {
            {QStringLiteral("base-en"),
             [](const Options& o, const std::vector<float>& s, const QString& f) {
                 return runWhisper(WhisperShape::baseEnglish(), o, s, f);
             }},
            {QStringLiteral("small-en"),
             [](const Options& o, const std::vector<float>& s, const QString& f) {
                 return runWhisper(WhisperShape::smallEnglish(), o, s, f);
             }},
            {QStringLiteral("large-v3-turbo"),
             [](const Options& o, const std::vector<float>& s, const QString& f) {
                 return runWhisper(WhisperShape::largeV3Turbo(), o, s, f);
             }},
            {QStringLiteral("parakeet-v2"),
             [](const Options& o, const std::vector<float>& s, const QString& f) {
                 return runParakeet(ParakeetShape::v2F16(), tavo::TranscriptionModelID::parakeetEnglish, o, s, f);
             }},
            {QStringLiteral("parakeet-v3"),
             [](const Options& o, const std::vector<float>& s, const QString& f) {
                 return runParakeet(ParakeetShape::v3Q8(), tavo::TranscriptionModelID::parakeetMultilingual, o, s, f);
             }},
        };
    return all;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it comes, also into a file
    Options options;
    const int cores = tavo::WhisperTranscriber::activeCoreCount();
    // Sorted and freed of repeats further down: 4 cores give 4, 2, 4 and end as 2, 4.
    options.threads = {4, cores - 2, cores};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i on to the value, so the loop does not take it for an option. A flag at the end
        // gets an empty string, so a final --clips leaves no clips and ends with code 2.
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--clips")) {
            options.clips = numbers(value());
        } else if (a == QLatin1String("--rounds")) {
            // Text that is no number gives 0 and is raised to 1, so the medians have a value.
            options.rounds = std::max(1, value().toInt());
        } else if (a == QLatin1String("--threads")) {
            options.threads.clear();
            for (double n : numbers(value()))
                options.threads.push_back(static_cast<int>(n));
        } else if (a == QLatin1String("--no-sweep")) {
            options.sweep = false;
        } else if (a == QLatin1String("--no-concurrent")) {
            options.concurrent = false;
        } else if (a == QLatin1String("--scratch")) {
            options.scratch = value();
        } else if (models().count(a)) {
            options.models << a;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    // Sorting comes first because std::unique removes only neighbouring repeats.
    std::sort(options.threads.begin(), options.threads.end());
    options.threads.erase(std::unique(options.threads.begin(), options.threads.end()), options.threads.end());
    options.clips.erase(std::remove_if(options.clips.begin(), options.clips.end(), [](double s) { return s <= 0; }),
                        options.clips.end());
    if (options.clips.empty()) return 2;

    // No name or several make this process the parent. A child gets exactly one name and goes past
    // this block, which ends the recursion.
    if (options.models.size() != 1) {
        // One process per model: each one's memory figures are its own.
        QStringList forwarded;
        for (const QString& a : args)
            if (!models().count(a)) forwarded << a;
        int status = 0;
        for (const auto& [name, run] : models()) {
            if (!options.models.isEmpty() && !options.models.contains(name)) continue;
            // Waits for the child, so the models do not compete for the machine. Or-ing keeps a
            // failure: one child's non-zero code makes the result non-zero even when later ones
            // succeed.
            status |= QProcess::execute(app.applicationFilePath(), QStringList(forwarded) << name);
        }
        return status;
    }

    QTemporaryDir folder(options.scratch + QStringLiteral("/tavo-bench-XXXXXX"));
    if (!folder.isValid()) return 1;
    const QByteArray folderPath = QFile::encodeName(folder.path());
    // The strict comparison leaves a byte for the closing null: 4,095 characters just fit. The
    // handlers are set only once the path is in place; with a longer path the signals keep their
    // default effect.
    if (folderPath.size() < qsizetype(sizeof scratchFolder)) {
        std::memcpy(scratchFolder, folderPath.constData(), std::size_t(folderPath.size()) + 1);
        std::signal(SIGINT, removeScratchAndExit);
        std::signal(SIGTERM, removeScratchAndExit);
    }
    const std::vector<float> samples =
        speech(*std::max_element(options.clips.begin(), options.clips.end()), folder.path());
    if (samples.empty()) {
        std::fprintf(stderr, "espeak-ng or FFmpeg could not make the speech\n");
        return 1;
    }
    const int status = models().at(options.models.front())(options, samples, folder.path());
    std::fflush(stdout);
    return status; // the folder and the model file in it go with `folder`
}
