/*
 * Runs command-line modes and turns what they find into an exit status. The modes that compare a
 * file go through one shared runner, which hands the path to a check that returns nothing and
 * reports failure by throwing. The feature mode passes the whole check list on and returns the
 * status it gets back, while the benchmark judges its own measurement.
 */
#include "diagnostics/DiagnosticCommands.h"

#include "core/ErrorLine.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureRun.h"

#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

// Runs a check on the file named by the argument after the option: its line on success, the
// error line on failure.
int runReferenceCheck(void (*check)(const QString&), const QStringList& arguments, const QString& passed) {
    // The path is the third entry, after the program and the option, so the list must hold at
    // least three: at() does not throw for a bad index, and the catch below would not see it.
    try {
        check(arguments.at(2));
    } catch (...) {
        writeText(stderr, errorLine(std::current_exception()));
        return 1;
    }
    writeText(stdout, passed + QLatin1Char('\n'));
    return 0;
}

} // namespace

int runSelfTestSplashArtwork(const QStringList& arguments) {
    return runReferenceCheck(&FeatureDiagnostics::checkSplashArtwork, arguments,
                             QStringLiteral("Tavo splash artwork diagnostic passed"));
}

int runSelfTestVoiceStudioHero(const QStringList& arguments) {
    return runReferenceCheck(&FeatureDiagnostics::checkVoiceStudioHero, arguments,
                             QStringLiteral("Tavo Voice Studio hero diagnostic passed"));
}

int runSelfTestVoiceEnrollment(const QStringList& arguments) {
    return runReferenceCheck(&FeatureDiagnostics::checkVoiceEnrollment, arguments,
                             QStringLiteral("Tavo voice enrollment diagnostic passed"));
}

int runSelfTestWaveformAudio(const QStringList& arguments) {
    return runReferenceCheck(&FeatureDiagnostics::checkWaveformAudio, arguments,
                             QStringLiteral("Tavo real-voice waveform diagnostic passed"));
}

int runSelfTestFeatures(const QStringList&) { return runFeatureChecks(featureChecks()); }

int runBenchmarkPostProcessing(const QStringList&) {
    const double mean = FeatureDiagnostics::benchmarkPostProcessing(100);
    writeText(stdout,
              QString::asprintf("Average deterministic post-processing: %.2f ms (2,002 context terms)\n", mean * 1000));
    // The mean is in seconds and the limit is 50 ms: 0.012 prints as 12.00 ms and gives 0, while
    // exactly 0.05 gives 1. A mean that is not finite also gives 1.
    return std::isfinite(mean) && mean < 0.05 ? 0 : 1;
}

} // namespace tavo
