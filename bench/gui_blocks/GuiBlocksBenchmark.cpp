#include "core/Settings.h"
#include "dictation/ControllerFakes.h"
#include "dictation/DictationSoundPlayer.h"
#include "dictation/SoundServerOffMainThread.h"
#include "meetings/MeetingAudioArchiver.h"
#include "meetings/StandInSources.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "processing/ContextVocabularyImporter.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/VoiceSnippetStore.h"
#include "speech/ModelFileDownloader.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetRecognizer.h"
#include "speech/WhisperTranscriber.h"
#include "support/TinyWhisperModel.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchTool.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include <dlfcn.h>

namespace {
// A slow disk, as the stores meet it: each sync of a file takes this long.
std::atomic<int> slowSyncMs = 0;
// Goes up only after a real sync has returned, so a scenario may take it as proof that a save
// reached that point. It is atomic because syncs may come from other threads while the GUI thread
// polls it.
std::atomic<int> syncsMade = 0;
} // namespace

// Every fsync of Tavo's code in this program comes here first.
extern "C" int fsync(int descriptor) {
    using Real = int (*)(int);
    // RTLD_NEXT finds the next definition in the library search order, past this one; calling
    // fsync by name here would recurse without end. The static is looked up once, and its
    // initialisation is thread-safe.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    // The sleep is on the calling thread: a sync made on the GUI thread therefore shows up as a
    // block of at least this long, while one made on a worker leaves the ticks alone. Zero skips
    // it.
    if (const int ms = slowSyncMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int result = real(descriptor);
    ++syncsMade;
    return result;
}
// And every fdatasync (the settings file is replaced through Qt, which syncs with it).
extern "C" int fdatasync(int descriptor) {
    using Real = int (*)(int);
    // Needs its own pointer to the real function, but shares the delay and the count with fsync,
    // so the scenarios need not know which of the two calls a save uses.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (const int ms = slowSyncMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int result = real(descriptor);
    ++syncsMade;
    return result;
}

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(The longest time the GUI thread goes without turning its event loop while Tavo does something
slow elsewhere (goal: 50 ms or less for each):
  - a dictation starts while the sound server is stalled (a private server, stopped with SIGSTOP);
  - the same with the start sound on (libcanberra reaching the stalled server);
  - a one-hour meeting is stopped, its audio archived and handed to the transcription;
  - the transcript of an hour is exported as PDF;
  - Tavo quits while a ten-minute file is transcribed with Whisper;
  - the stores are saved (a dictation counted, a correction learned, a term added, and the
    user's own changes: a dictionary entry, a voice snippet, a correction approved)
    on a disk that takes 200 ms to sync a file (the benchmark's own fsync waits that long first:
    no slow device can be made here), and an address book of 100,000 contacts is imported;
  - settings are changed on the Settings pages on the same slow disk.
  - Tavo quits right after a dictation, while its Whisper second opinion loads and runs;
  - Tavo quits while a download hashes the part it continues and a model file is checked.
For the quits it also prints how long the work left behind took to let go (goal: the process
is gone within a second).
A timer ticking every millisecond on the GUI thread measures the largest gap between its ticks.
  bench_gui_blocks [whisper-model.bin]   (default: the tests' tiny model)
)";

} // namespace

namespace {

using namespace tavo;

constexpr double goalMs = 50;
// Samples per second of all sound made here: a minute is 60 * 16000 = 960,000 samples.
constexpr std::size_t rate = 16000;

// Runs `begin` inside the event loop, turns the loop until `finished()` (or `limitMs` passed)
// and returns the longest gap between two ticks of the GUI thread's timer, in milliseconds.
double longestBlockMs(const std::function<void()>& begin, const std::function<bool()>& finished, int limitMs) {
    // The clock starts before the timers, and `last` begins at zero, so the wait for the first
    // tick counts as a gap too.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    // Keeps the largest distance between neighbouring calls. With ticks at 20, 21 and 95 ms the
    // gaps are 1 and 74, so `longest` becomes 74 ms.
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticker;
    // A precise timer keeps timer slack out of the result, so that a long gap means a busy thread.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(5);
    // Polls every 5 ms on the GUI thread, so `finished` can read widgets and locals without
    // locking. It is also asked before `begin` has run, so it must be false until then. The limit
    // is checked here as well, which means that it cannot interrupt a `begin` that never returns.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (finished() || clock.elapsed() > limitMs) loop.quit();
    });
    ticker.start();
    watch.start();
    // Waits 20 ms so that both timers are already running. The ticks right before and after
    // `begin` make its whole duration count as one gap, even though no timer can fire during it.
    QTimer::singleShot(20, [&] {
        tick();
        begin();
        tick();
    });
    loop.exec();
    // Closes the last gap, between the latest timer tick and the end of the loop.
    tick();
    // After giving up, the value returned covers only the time until then, and the work may still
    // be running.
    if (clock.elapsed() > limitMs) std::fprintf(stderr, "  (gave up waiting after %d ms)\n", limitMs);
    return double(longest) / 1e6;
}

// A time equal to the goal still passes. The flush makes each line appear as its scenario ends,
// and keeps the results already printed if a later one crashes.
void report(const char* what, double ms) {
    std::printf("%-44s %8.1f ms  (goal <= %.0f ms)%s\n", what, ms, goalMs, ms <= goalMs ? "" : "  OVER");
    std::fflush(stdout);
}

// A 180 Hz tone that swells and fades with a 1 Hz sine, at most 0.2 in amplitude, with a little
// noise on top. The fixed seed gives the same samples on every run with the same library.
std::vector<float> voiceLike(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = float(i) / float(rate);
        samples[i] = 0.2f * std::sin(6.2831853f * 180.0f * t) * std::sin(6.2831853f * t) + noise(random);
    }
    return samples;
}

// A controller over the tests' stand-ins, with `engine` loaded.
struct StandInController {
    // Declared before `controller`, so it is destroyed after the controller whose parts were built
    // from it.
    test::CaptureState capture;
    // Not owned: the loader belongs to the parts moved into the controller. It has to be set again
    // whenever the controller is replaced, and is of no use once the controller is gone.
    test::FakeLoader* loader = nullptr;
    std::unique_ptr<DictationController> controller;

    explicit StandInController(std::function<std::vector<float>(const QString&)> loadAudioFile = {},
                               const QString& recoveryFolder = {}) {
        DictationControllerParts parts = test::standInControllerParts(capture);
        if (loadAudioFile) {
            parts.openAudioFile = [load = std::move(loadAudioFile)](const QString& path, std::stop_token) {
                return std::make_unique<test::SamplesTrackReader>(load(path));
            };
        }
        if (!recoveryFolder.isEmpty()) parts.meetingRecovery = std::make_unique<MeetingRecoveryStore>(recoveryFolder);
        loader = static_cast<test::FakeLoader*>(parts.engines.get());
        controller = std::make_unique<DictationController>(std::move(parts));
    }
    // The sound server's own recorder, silencer and microphone question, as Tavo has them.
    void useSoundServer() {
        DictationControllerParts parts = test::standInControllerParts(capture);
        parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
        parts.silencer = std::make_unique<QueuedOutputSilencer>(SoundServer::makeOutputSilencer());
        parts.microphoneAuthorized = MicrophoneAvailability(&SoundServer::microphoneAuthorizedIfAnswering);
        loader = static_cast<test::FakeLoader*>(parts.engines.get());
        controller = std::make_unique<DictationController>(std::move(parts));
    }
    // prepare() makes the controller ask the fake loader for an engine; the newest request is then
    // answered by hand, on this thread. Without that request back() would read an empty list.
    void load(std::shared_ptr<RecognitionEngine> engine) {
        controller->prepare();
        loader->requests.back().callbacks.loaded(std::move(engine));
    }
};

// The real Whisper engine behind the controller's engine interface.
class WhisperEngine final : public RecognitionEngine {
public:
    explicit WhisperEngine(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    bool isParakeet() const override { return false; }
    QString transcribe(std::span<const float> samples) override { return transcriber_->transcribe(samples); }
    Recognition recognise(std::span<const float> samples, std::stop_token stop) override {
        // Set before the slow call, so a scenario polling it from the GUI thread knows that the
        // engine has been reached.
        started = true;
        // Three ways out: the text, an empty text with the error's message, or, when the stop was
        // heeded and the transcriber threw, an empty text marked as cancelled. The exception does
        // not leave this method.
        try {
            auto result = transcriber_->tryTranscribe(samples, std::move(stop));
            if (const auto* error = std::get_if<TavoError>(&result)) return {QString(), error->message()};
            return {std::get<QString>(result), std::nullopt};
        } catch (const RecognitionCancelled&) {
            return {QString(), std::nullopt, true};
        }
    }
    std::shared_ptr<LivePreview> makeLivePreview() override { return nullptr; }
    std::atomic<bool> started = false;

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

// The key pressed and let go while the server does not answer: the controller with the sound
// server's real parts (recorder, output silencer, microphone question) and stand-ins elsewhere.
double stalledSoundServerAtDictationStart() {
    if (!test::PrivateSoundServer::isInstalled()) {
        std::printf("stalled sound server: skipped, PulseAudio is not installed\n");
        return -1;
    }
    test::PrivateSoundServer server;
    if (!server.start()) {
        std::printf("stalled sound server: skipped, %s\n", qPrintable(server.error()));
        return -1;
    }
    // Brings the output silencer into the start of a dictation. The setting is not put back
    // afterwards.
    Settings::setBool(SettingsKey::silenceSystemAudioWhileRecording, true);
    double ms = -1;
    {
        StandInController host;
        host.useSoundServer();
        host.load(std::make_shared<test::FakeEngine>());
        // Frozen only after the controller is built and its engine loaded, so that the stall meets
        // the start of the dictation and not the preparation.
        server.freeze();
        DictationController* controller = host.controller.get();
        bool ended = false;
        ms = longestBlockMs(
            [&] {
                controller->startRecording(AppContextSnapshot{});
                // Stands for letting go of the key 300 ms later. `ended` is set after
                // cancelRecording() returns, so a block in cancelling is measured as well.
                QTimer::singleShot(300, [&] {
                    controller->cancelRecording();
                    ended = true;
                });
            },
            [&] { return ended; }, 60000);
        // The server must run again before the scope ends: the controller is destroyed there, and
        // its sound parts could otherwise have to wait for a stopped server.
        server.thaw();
    }
    server.kill();
    return ms;
}

// The key pressed while the server does not answer, with the event sounds Tavo plays at a start:
// libcanberra waits for the stalled server as long as the recorder does.
double stalledSoundServerWithStartSound() {
    if (!test::PrivateSoundServer::isInstalled()) {
        std::printf("stalled sound server with start sound: skipped, PulseAudio is not installed\n");
        return -1;
    }
    test::PrivateSoundServer server;
    if (!server.start()) {
        std::printf("stalled sound server with start sound: skipped, %s\n", qPrintable(server.error()));
        return -1;
    }
    // Selects a style with sounds, which later scenarios inherit. The silencing setting is not
    // touched here: it stays as the scenario before left it.
    Settings::setSoundStyle(DictationSoundStyle::classic);
    double ms = -1;
    {
        test::CaptureState capture;
        DictationControllerParts parts = test::standInControllerParts(capture);
        parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
        parts.silencer = std::make_unique<QueuedOutputSilencer>(SoundServer::makeOutputSilencer());
        parts.microphoneAuthorized = MicrophoneAvailability(&SoundServer::microphoneAuthorizedIfAnswering);
        // The one part that differs from the scenario without sounds; the timing and the cancel
        // are the same, so the two results can be compared.
        parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
        auto* loader = static_cast<test::FakeLoader*>(parts.engines.get());
        DictationController controller(std::move(parts));
        controller.prepare();
        loader->requests.back().callbacks.loaded(std::make_shared<test::FakeEngine>());
        server.freeze();
        bool ended = false;
        ms = longestBlockMs(
            [&] {
                controller.startRecording(AppContextSnapshot{});
                QTimer::singleShot(300, [&] {
                    controller.cancelRecording();
                    ended = true;
                });
            },
            [&] { return ended; }, 60000);
        server.thaw();
    }
    server.kill();
    return ms;
}

double oneHourMeetingStop(const QString& scratch) {
    Settings::setBool(SettingsKey::saveMeetingAudio, true);
    StandInController host({}, scratch + QStringLiteral("/recovery"));
    // A fake engine keeps the cost of speech recognition out of the result: what remains is
    // stopping, archiving and handing over.
    auto engine = std::make_shared<test::FakeEngine>();
    host.load(engine);
    test::StandInSource microphone;
    test::StandInSource systemAudio;
    MeetingWindowController page(test::standInSession(microphone, systemAudio));
    const QString archiveFolder = scratch + QStringLiteral("/Meetings");
    // Sends the archive to the scratch folder. The folder is captured by value, so the function
    // does not depend on the local variable.
    page.archive = [archiveFolder](const MeetingAudioCapture& capture, const QString& title) {
        return MeetingAudioArchiver::save(capture, title, archiveFolder, QDateTime::currentDateTime());
    };
    DictationController* controller = host.controller.get();
    // Joins the page to the controller, which gets the samples of both sources and the page's own
    // `done` callback to answer through.
    page.onTranscribe = [controller](const MeetingAudioCapture& capture, const QString& title,
                                     MeetingWindowController::TranscriptionDone done) {
        controller->transcribeMeeting(capture.microphoneSamples, capture.systemSamples, capture.duration, title,
                                      capture.systemAudioStoppedAt(), std::move(done));
    };
    page.titleField()->setText(QStringLiteral("Quarterly planning"));
    page.toggleRecording();
    QElapsedTimer started;
    started.start();
    // Recording does not have to be under way when toggleRecording() returns, so events are
    // processed until the page says so, for at most 5 seconds.
    while (!page.isRecording() && started.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!page.isRecording()) {
        std::printf("one-hour meeting stop: the stand-in capture did not start\n");
        return -1;
    }
    // An hour of both sources, a minute at a time.
    const std::vector<float> minute = voiceLike(60 * rate, 3);
    // 60 times 960,000 samples is 57.6 million per source, about 230 MB as floats. They are
    // delivered before the measurement starts, so that only the stop is timed.
    for (int i = 0; i < 60; ++i) {
        microphone.deliver(minute);
        systemAudio.deliver(minute);
    }
    return longestBlockMs([&] { page.toggleRecording(); },
                          [&] {
                              return page.recordButton()->isEnabled() &&
                                     page.statusLabel()->text().contains(QStringLiteral("Audio "));
                          },
                          600000);
}

double hourLongPdfExport(const QString& scratch) {
    // An hour of speech: about 150 words a minute.
    QString text;
    // 150 words a minute for 60 minutes is 9000 words; at about six characters each, with the
    // space, that makes 54,000 characters. The running number keeps the sentences different from
    // each other.
    for (int sentence = 0; text.size() < 9000 * 6; ++sentence)
        text += QStringLiteral("We went through item %1 of the plan and agreed on the next steps for the team. ")
                    .arg(sentence);
    FileTranscriptionWindowController page;
    page.showPreview(text, QStringLiteral("/tmp/Hour Interview.m4a"));
    page.window()->hide();
    const QString path = scratch + QStringLiteral("/Hour Interview.pdf");
    // Answers the save dialog at once with a fixed path. A real dialog would wait for a user who
    // is not there.
    page.dialogs.save = [path](QWidget*, const QString&, const QString&) { return std::optional<QString>(path); };
    // The format is chosen by its position in the popup, so this index has to follow if the
    // entries are reordered.
    page.exportFormatPopup()->setCurrentIndex(3);
    const double ms = longestBlockMs([&] { page.exportText(); },
                                     [&] {
                                         // A failed export ends the wait too, instead of running
                                         // into the limit. The status printed afterwards tells
                                         // which of the two it was.
                                         const QString status = page.statusLabel()->text();
                                         return status.startsWith(QStringLiteral("Exported")) ||
                                                status.startsWith(QStringLiteral("Could not export"));
                                     },
                                     120000);
    std::printf("  (%s, %lld bytes)\n", qPrintable(page.statusLabel()->text()), QFileInfo(path).size());
    return ms;
}

// The second opinion over the real Whisper engine.
class WhisperOpinion final : public SecondOpinionEngine {
public:
    explicit WhisperOpinion(std::unique_ptr<WhisperTranscriber> transcriber) : transcriber_(std::move(transcriber)) {}
    // An error and a cancelled pass both come back as an empty text, so the caller cannot tell
    // them apart from silence.
    QString transcribe(const std::vector<float>& samples, std::stop_token stop) override {
        started = true;
        try {
            auto result = transcriber_->tryTranscribe(samples, std::move(stop));
            return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QString();
        } catch (const RecognitionCancelled&) {
            return {};
        }
    }
    // Static because the engine is created inside the source's load function, where the scenario
    // has no pointer to it. It therefore outlives each engine and must be cleared before every
    // run.
    static inline std::atomic<bool> started = false;

private:
    std::unique_ptr<WhisperTranscriber> transcriber_;
};

void reportLetGo(const char* what, double ms) {
    std::printf("%-44s %8.1f ms  (goal <= 1000 ms)%s\n", what, ms, ms <= 1000 ? "" : "  OVER");
    std::fflush(stdout);
}

// Quits (stops the verifier and lets it go, as the end of the process does) right after a
// dictation handed its recording to the second opinion: while the model loads (`duringPass`
// false), or once the pass runs.
double quitDuringSecondOpinion(const QString& model, bool duringPass) {
    Settings::setBool(SettingsKey::enableConfidenceVerification, true);
    Settings::setTranscriptionModel(TranscriptionModelID::parakeetEnglish);
    // Both flags are shared, not plain locals, because work that outlasts the wait below may still
    // set them after this function has returned.
    auto letGo = std::make_shared<std::atomic<bool>>(false);
    auto loading = std::make_shared<std::atomic<bool>>(false);
    // Set once everything the second opinion's work held is gone.
    struct Watch {
        std::shared_ptr<std::atomic<bool>> gone;
        // Runs when the last owner goes. The owner is the load function below with all its copies,
        // so the flag rises only once nobody holds that function any more.
        ~Watch() { *gone = true; }
    };
    SecondOpinionSource source;
    source.activeModelPath = [model] { return std::optional<QString>(model); };
    source.load = [watch = std::make_shared<Watch>(letGo),
                   loading](const QString& path, const QString& language,
                            std::stop_token) -> std::unique_ptr<SecondOpinionEngine> {
        *loading = true;
        // The expected checksum is computed from the file itself, so whatever model was named on
        // the command line can pass the check. It also gives the load a real file to read and
        // hash.
        const auto verified =
            ModelFileIntegrity::verified(path, QFileInfo(path).size(), ModelFileIntegrity::sha256(path).value_or(""));
        if (!verified) return nullptr;
        return std::make_unique<WhisperOpinion>(std::make_unique<WhisperTranscriber>(*verified, language));
    };
    WhisperOpinion::started = false;
    auto verifier = std::make_unique<BackgroundConfidenceVerifier>(std::move(source));
    // 20 seconds of sound, 320,000 samples, to give the pass something to work on when the quit
    // comes.
    verifier->verify(voiceLike(20 * rate, 9), QStringLiteral("send the report to the team"), std::nullopt);
    QElapsedTimer waited;
    waited.start();
    // Waits for the stage this run is about: the pass running, or the load begun. After 30 seconds
    // it goes on regardless.
    while (!(duringPass ? WhisperOpinion::started.load() : loading->load()) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QElapsedTimer quit;
    const double ms = longestBlockMs(
        [&] {
            quit.start();
            // Stop is asked first, then the verifier is destroyed, both on the GUI thread; a
            // destructor that waited for the worker would appear here as a block.
            verifier->stop();
            verifier.reset();
        },
        [&] { return !verifier; }, 60000);
    // The verifier is gone, but its work may not be. Events are still processed, so that anything
    // queued for this thread can be delivered and released. The time counts from the quit, not
    // from here.
    while (!*letGo && quit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    reportLetGo(duringPass ? "  second opinion's pass let go after" : "  second opinion's load let go after",
                double(quit.nsecsElapsed()) / 1e6);
    return ms;
}

// A sparse file of `bytes`: read back as zeros at the speed of memory, it stands for a large
// model file on a fast disk.
bool sparseFile(const QString& path, qint64 bytes) {
    // Growing a file with resize() writes no data, so even a file of several gigabytes is made at
    // once on file systems that support holes.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

// Quits while a download hashes the 3 GB it already holds of a part it continues, and while
// a 3 GB model file is checked: both owners go on the GUI thread.
double quitDuringDownloadAndHash(const QString& scratch) {
    // 3 GiB, or 3,221,225,472 bytes. The cast comes before the shift because the result does not
    // fit a 32-bit int.
    const qint64 size = qint64(3) << 30;
    const QString destination = scratch + QStringLiteral("/ggml-large.bin");
    const QString placed = scratch + QStringLiteral("/ggml-placed.bin");
    // The first file is put where the downloader keeps its unfinished part, so that the download
    // finds something to continue.
    if (!sparseFile(ModelFileDownloader::stagingPathFor(destination), size) || !sparseFile(placed, size)) return -1;
    auto downloader = std::make_unique<ModelFileDownloader>(ModelTransferWording{});
    ModelFileDownloader::Request request;
    request.from = QUrl(QStringLiteral("http://127.0.0.1:9/ggml-large.bin"));
    request.destination = destination;
    // Twice the size already held, so the part counts as half done and not as a finished file.
    request.expectedSize = 2 * size;
    downloader->download(
        request, [](std::int64_t, std::int64_t) {}, [](ModelFileDownloader::Result) {});
    auto check = std::make_unique<ModelFileCheck>();
    // The outcome is not read: the check is there only to be in the middle of hashing when its
    // owner goes.
    QFuture<bool> checked = check->validate(placed, size, QString(64, u'0'));
    // Both hashes under way.
    QElapsedTimer waited;
    waited.start();
    // A fixed wait, as no signal is used here for the start of a hash. Getting through 3 GiB
    // within 300 ms would take more than 10 GB a second.
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer quit;
    const double ms = longestBlockMs(
        [&] {
            quit.start();
            downloader.reset();
            check.reset();
        },
        [&] { return !check; }, 60000);
    // Runs from the quit to the end of the measurement, so it includes both destructors and the
    // few milliseconds until the watch timer next looks.
    reportLetGo("  download's and check's hashes let go after", double(quit.nsecsElapsed()) / 1e6);
    QFile::remove(ModelFileDownloader::stagingPathFor(destination));
    QFile::remove(placed);
    return ms;
}

double quitDuringTenMinuteFile(const QString& model, int afterStartMs) {
    const auto verified =
        ModelFileIntegrity::verified(model, QFileInfo(model).size(), ModelFileIntegrity::sha256(model).value_or(""));
    if (!verified) return -1;
    auto engine =
        std::make_shared<WhisperEngine>(std::make_unique<WhisperTranscriber>(*verified, QStringLiteral("en")));
    // Ten minutes are 9.6 million samples, made when the controller opens the file; the path given
    // below is just a name.
    auto host = std::make_unique<StandInController>([](const QString&) { return voiceLike(10 * 60 * rate, 5); });
    host->load(engine);
    bool answered = false;
    host->controller->transcribeFile(QStringLiteral("/tmp/ten-minutes.wav"),
                                     [&](FileTranscriptionResult) { answered = true; });
    // Quit a while after the engine began, and again right as it begins (the first step, the
    // spectrogram of the window given to the engine, does not look at the stop).
    QElapsedTimer waited;
    waited.start();
    while (!engine->started && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 began = waited.elapsed();
    // With 1500 the quit falls in the middle of the work; with 0 this loop ends at once and the
    // quit follows the engine's start directly.
    while (waited.elapsed() < began + afterStartMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (answered) std::printf("  (the file was transcribed before the quit: use a larger model)\n");
    bool quit = false;
    // What the application does when it quits: prepare, then let the controller go.
    std::weak_ptr<WhisperEngine> held = engine;
    // The local reference has to go before the quit, or the weak pointer could never expire and
    // the wait below would run to its limit.
    engine.reset();
    QElapsedTimer quitting;
    const double ms = longestBlockMs(
        [&] {
            quitting.start();
            // prepareForTermination() comes first, while the controller still exists, and the
            // controller is then destroyed on the GUI thread. Both calls count towards the block.
            host->controller->prepareForTermination();
            host.reset();
            quit = true;
        },
        [&] { return quit; }, 120000);
    // A worker can keep the engine alive after the controller has gone. The weak pointer shows
    // when the last owner lets go without being an owner itself.
    while (!held.expired() && quitting.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    reportLetGo("  the engine let go after", double(quitting.nsecsElapsed()) / 1e6);
    return ms;
}

// The stores' saves while the user works, each on a disk that syncs slowly.
double storeSavesOnASlowDisk(const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/slow-disk");
    FootprintsStore footprints(folder + QStringLiteral("/footprints.json"), [] { return true; });
    CorrectionMemoryStore learning(folder + QStringLiteral("/learning.json"));
    ContextVocabularyStore vocabulary(folder + QStringLiteral("/context-vocabulary.json"));
    CustomDictionaryStore dictionary(folder + QStringLiteral("/dictionary.json"));
    VoiceSnippetStore snippets(folder + QStringLiteral("/snippets.json"));
    bool added = false;
    int pageAnswers = 0; // the user's own changes on the Dictionary, Snippets and Learning pages
    const auto answered = [&](const std::optional<QString>&) { ++pageAnswers; };
    // Switched on after the stores are built, so only the saves are slowed. The count is cleared
    // so that syncs of earlier scenarios do not end the wait too soon.
    slowSyncMs = 200;
    syncsMade = 0;
    const double ms = longestBlockMs(
        [&] {
            footprints.record(QStringLiteral("Meet the design team at noon"), 3, false);
            // Must come before approveLater() below, which takes the front of the suggestions: the
            // list has to hold this entry by then.
            learning.suggest(QStringLiteral("Kettle bee"), QStringLiteral("Kettleby"), std::nullopt);
            vocabulary.addLater({QStringLiteral("Okonkwo")}, ContextTermSource::manual, std::nullopt, std::nullopt,
                                [&](const ContextVocabularyStore::Outcome&) { added = true; });
            dictionary.addLater(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"), answered);
            snippets.addLater(QStringLiteral("sign off"), QStringLiteral("Best, Ana"), answered);
            // The third of the answers waited for, after the dictionary's and the snippets'.
            // Recording a footprint and suggesting a correction report nothing back, so the wait
            // also asks for at least five syncs, as many as there are stores.
            learning.approveLater(learning.suggestions().front(), false, answered);
        },
        [&] { return added && pageAnswers == 3 && syncsMade >= 5; }, 30000);
    // Cleared before the stores are destroyed at the end of the function, so that neither they nor
    // the next scenarios run on the slow disk.
    slowSyncMs = 0;
    return ms;
}

// Switches flipped and choices made on the Settings pages, each change saved to the settings file
// on a disk that syncs slowly.
double settingsChangesOnASlowDisk() {
    slowSyncMs = 200;
    syncsMade = 0;
    const double ms = longestBlockMs(
        [&] {
            // Five changes in a row, yet a single finished sync ends the wait: several changes may
            // share one save, so their number says nothing about the number of syncs.
            Settings::setBool(SettingsKey::saveTranscriptionHistory, false);
            Settings::setBool(SettingsKey::learnFromCorrections, false);
            Settings::setSoundStyle(DictationSoundStyle::off);
            Settings::setListeningDisplayPosition(ListeningDisplayPosition::top);
            Settings::setMicrophoneDeviceUID(QStringLiteral("desk"));
        },
        [&] { return syncsMade >= 1; }, 30000);
    // The delay goes first, so that whatever the explicit sync() still has to write is done
    // quickly and outside the measurement.
    slowSyncMs = 0;
    UserDefaults::standard().sync();
    return ms;
}

// An address book of 100,000 contacts, its given, family and full names and organisations
// (about 300,000 values), added to the vocabulary as the import does once the book is read.
double hundredThousandContactImport(const QString& scratch) {
    QStringList values;
    values.reserve(400000);
    for (int i = 0; i < 100000; ++i) {
        const QString given = QStringLiteral("Given%1").arg(i);
        const QString family = QStringLiteral("Family%1").arg(i * 7);
        // Four values a contact make 400,000 entries. Three contacts in a row share a company (0,
        // 1 and 2 give "Company 0"), so duplicates reach the store too, leaving 333,334 different
        // values.
        values << given << family << given + QLatin1Char(' ') + family << QStringLiteral("Company %1").arg(i / 3);
    }
    ContextVocabularyStore vocabulary(scratch + QStringLiteral("/contacts/context-vocabulary.json"));
    std::optional<ContextVocabularyStore::Outcome> outcome;
    const double ms = longestBlockMs(
        [&] {
            // The import's own limit on terms is passed along, so far fewer may be added than were
            // offered; `cut` in the outcome tells whether some were left out.
            vocabulary.addLater(values, ContextTermSource::contacts, std::nullopt,
                                ContextVocabularyImporter::maximumImportedTerms,
                                [&](const ContextVocabularyStore::Outcome& o) { outcome = o; });
        },
        [&] { return outcome.has_value(); }, 120000);
    if (outcome)
        std::printf("  (%d new terms%s)\n", outcome->gained, outcome->cut ? ", the rest left for the next import" : "");
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    // Without a display or a chosen platform, QApplication could not start. The variable must be
    // set before it is constructed, and a platform the user chose is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    // Has to come before the first scenario: they change settings freely, and those changes belong
    // in the scratch folder, not in the user's own settings.
    UserDefaults::useFile(scratch.filePath(QStringLiteral("Tavo.conf")));
    QString model = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.filePath(QStringLiteral("ggml-tiny.bin"));
    if (argc <= 1) {
        // Applies only with the generated tiny model; a model named on the command line runs with
        // all the cores the process was given.
        test::limitToCores(3);
        if (!test::TinyWhisperModel::write(model)) return 1;
    }

    std::printf("Longest GUI-thread block\n");
    // The scenario runs before report() is entered, so the indented lines and the notes about
    // skipping appear above the result they belong to.
    report("stalled sound server at dictation start", stalledSoundServerAtDictationStart());
    report("stalled sound server, start sound on", stalledSoundServerWithStartSound());
    report("one-hour meeting stop", oneHourMeetingStop(scratch.path()));
    report("hour-long PDF export", hourLongPdfExport(scratch.path()));
    report("quit 1.5 s into a 10-minute Whisper file", quitDuringTenMinuteFile(model, 1500));
    report("quit as a 10-minute Whisper file begins", quitDuringTenMinuteFile(model, 0));
    report("store saves on a disk syncing in 200 ms", storeSavesOnASlowDisk(scratch.path()));
    report("import of 100,000 contacts", hundredThousandContactImport(scratch.path()));
    report("settings changes on a disk syncing in 200 ms", settingsChangesOnASlowDisk());
    report("quit as the second opinion loads its model", quitDuringSecondOpinion(model, false));
    report("quit during the second opinion's pass", quitDuringSecondOpinion(model, true));
    report("quit during a download's and a check's hashes", quitDuringDownloadAndHash(scratch.path()));
    // Going over a goal does not change the exit status; it shows only as OVER in the output.
    return 0;
}
