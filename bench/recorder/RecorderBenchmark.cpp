/*
 * Records the default input through an AudioRecorder and works out what share of a core the whole
 * process spends on it. The samples handler only adds to two counters, which main reads while it
 * sleeps. Starting is answered through a callback, and main runs a local event loop until that
 * answer comes. The measured window opens after the first samples and closes once stop() has
 * returned, so the cost of stopping counts as well.
 */
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <sys/resource.h>

#include "BenchTool.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(CPU time Tavo spends recording the microphone, per minute of recording (goal: under 1 % of
one core). Records the default input of the running sound server for the given number of
seconds (default 30) with a live handler installed, as the dictation controller does.
  bench_recorder [seconds]
)";

} // namespace

namespace {

// User plus system time of all threads of the process, so work on a capture thread is included.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;

    tavo::AudioRecorder recorder{tavo::SoundServer::makeCapture()};
    // Atomic because main sleeps below without an event loop while these grow, so the handler has
    // to run on another thread.
    std::atomic<size_t> samples = 0;
    std::atomic<size_t> blocks = 0;
    recorder.setSamplesHandler([&](const std::vector<float>& block) {
        samples += block.size();
        ++blocks;
    });
    std::optional<tavo::TavoError> failure;
    QEventLoop starting;
    recorder.start([&](std::optional<tavo::TavoError> answer) {
        failure = std::move(answer);
        starting.quit();
    });
    starting.exec();
    if (failure) {
        std::fprintf(stderr, "cannot record: %s\n", failure->what());
        return 1;
    }
    // Measure from the first block on: some virtual inputs start late.
    QElapsedTimer waited;
    waited.start();
    while (samples == 0 && waited.elapsed() < 10000)
        QThread::msleep(5);
    if (samples == 0) {
        std::fprintf(stderr, "the input delivered nothing\n");
        return 1;
    }

    // Baselines: what arrived during the wait is subtracted later.
    const size_t samplesBefore = samples;
    const size_t blocksBefore = blocks;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const std::vector<float> take = recorder.stop();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;

    const double recorded = double(samples - samplesBefore) / tavo::AudioCapture::sampleRate;
    std::printf("recorded            %.1f s in %.1f s (%zu blocks, take %zu samples)\n", recorded, elapsed,
                blocks - blocksBefore, take.size());
    std::printf("CPU time            %.1f ms\n", cpu * 1000);
    // 300 ms of CPU time for 30 s recorded gives 600 ms per minute, which is 1 % of a core.
    std::printf("CPU per minute      %.1f ms per minute of recording\n", cpu * 1000 * 60 / recorded);
    std::printf("share of one core   %.3f %% (goal: under 1 %%)\n", 100 * cpu / elapsed);
    return 0;
}
