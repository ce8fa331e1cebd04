#pragma once

// Stand-ins for everything the dictation controller works with. Each records what it was asked
// and answers as the test says; the engines run on the controller's real worker queues.
#include "core/MainThread.h"
#include "dictation/DictationController.h"
#include "platform/AudioFileLoader.h"
#include "platform/SoundPlayer.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>

namespace tavo::test {

// Touched on the recorder's queue and on the audio side; the test reads it from the main thread.
struct CaptureState {
    // True from a begin that succeeded until the next stop.
    std::atomic<bool> running = false;
    // While set, begin throws a copy of this before it touches the handlers or the running flag.
    std::optional<TavoError> beginFailure;
    // What begin was handed, for feeding audio in. The gate's lock does not cover them, so use
    // them only when no begin or stop can be running.
    AudioCapture::Handlers handlers;

    // While held, reaching the microphone waits, as for a sound server that does not answer,
    // until released or called off (then it fails).
    void hold() {
        std::lock_guard guard(gateLock);
        held = true;
    }
    // The flag changes under the lock so that open cannot miss it between testing the condition
    // and falling asleep.
    void release() {
        {
            std::lock_guard guard(gateLock);
            held = false;
        }
        gateChanged.notify_all();
    }
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool held = false;
    // Set just before open blocks at a held gate, so a test can wait for that moment before it
    // cancels or releases.
    std::atomic<bool> waiting = false;
};

class FakeCapture final : public AudioCapture {
public:
    explicit FakeCapture(CaptureState& state) : state_(state) {}
    void open(const std::optional<QString>&, std::stop_token cancel) override {
        // A plain condition variable knows nothing of stop tokens, so this turns a stop request
        // into a wake-up. If the stop came before open, the callback runs right here in the
        // constructor, so the lock must be taken afterwards. Being declared before the lock, it is
        // also destroyed after it: its destructor waits for a callback running on another thread,
        // and that callback needs gateLock.
        std::stop_callback wake(cancel, [this] {
            std::lock_guard guard(state_.gateLock);
            state_.gateChanged.notify_all();
        });
        std::unique_lock lock(state_.gateLock);
        state_.waiting = state_.held;
        state_.gateChanged.wait(lock, [&] { return !state_.held || cancel.stop_requested(); });
        state_.waiting = false;
        // Tested whatever ended the wait, so a stop wins over a gate that is open or was never
        // held.
        if (cancel.stop_requested()) throw TavoError(QStringLiteral("called off"));
    }
    void begin(Handlers handlers) override {
        if (state_.beginFailure) throw *state_.beginFailure;
        state_.handlers = std::move(handlers);
        state_.running = true;
    }
    void stop() override {
        state_.running = false;
        state_.handlers = {};
    }

private:
    // Borrowed, because the recorder owns this object and the test still needs a way in. The state
    // must outlive the recorder.
    CaptureState& state_;
};

class FakeSilencer final : public SystemOutputSilencer {
public:
    // Answers whether this call made the change: true at first, then false until restore has been
    // called.
    bool silence() override {
        const bool changed = !silenced;
        silenced = true;
        return changed;
    }
    void restore() override { silenced = false; }
    bool silenced = false;
};

class FakeSoundPlayer final : public SoundPlayer {
public:
    bool play(const QString& name, float) override {
        played.push_back(name);
        return true;
    }
    std::vector<QString> played;
};

// Keeps what the overlay was last asked to show, and every call in order.
class FakeOverlay final : public ListeningOverlay {
public:
    void show(const QString& message) override { note(QStringLiteral("message: ") + message); }
    // An empty text gives "listening: " and no text gives "listening", so a test can tell the two
    // apart.
    void showListening(const std::optional<QString>& t) override {
        note(QStringLiteral("listening") + (t ? QStringLiteral(": ") + *t : QString()));
    }
    void showTranscribing(const std::optional<QString>& t) override {
        note(QStringLiteral("transcribing") + (t ? QStringLiteral(": ") + *t : QString()));
    }
    void showModelPreparation(const ModelPreparationStatus& status) override {
        note(QStringLiteral("model: ") + status.compactTitle());
    }
    // Only a reset enters the list of calls. Blocks of samples are just counted, so the number of
    // audio blocks does not disturb comparisons of that list.
    void showWaveform(std::span<const float> samples, bool reset) override {
        if (reset) note(QStringLiteral("waveform"));
        blocks += samples.empty() ? 0 : 1;
    }
    // Adds to the same count as showWaveform, so blocks covers both displays.
    void showSignalMeter(std::span<const float> samples, bool reset) override {
        if (reset) note(QStringLiteral("meter"));
        blocks += samples.empty() ? 0 : 1;
    }
    void hide() override { note(QStringLiteral("hidden")); }
    // Follows from the last note: whatever was noted after a hide makes the overlay visible again,
    // a waveform without a reset does not.
    bool isVisibleOnScreen() const override { return current != QStringLiteral("hidden"); }
    void setCaretLocator(std::function<std::optional<QRect>()>) override {}
    void refreshPlacement() override { ++placements; }

    void note(const QString& what) {
        current = what;
        calls.push_back(what);
    }
    QString current = QStringLiteral("hidden");
    std::vector<QString> calls;
    int blocks = 0;
    int placements = 0;
};

class FakeLivePreview final : public LivePreview {
public:
    void start(UpdateHandler onUpdate) override { update = std::move(onUpdate); }
    void append(std::span<const float> samples) override {
        std::lock_guard guard(mutex);
        appended += samples.size();
    }
    void finishAudio() override { audioFinished = true; }
    // A stop waits for the pass under way, as a real session's does; a held one lasts until let go.
    void stop() override {
        std::unique_lock guard(mutex);
        stopBegun = true;
        // Waiting gives up the mutex, so append, hasBegunStopping and letStopGo can get in
        // meanwhile. The time limit keeps a test that never lets go from hanging, and the preview
        // counts as stopped after it too.
        stopGate.wait_for(guard, std::chrono::seconds(20), [&] { return !stopHeld; });
        stopped = true;
    }
    bool isStopped() {
        std::lock_guard guard(mutex);
        return stopped;
    }
    // True while stop is still held at its gate, when isStopped is false.
    bool hasBegunStopping() {
        std::lock_guard guard(mutex);
        return stopBegun;
    }
    void holdStop() {
        std::lock_guard guard(mutex);
        stopHeld = true;
    }
    void letStopGo() {
        std::lock_guard guard(mutex);
        stopHeld = false;
        stopGate.notify_all();
    }

    // Kept by start and not called in this class; a test can call it to play the part of the
    // recogniser.
    UpdateHandler update;
    std::atomic<bool> audioFinished = false;
    std::mutex mutex;
    std::size_t appended = 0;
    bool stopped = false;
    bool stopBegun = false;
    bool stopHeld = false;
    std::condition_variable stopGate;
};

// A file's audio track read from samples in memory, as the decoder hands it out; remembers the
// most samples it was asked for at once.
class SamplesTrackReader final : public AudioFileLoader::TrackReader {
public:
    explicit SamplesTrackReader(std::vector<float> samples, std::shared_ptr<std::atomic<std::size_t>> largestRead = {})
        : samples_(std::move(samples)), largestRead_(std::move(largestRead)) {}
    std::size_t read(std::vector<float>& into, std::size_t count) override {
        // Notes what was asked for, not what was left to give. The comparison and the store are
        // separate steps, so one reader at a time may update a shared counter.
        if (largestRead_ && count > *largestRead_) *largestRead_ = count;
        // Ten samples read eight at a time give 8, then 2, then 0, and 0 stands for the end.
        const std::size_t taken = std::min(count, samples_.size() - at_);
        into.insert(into.end(), samples_.begin() + static_cast<std::ptrdiff_t>(at_),
                    samples_.begin() + static_cast<std::ptrdiff_t>(at_ + taken));
        at_ += taken;
        return taken;
    }
    std::optional<std::size_t> expectedSamples() const override { return samples_.size(); }
    int damagedFrames() const override { return 0; }

private:
    std::vector<float> samples_;
    std::size_t at_ = 0;
    std::shared_ptr<std::atomic<std::size_t>> largestRead_;
};

// Answers by the first sample's value; can hold every transcription until released, or until
// the caller asks it to stop (then it answers cancelled, as a real engine does).
class FakeEngine final : public RecognitionEngine {
public:
    explicit FakeEngine(bool parakeet = false) : parakeet_(parakeet) {}
    bool isParakeet() const override { return parakeet_; }
    // An empty token can never be stopped, so on a held engine this waits for a release. The
    // listed failures play no part here.
    QString transcribe(std::span<const float> samples) override { return run(samples, {}).text; }
    // Keys listed in `failures` fail with that error, as an engine that cannot decode would.
    Recognition recognise(std::span<const float> samples, std::stop_token stop) override {
        // The failure is looked up only after run, so a failing call is counted, waits at the gate
        // and uses a permit like the others. Being cancelled comes before failing.
        Recognition result = run(samples, std::move(stop));
        if (result.cancelled) return result;
        const auto failure = failures.find(samples.empty() ? 0 : samples.front());
        if (failure != failures.end()) return {QString(), failure->second};
        return result;
    }
    std::shared_ptr<LivePreview> makeLivePreview() override {
        if (!parakeet_) return nullptr;
        auto preview = std::make_shared<FakeLivePreview>();
        previews.push_back(preview);
        return preview;
    }

    // Nothing here sets the flag back: from now on each transcription needs a permit of its own.
    void hold() {
        std::lock_guard guard(mutex_);
        held_ = true;
    }
    // Permits add up and may be given in advance: release(2) lets the next two held calls through.
    // An engine that is not held uses none, so they stay for a later hold.
    void release(int count = 1) {
        std::lock_guard guard(mutex_);
        permits_ += count;
        changed_.notify_all();
    }
    // Counted on entry, so calls still waiting and calls cancelled are included.
    int started() {
        std::lock_guard guard(mutex_);
        return started_;
    }
    // The first samples of the calls that got past the gate, in order; cancelled calls are
    // missing.
    std::vector<float> transcribed() {
        std::lock_guard guard(mutex_);
        return transcribed_;
    }
    int cancelled() {
        std::lock_guard guard(mutex_);
        return cancelled_;
    }
    // How many samples each call was given, in order.
    std::vector<std::size_t> lengths() {
        std::lock_guard guard(mutex_);
        return lengths_;
    }

    // Keys must equal the first sample exactly, and an empty span counts as 0. A key that is not
    // listed is answered "Hello there".
    std::map<float, QString> answers;
    std::map<float, QString> failures;
    std::vector<std::shared_ptr<FakeLivePreview>> previews;
    // When set, each call notes on entry whether this preview had already finished stopping. Set
    // it while no call is running.
    std::shared_ptr<FakeLivePreview> previewToBeStopped;
    std::vector<bool> previewStoppedFirst;

private:
    Recognition run(std::span<const float> samples, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        const float key = samples.empty() ? 0 : samples.front();
        if (previewToBeStopped) previewStoppedFirst.push_back(previewToBeStopped->isStopped());
        ++started_;
        lengths_.push_back(samples.size());
        changed_.notify_all();
        // This wait returns the condition's last value, so it is false only when a stop was asked
        // for and the gate is still shut. If a permit is there already, the call goes on and
        // answers normally despite the stop.
        if (!changed_.wait(lock, stop, [&] { return !held_ || permits_ > 0; })) {
            ++cancelled_;
            return {QString(), std::nullopt, true};
        }
        // The wait has made sure of at least one permit here, so the count cannot fall below zero.
        if (held_) --permits_;
        transcribed_.push_back(key);
        const auto answer = answers.find(key);
        return {answer != answers.end() ? answer->second : QStringLiteral("Hello there"), std::nullopt};
    }

    bool parakeet_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool held_ = false;
    int permits_ = 0;
    int started_ = 0;
    int cancelled_ = 0;
    std::vector<float> transcribed_;
    std::vector<std::size_t> lengths_;
};

class FakeLoader final : public RecognitionEngineLoader {
public:
    struct Task final : PreparationTask {
        explicit Task(bool& flag) : cancelled(flag) {}
        void cancel() override { cancelled = true; }
        bool& cancelled;
    };
    struct Request {
        TranscriptionModelID model;
        RecognitionEngineLoader::Callbacks callbacks;
        // On the heap, because the task refers to it and the vector moves its requests as it
        // grows. The request has to outlive its task.
        std::unique_ptr<bool> cancelled = std::make_unique<bool>(false);
    };
    bool isInstalled(TranscriptionModelID) override { return installed; }
    // Prepares nothing: the test reports progress or the end through the stored callbacks when it
    // chooses.
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID model, SerialQueue&, Callbacks callbacks) override {
        requests.push_back({model, std::move(callbacks)});
        return std::make_unique<Task>(*requests.back().cancelled);
    }
    bool installed = true;
    std::vector<Request> requests;
};

class FakeDesktop final : public DictationDesktop {
public:
    struct Insertion {
        QString text;
        AppContextSnapshot context;
    };
    AppContextSnapshot captureWindow() override {
        AppContextSnapshot snapshot = front;
        snapshot.capturedAt = QDateTime::currentDateTimeUtc();
        return snapshot;
    }
    // The snapshot is taken at the call, so a held answer does not see later changes to the front
    // window. Unless held, the answer comes before this returns.
    void captureContext(std::function<void(AppContextSnapshot)> done) override {
        AppContextSnapshot snapshot = captureWindow();
        snapshot.isSecureField = frontIsSecure;
        snapshot.caretRect = frontCaret;
        if (holdDetails)
            heldDetails.push_back([done, snapshot] { done(snapshot); });
        else
            done(snapshot);
    }
    void insert(const QString& text, const AppContextSnapshot& context,
                std::function<void(InsertionResult)> done) override {
        // Runs before the result is read, so the hook can still change the outcome of this very
        // insertion.
        if (whenInserting) whenInserting();
        if (result == InsertionResult::inserted)
            inserted.push_back({text, context});
        else
            clipboard = text;
        // The result is copied now, so changing it later does not alter an answer already on its
        // way.
        postToMain([done, r = result] { done(r); });
    }
    std::function<void()> whenInserting;
    void setDictationRecording(bool on) override { recording = on; }
    bool recording = false;
    void leaveOnClipboard(const QString& text, bool secure) override {
        clipboard = text;
        clipboardSecure = secure;
    }
    void undoExact(const QString& text, std::int32_t pid, std::uint64_t window,
                   std::function<void(bool)> done) override {
        undoRequests.push_back(text);
        // Both the process and the window must be the ones in front, so moving the front window
        // makes an undo miss. The request is noted either way.
        const bool removed = undoSucceeds && pid == front.processIdentifier && window == front.windowID;
        if (removed) removedTexts.push_back(text);
        postToMain([done, removed] { done(removed); });
    }

    static AppContextSnapshot window(qint32 pid, quint64 id, const QString& name) {
        AppContextSnapshot snapshot;
        snapshot.processIdentifier = pid;
        snapshot.windowID = id;
        snapshot.applicationName = name;
        snapshot.bundleIdentifier = name.toLower();
        return snapshot;
    }

    AppContextSnapshot front = window(4242, 0x2a00001, QStringLiteral("Editor"));
    bool frontIsSecure = false;
    std::optional<QRect> frontCaret;
    bool holdDetails = false;
    std::vector<std::function<void()>> heldDetails;
    InsertionResult result = InsertionResult::inserted;
    std::vector<Insertion> inserted;
    std::optional<QString> clipboard;
    bool clipboardSecure = false;
    bool undoSucceeds = true;
    std::vector<QString> undoRequests;
    std::vector<QString> removedTexts;
};

class FakeRecords final : public DictationRecords {
public:
    struct Entry {
        QString text;
        double duration;
        QString modelName;
        std::optional<QString> context;
    };
    struct Usage {
        QString text;
        double duration;
        bool isPrivate;
    };
    void addToHistory(const QString& text, double duration, const QString& modelName,
                      const std::optional<QString>& context) override {
        history.push_back({text, duration, modelName, context});
    }
    void addTranscriptionToHistory(TranscriptionSource source, const QString& text, double duration,
                                   const QString& modelName, const QString& context) override {
        transcriptions.push_back({source, {text, duration, modelName, context}});
    }
    void verify(std::shared_ptr<const std::vector<float>>, const QString& text, const AppContextSnapshot& c) override {
        verified.push_back({text, c});
    }
    void recordUsage(const QString& text, double duration, bool isPrivate, const QDateTime&) override {
        usage.push_back({text, duration, isPrivate});
    }
    std::vector<Entry> history;
    std::vector<std::pair<TranscriptionSource, Entry>> transcriptions; // files and meetings
    std::vector<std::pair<QString, AppContextSnapshot>> verified;
    std::vector<Usage> usage;
};

// Time stands still until the test moves it.
class FakeClock final : public DictationClock {
public:
    QDateTime now() override { return current; }
    // Work waits for advance even when the delay is zero.
    void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override {
        timers.push_back({current.addMSecs(delay.count()), QPointer<QObject>(context), std::move(work)});
    }
    void advance(std::chrono::milliseconds by) {
        current = current.addMSecs(by.count());
        // By index, because work may add timers and so move the vector. Timers run in the order
        // they were set, not by due time, and one added here with no delay runs in the same pass.
        for (std::size_t i = 0; i < timers.size(); ++i) {
            if (timers[i].due > current || !timers[i].work) continue;
            // Taken out and emptied before the call, so it runs once even if the work itself
            // advances the clock.
            auto work = std::move(timers[i].work);
            timers[i].work = nullptr;
            // The pointer is null once its object is gone, and the work is then dropped.
            if (timers[i].context) work();
        }
    }
    struct Timer {
        QDateTime due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    QDateTime current = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    std::vector<Timer> timers;
};

// A controller's parts made of the stand-ins above, the microphone fed from `capture`; a caller
// swaps in the real parts it means to measure or test.
inline DictationControllerParts standInControllerParts(CaptureState& capture) {
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
    parts.silencer = std::make_unique<FakeSilencer>();
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<FakeSoundPlayer>());
    parts.overlay = std::make_unique<FakeOverlay>();
    parts.engines = std::make_unique<FakeLoader>();
    parts.desktop = std::make_unique<FakeDesktop>();
    parts.records = std::make_unique<FakeRecords>();
    parts.clock = std::make_unique<FakeClock>();
    parts.microphoneAuthorized = [] { return true; };
    // Samples pass through unchanged, so the engine sees the exact values its answers are keyed
    // by.
    parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
    return parts;
}

} // namespace tavo::test
