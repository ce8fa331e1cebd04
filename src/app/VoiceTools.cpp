/*
 * Carries out the command line's voice work: saving a voice profile, downloading the model,
 * reading text into a file and comparing the sections of a recording. The download and synthesis
 * tools start their work, run the event loop and leave it from the completion callback; their
 * status starts at 1 and becomes 0 only when that callback brings no error. The consistency check
 * instead does its work in one callable and returns its result directly. Tools that read a
 * parameter take it from index 2 on, so the caller must have made sure that it is there.
 */
#include "app/VoiceTools.h"

#include "app/MainLoopTask.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/SherpaOnnxVoiceRuntime.h"
#include "voice/VoiceModelDownload.h"
#include "voice/VoiceProfileStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tavo {
namespace {

const QString confirmOwnVoice = QStringLiteral("--confirm-own-voice");
const QString replaceFlag = QStringLiteral("--replace");

// A whole argument that is a number, with nothing before or after it.
std::optional<double> parseNumber(const QString& argument) {
    const QByteArray text = argument.toUtf8();
    // strtod skips leading white space, so that is refused here. Text after the number is caught
    // below: "1.5s" stops at the "s", short of the end, and gives no value.
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    // strtod also reads "nan" and "inf", so a caller that needs a finite number has to test for
    // it.
    const double value = std::strtod(text.constData(), &end);
    if (end != text.constData() + text.size()) return std::nullopt;
    return value;
}

double levelOf(std::span<const float> samples) {
    double sum = 0;
    for (const float x : samples)
        sum += static_cast<double>(x) * x;
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(samples.size(), 1)));
    return rms < 1e-12 ? -240.0 : 20.0 * std::log10(rms);
}

// Cosine of the angle between two vectors: {1, 0} and {1, 1} give 1 / 1.414, about 0.707. The
// product covers the shorter length but the norms cover both vectors in full, so surplus values
// pull the result towards 0. The floor on the divisor makes an all-zero vector give 0 instead of a
// division by zero.
double cosine(const std::vector<float>& a, const std::vector<float>& b) {
    double dot = 0, na = 0, nb = 0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        dot += static_cast<double>(a[k]) * b[k];
    for (const float x : a)
        na += static_cast<double>(x) * x;
    for (const float x : b)
        nb += static_cast<double>(x) * x;
    return dot / std::max(std::sqrt(na) * std::sqrt(nb), 1e-12);
}

} // namespace

std::optional<QString> VoiceDownloadPercentPrinter::lineFor(std::int64_t completedBytes, std::int64_t totalBytes) {
    // Stays 0 while the total is unknown, which prints nothing.
    long long percent = 0;
    if (totalBytes > 0) {
        const double fraction = static_cast<double>(completedBytes) / static_cast<double>(totalBytes);
        // Capped at 100 % in case more bytes arrive than the total promised, and rounded, so 99.6
        // % already counts as 100.
        if (fraction >= 0) percent = std::llround(100.0 * std::min(fraction, 1.0));
    }
    // lastPrinted_ starts at -1, so the first line comes at 4 % and not at 0. If the last line
    // said 97, 100 is less than 5 further on; the second test prints it anyway, and only once.
    if (percent >= lastPrinted_ + 5 || (percent == 100 && lastPrinted_ != 100)) {
        lastPrinted_ = percent;
        return QStringLiteral("Local voice model: %1%").arg(percent);
    }
    return std::nullopt;
}

int runCreateLocalVoiceProfile(const QStringList& arguments, const ToolOutput& output) {
    try {
        // Everything after the recording's path. The flags are taken out wherever they stand, and
        // the first parameter left is the name.
        QStringList parameters = arguments.mid(3);
        const bool consented = parameters.removeAll(confirmOwnVoice) > 0;
        const bool replace = parameters.removeAll(replaceFlag) > 0;
        // Checked before the recording is opened or the saved profile is looked at.
        if (!consented) {
            throw TavoError(QStringLiteral("Only the owner of a voice may clone it. If this recording is your own "
                                           "voice, run the command again with --confirm-own-voice."));
        }
        // The recording is the voice: a description that no longer reads does not make it free.
        if (!replace && (VoiceProfileStore::load() || QFileInfo::exists(VoiceProfileStore::referencePath()))) {
            throw TavoError(QStringLiteral("A voice profile is already saved. Add --replace to replace it."));
        }
        const std::vector<float> samples = AudioFileLoader::load16kMono(arguments.at(2));
        const VoiceRecordingQuality quality = VoiceProfileStore::recordingQuality(samples, 8, 18);
        // Comes before save(), so a recording that is refused leaves the saved voice as it was,
        // even with --replace.
        if (!quality.isAcceptable()) throw TavoError(quality.message());
        const QString name = parameters.isEmpty() ? QStringLiteral("My Voice") : parameters.first();
        const TavoVoiceProfile profile =
            VoiceProfileStore::save(samples, name, VoiceEnrollmentMode::quick, QStringLiteral("commandLine"));
        output.line(QStringLiteral("Saved ") + profile.name + QStringLiteral(" to ") +
                    VoiceProfileStore::referencePath());
        return 0;
    } catch (...) {
        // Hands on whatever was thrown, so errors of types other than TavoError are reported as
        // well.
        output.errorLine(std::current_exception());
        return 1;
    }
}

int runDownloadLocalVoiceModel(const ToolOutput& output, const QUrl& hub, const std::vector<VoiceModelFile>& manifest) {
    VoiceDownloadPercentPrinter printer;
    VoiceModelDownload download(hub, manifest);
    // Returned at the end in place of exec()'s own result, so a loop ended by something else
    // before the download is over still counts as a failure.
    int status = 1;
    download.start(
        [&](const VoiceModelDownloadProgress& progress) {
            if (const auto line = printer.lineFor(progress.completedBytes, progress.totalBytes)) output.line(*line);
        },
        [&](std::optional<TavoError> error) {
            if (error) {
                output.errorLine(std::make_exception_ptr(*error));
            } else {
                output.line(QStringLiteral("Local voice model ready at ") + VoiceModelStore::directory());
                status = 0;
            }
            QCoreApplication::exit(status);
        });
    // The callbacks use this function's locals by reference, which holds because it stays here
    // until the loop ends. Completion has to arrive while the loop runs: an exit() made before
    // exec() has no effect.
    QCoreApplication::exec();
    return status;
}

int runDownloadLocalVoiceModel(const QStringList&, const ToolOutput& output) {
    return runDownloadLocalVoiceModel(output, defaultModelHub(), VoiceModelStore::files());
}

int runSynthesizeLocalVoice(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                            const ToolOutput& output) {
    const std::optional<TavoVoiceProfile> profile = VoiceProfileStore::load();
    // A missing profile ends the tool here, before an engine is made or the event loop is entered.
    if (!profile) {
        output.errorLine(
            std::make_exception_ptr(TavoError(QStringLiteral("No local Tavo voice profile is installed."))));
        return 1;
    }
    LocalVoiceSynthesisEngine engine(std::move(runtime));
    int status = 1;
    engine.synthesize(
        arguments.at(2), *profile,
        [&](const VoiceSynthesisProgress& progress) {
            output.line(
                QStringLiteral("Generated section %1/%2").arg(progress.completedSections).arg(progress.totalSections));
        },
        [&](std::optional<QString> file, std::optional<TavoError> error) {
            if (error) {
                output.errorLine(std::make_exception_ptr(*error));
            } else {
                // The file's path is the last line printed on success, after the progress lines.
                output.line(file.value_or(QString()));
                status = 0;
            }
            QCoreApplication::exit(status);
        });
    QCoreApplication::exec();
    return status;
}

int runSelfTestVoiceGenerationRouting(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                                      const ToolOutput& output) {
    const std::optional<TavoVoiceProfile> profile = VoiceProfileStore::load();
    if (!profile) {
        output.errorLine(std::make_exception_ptr(
            TavoError(QStringLiteral("No saved voice profile is available for the routing diagnostic."))));
        return 1;
    }
    LocalVoiceSynthesisEngine engine(std::move(runtime));
    QElapsedTimer clock;
    // Started before synthesize(), so the time includes any preparation the engine does before the
    // first section.
    clock.start();
    int status = 1;
    engine.synthesize(
        arguments.at(2), *profile,
        [&](const VoiceSynthesisProgress& progress) {
            // Progress and timing go to the error stream, which leaves the path as the only line
            // on normal output.
            ToolOutput::write(
                output.err,
                QStringLiteral("Progress %1/%2\n").arg(progress.completedSections).arg(progress.totalSections));
        },
        [&](std::optional<QString> file, std::optional<TavoError> error) {
            if (error) {
                output.errorLine(std::make_exception_ptr(*error));
            } else {
                // The shortest decimal that reads back as the same double.
                const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                // to_chars writes no terminating zero, so the length is taken from the end it
                // returns. The shortest form of a double needs at most 24 characters. 2500000000
                // ns become 2.5 and print as "2.5".
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof digits, seconds).ptr;
                ToolOutput::write(output.err,
                                  QStringLiteral("Elapsed: %1s\n").arg(QLatin1String(digits, end - digits)));
                output.line(file.value_or(QString()));
                status = 0;
            }
            QCoreApplication::exit(status);
        });
    QCoreApplication::exec();
    return status;
}

// Cuts the recording at the given times, measures each section's level and speaker embedding, then
// judges the levels together and the voices pair by pair. Measuring is finished before the first
// result is printed, so an error on the way leaves no partial report. Exceptions are caught inside
// the callable and become status 1.
int runAnalyzeVoiceConsistency(const QStringList& arguments, std::shared_ptr<VoiceSynthesisRuntime> runtime,
                               const ToolOutput& output) {
    return runWhileMainLoopTurns([&] {
        try {
            std::vector<double> times;
            for (const QString& argument : arguments.mid(3)) {
                const std::optional<double> time = parseNumber(argument);
                if (!time) continue; // words among the times are passed over
                // Sections are cut in order: a time that is not a number of seconds, or that goes
                // back before the previous one, cannot describe a recording.
                if (!std::isfinite(*time) || (!times.empty() && *time < times.back()))
                    throw TavoError(
                        QStringLiteral("Section times must be finite numbers of seconds in ascending order."));
                times.push_back(*time);
            }

            const std::unique_ptr<VoiceModel> model = runtime->loadModel(VoiceModelStore::directory());
            const int rate = model->sampleRate();
            const std::vector<float> samples = model->loadAudio(arguments.at(2));
            const auto count = static_cast<double>(samples.size());
            // N times give N + 1 sections; with no times the whole recording is one. At 24000
            // samples a second, a 10 s recording cut at 2.5 and 12 gives 0, 60000, 240000, 240000:
            // the late time is clamped to the end and the last section is empty. Clamping happens
            // before the cast, since converting a negative or huge double to size_t is undefined.
            std::vector<std::size_t> boundaries = {0};
            for (const double t : times)
                boundaries.push_back(static_cast<std::size_t>(std::clamp(std::trunc(t * rate), 0.0, count)));
            boundaries.push_back(samples.size());

            std::vector<double> levels;
            std::vector<std::vector<float>> embeddings;
            for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
                // Needs boundaries that never fall and never pass the end: the unsigned difference
                // would wrap otherwise, and subspan() does not check its range. The ascending
                // times and the clamp provide both.
                const std::span<const float> section =
                    std::span<const float>(samples).subspan(boundaries[i], boundaries[i + 1] - boundaries[i]);
                levels.push_back(levelOf(section));
                // Text and language are the same for each section, so the embeddings differ by the
                // audio alone.
                const auto conditioning = model->prepareConditioning(
                    section, QStringLiteral("Voice consistency diagnostic."), QStringLiteral("English"));
                std::optional<std::vector<float>> embedding =
                    conditioning ? conditioning->speakerEmbedding() : std::nullopt;
                // Reached both when there is no conditioning and when it has no embedding. One
                // such section stops the whole comparison.
                if (!embedding) throw TavoError(QStringLiteral("The voice model did not produce a speaker embedding."));
                embeddings.push_back(std::move(*embedding));
            }

            for (std::size_t i = 0; i < levels.size(); ++i)
                output.line(QStringLiteral("section %1: %2 dBFS").arg(i + 1).arg(levels[i], 0, 'f', 1));
            // Starts at the value for identical voices, so a single section, which has no
            // neighbour, passes this part.
            double smallestCosine = 1.0;
            for (std::size_t i = 0; i + 1 < embeddings.size(); ++i) {
                // Only neighbours are compared here, while the level spread below covers all
                // sections at once.
                const double similarity = cosine(embeddings[i], embeddings[i + 1]);
                smallestCosine = std::min(smallestCosine, similarity);
                output.line(QStringLiteral("voice %1-%2: %3").arg(i + 1).arg(i + 2).arg(similarity, 0, 'f', 3));
            }
            const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.end());
            const double spread = levels.empty() ? 0.0 : *highest - *lowest;
            output.line(QStringLiteral("level spread: %1 dB").arg(spread, 0, 'f', 1));
            // Tested on the exact values, not the printed ones: a spread of 1.04 prints as 1.0 and
            // still fails. Exactly 1.0 dB and 0.95 pass. Levels of -20.3, -19.8 and -21.0 spread
            // over 1.2 dB and fail, however alike the voices are.
            if (spread > 1.0 || smallestCosine < 0.95) {
                ToolOutput::write(output.err,
                                  QStringLiteral("FAIL: generated sections are acoustically inconsistent\n"));
                return 1;
            }
            output.line(QStringLiteral("PASS: generated sections are acoustically consistent"));
            return 0;
        } catch (...) {
            output.errorLine(std::current_exception());
            return 1;
        }
    });
}

// Gives the run a runtime of its own and leaves the output at its default, as the two handlers
// below do.
int runSynthesizeLocalVoiceTool(const QStringList& arguments) {
    return runSynthesizeLocalVoice(arguments, std::make_shared<SherpaOnnxVoiceRuntime>());
}

int runSelfTestVoiceGenerationRoutingTool(const QStringList& arguments) {
    return runSelfTestVoiceGenerationRouting(arguments, std::make_shared<SherpaOnnxVoiceRuntime>());
}

int runAnalyzeVoiceConsistencyTool(const QStringList& arguments) {
    return runAnalyzeVoiceConsistency(arguments, std::make_shared<SherpaOnnxVoiceRuntime>());
}

} // namespace tavo
