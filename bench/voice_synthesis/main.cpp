/*
 * Measures what the synthesis engine costs on top of a synthetic runtime, then what joining
 * sections costs by itself and together with WAV writing. Placeholder model files and a saved
 * voice profile are set up in a temporary folder first, because the runs below depend on them. The
 * same text then goes through the bare runtime and through the engine, three rounds each, and the
 * difference of the two totals is reported as overhead per run and per minute of audio.
 */
#include "support/SyntheticVoiceRuntime.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/StreamingVoiceWAVWriter.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"
#include "voice/VoiceSectionJoiner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "BenchTool.h"
#include <cmath>
#include <cstdio>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(What the synthesis engine adds to the runtime's own generation (gates, conditioning, sections,
joining, the WAV file and the progress hand-offs), measured on the synthetic runtime, and what
the section joiner costs per minute of audio.
Usage: bench_voice_synthesis
)";

} // namespace

using namespace tavo;

namespace {

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

std::vector<float> speech(std::size_t n, float level, float pitch) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / 24000.0f;
        samples[i] = level * std::sin(6.2831853f * pitch * t) * (0.6f + 0.4f * std::sin(6.2831853f * 3 * t));
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    // Both roots point into the scratch folder and are set before the first call into either
    // store, so that a lookup made earlier cannot settle on another place.
    qputenv("TAVO_VOICE_PROFILE_ROOT", (scratch.path() + QStringLiteral("/profile")).toUtf8());
    qputenv("TAVO_VOICE_MODEL_ROOT", (scratch.path() + QStringLiteral("/model")).toUtf8());
    // QFile creates a missing file but not a missing folder, so the folder has to exist before the
    // loop opens files in it.
    QDir().mkpath(scratch.path() + QStringLiteral("/model"));
    for (const VoiceModelFile& file : VoiceModelStore::files()) {
        QFile f(VoiceModelStore::pathOf(file));
        f.open(QIODevice::WriteOnly);
        // The file gets its listed length without any content being written.
        f.resize(file.size);
    }
    // Ten seconds at 16000 samples per second. A step of 0.05 radians per sample makes a tone of
    // about 127 Hz.
    std::vector<float> voice(10 * 16000);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = 0.1f * std::sin(static_cast<float>(i) * 0.05f);
    const TavoVoiceProfile profile = VoiceProfileStore::save(voice, {}, VoiceEnrollmentMode::quick);
    // 59 characters repeated 150 times make 8850, far more than the 1200 given to chunk() below,
    // so the text has to be split.
    const QString text =
        QString(QStringLiteral("A much longer script still needs safe processing sections. ")).repeated(150);
    constexpr int rounds = 3;

    // The runtime alone: one model, one conditioning, every section generated and collected.
    auto bareRuntime = std::make_shared<test::SyntheticVoiceRuntime>();
    double bare = 0;
    std::int64_t audioSamples = 0;
    {
        // Loading, conditioning and splitting happen once, before the timer starts, so `bare`
        // holds generation and the collecting of samples and nothing else.
        auto model = bareRuntime->loadModel({});
        const auto conditioning = model->prepareConditioning(model->loadAudio(VoiceProfileStore::referencePath()),
                                                             profile.transcript, QStringLiteral("English"));
        const auto sections = LocalVoiceSynthesisEngine::chunk(text, 1200);
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            for (const QString& section : sections) {
                std::vector<float> samples;
                // The callback fills a local vector by reference and its size is read right after
                // the call, so the count relies on generate() delivering its events before it
                // returns.
                model->generate(section, *conditioning, VoiceSamplingParameters::forSection(section.size()),
                                [&](const VoiceGenerationEvent& event) {
                                    if (event.kind == VoiceGenerationEvent::Kind::audio)
                                        samples.insert(samples.end(), event.samples.begin(), event.samples.end());
                                    return true;
                                });
                // Adds up over all rounds, as `bare` does; the figures per run divide by `rounds`
                // later.
                audioSamples += static_cast<std::int64_t>(samples.size());
            }
            bare += seconds(timer);
        }
    }

    // The engine: the same text end to end, into a WAV file, with progress on the main thread.
    LocalVoiceSynthesisEngine engine(std::make_shared<test::SyntheticVoiceRuntime>());
    double full = 0;
    int reports = 0;
    for (int round = 0; round < rounds; ++round) {
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        // synthesize() reports its end through the second callback, which has to run inside
        // loop.exec(): a quit() made before exec() starts has no effect, and the round would wait
        // forever.
        engine.synthesize(
            text, profile, [&](const VoiceSynthesisProgress&) { ++reports; },
            [&](std::optional<QString> file, std::optional<TavoError> error) {
                if (error) std::fprintf(stderr, "generation failed: %s\n", error->what());
                // Runs before the loop quits, so deleting the finished file is part of the
                // measured time.
                if (file) QFile::remove(*file);
                loop.quit();
            });
        loop.exec();
        full += seconds(timer);
    }
    const double audioMinutes = static_cast<double>(audioSamples) / 24000.0 / 60.0;
    std::printf("text: %lld characters in %zu sections, %.1f min of audio per run\n",
                static_cast<long long>(text.size()), LocalVoiceSynthesisEngine::chunk(text, 1200).size(),
                audioMinutes / rounds);
    std::printf("runtime alone: %.1f ms per run\n", bare / rounds * 1000);
    std::printf("engine (gates, sections, joiner, WAV, %d progress reports per run): %.1f ms per run\n",
                reports / rounds, full / rounds * 1000);
    // Both times and `audioMinutes` are totals of all rounds, so the second figure needs no
    // division by `rounds`. With 0.9 s full, 0.6 s bare and 30 minutes in total, this prints 100
    // ms per run and 10 ms per minute.
    std::printf("engine overhead: %.1f ms per run, %.1f ms per minute of audio\n", (full - bare) / rounds * 1000,
                (full - bare) / audioMinutes * 1000);

    // The joiner alone, and the joiner with the streaming WAV writer, over ten minutes of audio.
    std::vector<std::vector<float>> sections;
    // Twenty sections of 30 s. The level steps from 0.05 to 0.09 and starts again every five
    // sections, and the pitch rises by 1 Hz each time, so neighbouring sections differ.
    for (int i = 0; i < 20; ++i)
        sections.push_back(speech(24000 * 30, 0.05f + 0.01f * static_cast<float>(i % 5), 150.0f + i));
    QElapsedTimer timer;
    timer.start();
    const auto joined = VoiceSectionJoiner::joinForDiagnostics(sections, 24000);
    const double joinSeconds = seconds(timer);
    timer.restart();
    {
        // Joins the same sections again from the start, so this time includes the joiner's work as
        // well as the writer's. The writer is destroyed at the end of the block, before the clock
        // is read.
        StreamingVoiceWAVWriter writer(scratch.path() + QStringLiteral("/joined.wav"), 24000);
        for (const auto& section : sections)
            writer.write(writer.sectionJoiner().consume(section));
        // The joiner's finish() hands back samples too, so it has to be written before the writer
        // itself is finished.
        writer.write(writer.sectionJoiner().finish());
        writer.finish();
    }
    const double writeSeconds = seconds(timer);
    // Taken from the joined length, not from the sum of the sections; both results below use it.
    const double minutes = static_cast<double>(joined.size()) / 24000.0 / 60.0;
    std::printf("joiner: %.2f ms per minute of audio (%.1f min joined)\n", joinSeconds / minutes * 1000, minutes);
    std::printf("joiner + WAV writer: %.2f ms per minute of audio\n", writeSeconds / minutes * 1000);
    return 0;
}
