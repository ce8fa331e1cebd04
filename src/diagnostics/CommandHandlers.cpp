#include "diagnostics/DiagnosticCommands.h"

#include "core/ErrorLine.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureRun.h"

#include <cmath>
#include <cstdio>

namespace tavo {

int runSelfTestWaveformAudio(const QStringList& arguments) {
    try {
        FeatureDiagnostics::checkWaveformAudio(arguments.at(2));
    } catch (...) {
        writeText(stderr, errorLine(std::current_exception()));
        return 1;
    }
    writeText(stdout, QStringLiteral("Tavo real-voice waveform diagnostic passed\n"));
    return 0;
}

int runSelfTestFeatures(const QStringList&) { return runFeatureChecks(featureChecks()); }

int runBenchmarkPostProcessing(const QStringList&) {
    const double mean = FeatureDiagnostics::benchmarkPostProcessing(100);
    writeText(stdout,
              QString::asprintf("Average deterministic post-processing: %.2f ms (2,002 context terms)\n", mean * 1000));
    return std::isfinite(mean) && mean < 0.05 ? 0 : 1;
}

} // namespace tavo
