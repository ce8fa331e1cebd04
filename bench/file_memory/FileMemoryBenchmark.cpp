// Peak memory of a long file's transcription, and how soon Cancel or quitting ends it, for
// 1-hour and 3-hour files and a WAV file of 4 GB (37 hours, written sparse): the file is read a
// window at a time, its first windows are transcribed with Whisper, then it is cancelled while
// the next window runs (the peak is reached by then: every window is alike); then the same with
// a quit instead, and a quit 0.3 s after the start.
//   bench_file_memory [whisper-model.bin] [windows]   (default: the tests' tiny model, 2 windows)
// Goal: the peak is a few windows' worth (a window of 3 minutes is 11 MB of samples) plus the
// engine's working memory, the same for every length, rather than the whole file's samples (230 MB
// an hour); Cancel answers, and quitting ends, within a second.
#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "speech/AudioSignalProcessor.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetRecognizer.h"
#include "speech/WhisperTranscriber.h"
#include "support/TinyWhisperModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace tavo;

constexpr int rate = 16000;

double statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1);
    }
    return 0;
}
// Starts a new peak at the current resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A 16 kHz mono 16-bit WAV file of `hours`: four seconds of a voiced, wavering tone, then one of
// silence, over and over, written a block at a time.
bool writeWav(const QString& path, double hours) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto count = static_cast<quint64>(hours * 3600 * rate);
    const quint32 dataBytes = static_cast<quint32>(count * 2);
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(1, h + 22);
    qToLittleEndian<quint32>(rate, h + 24);
    qToLittleEndian<quint32>(rate * 2, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    file.write(header);
    QByteArray block(rate * 2, '\0'); // one second
    for (quint64 second = 0; second * rate < count; ++second) {
        const bool silent = second % 5 == 4;
        for (int i = 0; i < rate; ++i) {
            const double t = double(second) + double(i) / rate;
            const double value =
                silent ? 0 : 6000 * std::sin(6.2831853 * 160 * t) * (0.6 + 0.4 * std::sin(6.2831853 * 3 * t));
            qToLittleEndian<qint16>(static_cast<qint16>(value), block.data() + 2 * i);
        }
        if (file.write(block.constData(), qint64(std::min<quint64>(rate, count - second * rate)) * 2) < 0) return false;
    }
    return true;
}

// A 16 kHz mono 16-bit WAV file whose header announces `dataBytes` of samples, all of them
// silence left unwritten: the file takes no room on the disk.
bool writeSparseWav(const QString& path, quint32 dataBytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(1, h + 22);
    qToLittleEndian<quint32>(rate, h + 24);
    qToLittleEndian<quint32>(rate * 2, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    return file.write(header) == header.size() && file.resize(44 + qint64(dataBytes));
}

class CountingWhisper final : public RecognitionEngine {
public:
    explicit CountingWhisper(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    bool isParakeet() const override { return false; }
    QString transcribe(std::span<const float> samples) override { return transcriber_->transcribe(samples); }
    Recognition recognise(std::span<const float> samples, std::stop_token stop) override {
        ++started;
        try {
            auto result = transcriber_->tryTranscribe(samples, std::move(stop));
            if (const auto* error = std::get_if<TavoError>(&result)) return {QString(), error->message()};
            return {std::get<QString>(result), std::nullopt};
        } catch (const RecognitionCancelled&) {
            return {QString(), std::nullopt, true};
        }
    }
    std::shared_ptr<LivePreview> makeLivePreview() override { return nullptr; }
    std::atomic<int> started = 0;

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

std::unique_ptr<DictationController> makeController(test::CaptureState& capture, test::FakeLoader*& loader) {
    DictationControllerParts parts = test::standInControllerParts(capture);
    parts.prepareForFinalTranscription = [](std::vector<float> samples) {
        return AudioSignalProcessor::prepareForFinalTranscription(std::move(samples));
    };
    loader = static_cast<test::FakeLoader*>(parts.engines.get());
    return std::make_unique<DictationController>(std::move(parts));
}

enum class Stop { cancelInWindow, quitInWindow, quitWhileDecoding };

void run(const VerifiedModelFile& model, const QString& wav, double hours, int windows, Stop how) {
    test::CaptureState capture;
    test::FakeLoader* loader = nullptr;
    auto controller = makeController(capture, loader);
    auto engine = std::make_shared<CountingWhisper>(std::make_unique<WhisperTranscriber>(model, QStringLiteral("en")));
    controller->prepare();
    loader->requests.back().callbacks.loaded(engine);
    const double before = statusKb("VmRSS");
    resetPeak();

    QElapsedTimer clock;
    clock.start();
    std::optional<FileTranscriptionResult> result;
    controller->transcribeFile(wav, [&](FileTranscriptionResult r) { result = std::move(r); });
    if (how == Stop::quitWhileDecoding) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        QElapsedTimer quitting;
        quitting.start();
        controller->prepareForTermination();
        controller.reset();
        std::printf("%.0f h file: quit 0.3 s after the start took %lld ms\n", hours, quitting.elapsed());
        std::fflush(stdout);
        return;
    }
    while (engine->started == 0 && !result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double decoded = clock.elapsed() / 1000.0;
    while (engine->started <= windows && !result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    if (how == Stop::quitInWindow) {
        QElapsedTimer quitting;
        quitting.start();
        controller->prepareForTermination();
        controller.reset();
        std::printf("%.0f h file: quit during window %d took %lld ms\n", hours, int(engine->started),
                    quitting.elapsed());
        std::fflush(stdout);
        return;
    }
    QElapsedTimer cancelling;
    cancelling.start();
    controller->cancelFileTranscription();
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 cancelMs = cancelling.elapsed();
    const double peakMb = (statusKb("VmHWM") - before) / 1024;
    const double samplesMb = hours * 3600 * rate * 4 / (1024.0 * 1024.0);
    const auto* error = std::get_if<TavoError>(&*result);
    std::printf("%.0f h file: first window read in %.1f s, %d windows begun; peak %.0f MB above the %.0f MB "
                "before (the whole file's samples: %.0f MB, %.3fx); cancel answered in %lld ms (%s)\n",
                hours, decoded, int(engine->started), peakMb, before / 1024, samplesMb, peakMb / samplesMb, cancelMs,
                error ? qPrintable(error->message()) : "finished first");
    std::fflush(stdout);
    controller->prepareForTermination();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    UserDefaults::useFile(scratch.filePath(QStringLiteral("Tavo.conf")));
    QString model = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.filePath(QStringLiteral("ggml-tiny.bin"));
    const int windows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    if (argc <= 1) {
        test::limitToCores(3);
        if (!test::TinyWhisperModel::write(model)) return 1;
    }
    const auto verified =
        ModelFileIntegrity::verified(model, QFileInfo(model).size(), ModelFileIntegrity::sha256(model).value_or(""));
    if (!verified) {
        std::fprintf(stderr, "cannot use the model %s\n", qPrintable(model));
        return 1;
    }
    for (const double hours : {1.0, 3.0}) {
        const QString wav = scratch.filePath(QStringLiteral("long.wav"));
        if (!writeWav(wav, hours)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
            return 1;
        }
        for (const Stop how : {Stop::cancelInWindow, Stop::quitInWindow, Stop::quitWhileDecoding})
            run(*verified, wav, hours, windows, how);
        QFile::remove(wav);
    }
    // The largest a WAV file can announce: it is transcribed like any other, never held whole.
    const QString huge = scratch.filePath(QStringLiteral("huge.wav"));
    constexpr quint32 hugeBytes = 0xFFFFFF00u;
    if (!writeSparseWav(huge, hugeBytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(huge));
        return 1;
    }
    run(*verified, huge, hugeBytes / 2.0 / rate / 3600, windows, Stop::cancelInWindow);
    QFile::remove(huge);
    return 0;
}
