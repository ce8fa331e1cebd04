/*
 * Drives a real DictationController through repeated dictations into a text field of its own and
 * times each stage. The desktop's own parts are kept but wrapped: every wrapper forwards to the
 * real part and stamps a shared Stamps object on the way. Only the engine and its loader are
 * replaced, so recognition costs next to nothing and what remains is the application's own work.
 * Environment, settings file and history have to be in place before the controller is built. Each
 * run then records, releases, waits for the paste and turns its stamps into one entry per stage.
 */
#include "app/linux/ThisDesktop.h"
#include "core/Settings.h"
#include "desktop/DesktopServices.h"
#include "dictation/CountingOverlay.h"
#include "dictation/DictationController.h"
#include "processing/TranscriptionHistoryStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include "BenchTool.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage = R"(Tavo's own overhead on the road of a dictation: from the release of the shortcut to the
synthesised paste, with an engine that answers at once and a realistic history (1,000
records of 300 to 3,000 characters) (goal: under 30 ms, median of 20).
Needs an X display, the accessibility bus and a sound server; run it like the tests:
  dbus-run-session -- scripts/with-test-services.sh build/bench/dictation_road/bench_dictation_road [runs]
It records the default microphone, pastes into a text field of its own window, and keeps
its settings and history in a scratch folder.
)";

} // namespace

using namespace tavo;
using Clock = std::chrono::steady_clock;

namespace {

// The moments of one dictation, in the order they happen.
struct Stamps {
    std::mutex mutex;
    Clock::time_point released, conditioningStarted, conditioningEnded, engineStarted, engineEnded, historyStarted,
        historyEnded, pasteStarted, pasted;
    // Takes a pointer to the member to stamp, so one locked function serves all the moments. The
    // lock allows stamping from whatever thread a part runs on; main holds the same mutex when it
    // reads. Stamps are not cleared between runs, only overwritten.
    void set(Clock::time_point Stamps::*field) {
        std::lock_guard guard(mutex);
        this->*field = Clock::now();
    }
};

// Ignores the samples and returns a fixed sentence, with both stamps set back to back. The word
// "quarterly" in it is what main later looks for in the text field, so the two must be changed
// together.
class ImmediateEngine final : public RecognitionEngine {
public:
    explicit ImmediateEngine(Stamps& stamps) : stamps_(stamps) {}
    bool isParakeet() const override { return false; }
    QString transcribe(std::span<const float>) override {
        stamps_.set(&Stamps::engineStarted);
        stamps_.set(&Stamps::engineEnded);
        return QStringLiteral("um so the quarterly numbers look good and we should ship on Friday");
    }
    std::shared_ptr<LivePreview> makeLivePreview() override { return nullptr; }

private:
    // Held by reference, as in the loader and the wrappers below. In main the stamps are declared
    // before the controller and so are destroyed after it.
    Stamps& stamps_;
};

class ImmediateLoader final : public RecognitionEngineLoader {
public:
    explicit ImmediateLoader(Stamps& stamps) : stamps_(stamps) {}
    bool isInstalled(TranscriptionModelID) override { return true; }
    // The engine is handed over inside the call, before it returns, and there is no task left to
    // follow, hence the null result.
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID, SerialQueue&, Callbacks callbacks) override {
        callbacks.loaded(std::make_shared<ImmediateEngine>(stamps_));
        return nullptr;
    }

private:
    Stamps& stamps_;
};

// Passes everything on to the real records. Only addToHistory is stamped, since that is the part
// the report shows.
class TimedRecords final : public DictationRecords {
public:
    TimedRecords(std::unique_ptr<DictationRecords> real, Stamps& stamps) : real_(std::move(real)), stamps_(stamps) {}
    void addToHistory(const QString& text, double duration, const QString& model,
                      const std::optional<QString>& context) override {
        stamps_.set(&Stamps::historyStarted);
        real_->addToHistory(text, duration, model, context);
        stamps_.set(&Stamps::historyEnded);
    }
    void addTranscriptionToHistory(TranscriptionSource source, const QString& text, double duration,
                                   const QString& model, const QString& context) override {
        real_->addTranscriptionToHistory(source, text, duration, model, context);
    }
    void verify(std::shared_ptr<const std::vector<float>> samples, const QString& text,
                const AppContextSnapshot& context) override {
        real_->verify(std::move(samples), text, context);
    }
    void recordUsage(const QString& text, double duration, bool isPrivate, const QDateTime& now) override {
        real_->recordUsage(text, duration, isPrivate, now);
    }

private:
    std::unique_ptr<DictationRecords> real_;
    Stamps& stamps_;
};

class TimedDesktop final : public DictationDesktop {
public:
    TimedDesktop(std::unique_ptr<DictationDesktop> real, Stamps& stamps) : real_(std::move(real)), stamps_(stamps) {}
    AppContextSnapshot captureWindow() override { return real_->captureWindow(); }
    void captureContext(std::function<void(AppContextSnapshot)> done) override { real_->captureContext(done); }
    void insert(const QString& text, const AppContextSnapshot& context,
                std::function<void(InsertionResult)> done) override {
        stamps_.set(&Stamps::pasteStarted);
        // The stamp and the result are taken before the controller's own callback runs, so
        // whatever the controller does next is not counted as paste time. The callback refers to
        // this object, which must still exist when the insertion completes.
        real_->insert(text, context, [this, done](InsertionResult result) {
            stamps_.set(&Stamps::pasted);
            lastResult = result;
            done(result);
        });
    }
    void leaveOnClipboard(const QString& text, bool secure) override { real_->leaveOnClipboard(text, secure); }
    void undoExact(const QString& text, std::int32_t pid, std::uint64_t window,
                   std::function<void(bool)> done) override {
        real_->undoExact(text, pid, window, std::move(done));
    }
    // Empty until an insertion has reported back. The run loop clears it before each dictation and
    // waits for it to be filled.
    std::optional<InsertionResult> lastResult;

private:
    std::unique_ptr<DictationDesktop> real_;
    Stamps& stamps_;
};

// Keeps the event loop turning while it waits, because the controller's callbacks arrive through
// it. With a condition that is never true it serves as a pause of fixed length.
void spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A full history of long dictations, as a user who dictates all day has.
void seedHistory() {
    TranscriptionHistoryStore store(TranscriptionHistoryStore::defaultFileURL());
    const QString sentence = QStringLiteral("The quarterly numbers look good and we should ship on Friday. ");
    for (int n = 0; n < int(TranscriptionHistoryStore::maximumRecords); ++n) {
        TranscriptionRecord record;
        // 2711 is 10 more than 2701, so the length grows by 10 from record to record and wraps:
        // 300, 310, 320, up to 3,000 for n = 270, then 309 for n = 271. The history is varied, yet
        // the same in every run of the benchmark.
        const int length = 300 + (n * 2711) % 2701; // 300 to 3,000 characters
        // One repeat more than the division gives, so there is always enough to cut. For 300
        // characters and a sentence of 62 that is 5 repeats, 310 characters, trimmed to 300.
        record.text = sentence.repeated(length / sentence.size() + 1).left(length);
        record.duration = length / 15.0;
        record.modelName = QStringLiteral("Parakeet TDT v2 — English");
        record.createdAt = QDateTime::currentDateTimeUtc().addSecs(-n * 60);
        record.context = QStringLiteral("Text Editor");
        store.add(record);
    }
    // Wait for the file to be written, so the seeding does not overlap with the timed runs.
    store.waitForPendingWrites();
}

// Takes a copy on purpose: sorting the caller's vector would lose the run order that the report
// relies on below. An even count averages the middle two, so 8, 10, 12 and 20 give 11. The values
// must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    if (!tavo::bench::hasDisplay("bench_dictation_road")) return 1;
    QTemporaryDir scratch;
    // The folders and the accessibility switch are set before QApplication exists, and before
    // anything asks where the settings or history live.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (scratch.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians have at least one
    // value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    UserDefaults::useFile(scratch.path() + QStringLiteral("/Tavo.conf"));
    Settings::setListeningDisplayMode(ListeningDisplayMode::waveform);
    Settings::setSoundStyle(DictationSoundStyle::off);
    seedHistory();

    auto services = ThisDesktop::desktopServices();
    if (!services->focusedText->enable()) std::fprintf(stderr, "the accessibility bus does not answer\n");
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Dictation target"));
    field.resize(600, 40);
    field.show();
    field.activateWindow();
    field.setFocus();
    // Activating a window takes effect later, through events, and the paste needs the field to
    // have the focus.
    spinUntil([&] { return field.hasFocus(); }, 5000);

    // The application's own parts, timed, with an engine that answers at once.
    Stamps stamps;
    DictationControllerParts parts = ThisDesktop::dictationParts(*services, nullptr);
    auto overlay = std::make_unique<test::CountingOverlay>(std::move(parts.overlay));
    // The plain pointer is kept because ownership moves on to the parts and then to the
    // controller, while the run loop still has to read the count. The same is done for the desktop
    // below.
    test::CountingOverlay* heard = overlay.get();
    parts.overlay = std::move(overlay);
    parts.engines = std::make_unique<ImmediateLoader>(stamps);
    auto desktop = std::make_unique<TimedDesktop>(std::move(parts.desktop), stamps);
    TimedDesktop* pasting = desktop.get();
    parts.desktop = std::move(desktop);
    parts.records = std::make_unique<TimedRecords>(std::move(parts.records), stamps);
    // The capture copies the real function before the member is overwritten. Calling the member
    // from inside the lambda instead would make it call itself.
    parts.prepareForFinalTranscription = [&stamps,
                                          real = parts.prepareForFinalTranscription](std::vector<float> samples) {
        stamps.set(&Stamps::conditioningStarted);
        auto conditioned = real(std::move(samples));
        stamps.set(&Stamps::conditioningEnded);
        return conditioned;
    };
    DictationController controller(std::move(parts));
    controller.prepare();

    int landed = 0;
    std::vector<double> total, stop, conditioning, engine, pipeline, history, paste;
    for (int run = 0; run < runs; ++run) {
        field.clear();
        // Without this the wait for the paste would be met at once by the previous run's result.
        pasting->lastResult.reset();
        controller.startRecording();
        if (controller.state() != DictationState::recording) {
            std::fprintf(stderr, "the recording did not start\n");
            return 1;
        }
        heard->received = 0;
        spinUntil([&] { return heard->received >= 8000; }, 10000); // half a second of audio
        stamps.set(&Stamps::released);
        controller.finishRecording();
        spinUntil([&] { return pasting->lastResult.has_value(); }, 10000);
        // An empty result is unequal to any value, so a wait that ran out ends here as well.
        if (pasting->lastResult != DictationDesktop::InsertionResult::inserted) {
            std::fprintf(stderr, "run %d: the text was not pasted\n", run + 1);
            return 1;
        }
        spinUntil([&] { return controller.state() == DictationState::idle; }, 5000);
        // The paste is reported when it has been synthesised, and the text may reach the field a
        // little later. Arrival is therefore waited for and counted separately, outside the timed
        // stretch.
        spinUntil([&] { return field.text().contains(QLatin1String("quarterly")); }, 2000);
        landed += field.text().contains(QLatin1String("quarterly")) ? 1 : 0;
        spinUntil([] { return false; }, 700); // the clipboard comes back before the next run
        std::lock_guard guard(stamps.mutex);
        total.push_back(ms(stamps.released, stamps.pasted));
        stop.push_back(ms(stamps.released, stamps.conditioningStarted));
        conditioning.push_back(ms(stamps.conditioningStarted, stamps.conditioningEnded));
        // Measured from the end of conditioning rather than from the engine's start, so waiting in
        // the engine's queue is included. The five stages thus join end to end, and within one run
        // they add up to the total.
        engine.push_back(ms(stamps.conditioningEnded, stamps.engineEnded));
        pipeline.push_back(ms(stamps.engineEnded, stamps.pasteStarted));
        paste.push_back(ms(stamps.pasteStarted, stamps.pasted));
        history.push_back(ms(stamps.historyStarted, stamps.historyEnded));
    }
    controller.prepareForTermination();

    std::printf("release to synthesised paste, median of %d runs (goal: under 30 ms)\n", runs);
    std::printf("  total                         %7.2f ms\n", median(total));
    std::printf("  stop recording                %7.2f ms\n", median(stop));
    std::printf("  soft speech                   %7.2f ms\n", median(conditioning));
    std::printf("  engine queue and answer       %7.2f ms\n", median(engine));
    std::printf("  hand-back, pipeline, target   %7.2f ms\n", median(pipeline));
    std::printf("  paste                         %7.2f ms\n", median(paste));
    std::printf("after the paste:\n");
    std::printf("  history on the GUI thread     %7.2f ms (the file is written on its own queue)\n", median(history));
    std::printf("  first run                     %7.2f ms\n", total.front());
    std::printf("  slowest later run             %7.2f ms\n",
                total.size() > 1 ? *std::max_element(total.begin() + 1, total.end()) : total.front());
    // The vectors are all in run order, so one index picks the parts of the same run.
    const auto slowest = std::size_t(std::max_element(total.begin(), total.end()) - total.begin());
    std::printf("  slowest run: stop %.2f, soft speech %.2f, engine %.2f, pipeline and target %.2f, paste %.2f ms\n",
                stop[slowest], conditioning[slowest], engine[slowest], pipeline[slowest], paste[slowest]);
    std::printf("(each line is its own median, so the parts need not add up to the total)\n");
    std::printf("text landed in the field in %d of %d runs\n", landed, runs);
    return 0;
}
