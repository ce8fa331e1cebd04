/*
 * Times AudioFileLoader on whole files, either those named on the command line or three that
 * ffmpeg generates into a scratch folder. Each file is loaded three times, and the median is
 * scaled to an hour of audio, so files of different lengths can be compared. The length comes from
 * the number of samples returned, not from the file's own header.
 */
#include "platform/AudioFileLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchTool.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(Decoding 10 minutes of compressed audio to 16 kHz mono float, reported per hour of audio.
Usage: bench_decode [file...]  (without files, 10-minute AAC, MP3 and Opus files are made with ffmpeg)
)";

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The source is a 300 Hz tone in stereo at 44.1 kHz, so loading it involves mixing down and
// resampling as well as decoding. The left channel also gets noise within 0.05 of zero. A program
// that cannot be started or crashes gives a negative result, so it counts as a failure too.
bool encode(const QString& path, const QStringList& codec) {
    QStringList arguments = {QStringLiteral("-nostdin"),
                             QStringLiteral("-loglevel"),
                             QStringLiteral("error"),
                             QStringLiteral("-y"),
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=300:sample_rate=44100:duration=600,"
                                            "aeval=val(0)*0.5+0.1*(random(0)-0.5)|val(0)*0.4:c=stereo")};
    arguments += codec;
    arguments << path;
    return QProcess::execute(QStringLiteral("ffmpeg"), arguments) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty()) {
        // ffmpeg picks the container from the file extension, and for the MP3 the encoder as well,
        // since no codec is named there.
        const std::pair<const char*, QStringList> formats[] = {
            {"talk.m4a",
             {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")}},
            {"talk.mp3", {QStringLiteral("-b:a"), QStringLiteral("128k")}},
            {"talk.opus",
             {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("64k")}},
        };
        for (const auto& [name, codec] : formats) {
            const QString path = scratch.filePath(QString::fromLatin1(name));
            if (!encode(path, codec)) {
                std::fprintf(stderr, "ffmpeg could not make %s\n", name);
                return 1;
            }
            files << path;
        }
    }
    for (const QString& file : files) {
        std::vector<double> runs;
        std::size_t count = 0;
        for (int round = 0; round < 3; ++round) {
            const auto start = Clock::now();
            count = tavo::AudioFileLoader::load16kMono(file).size();
            runs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        // With three sorted runs, index 1 is the median. Runs of 0.50, 0.42 and 0.44 s give 0.44
        // s, and for 600 s of audio that is 0.44 * 3600 / 600 = 2.64 s per hour.
        std::sort(runs.begin(), runs.end());
        const double audioSeconds = static_cast<double>(count) / tavo::AudioFileLoader::sampleRate;
        std::printf("%-10s %6.1f s of audio decoded in %.3f s (median of 3): %.2f s per hour of audio\n",
                    qPrintable(QFileInfo(file).fileName()), audioSeconds, runs[1], runs[1] * 3600.0 / audioSeconds);
    }
    return 0;
}
