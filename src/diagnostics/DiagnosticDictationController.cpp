/*
 * Assembles a dictation controller from real and inert parts. The recorder, sound player, overlay
 * and state machine are the real ones, while the engine loader, desktop, records and silencer
 * answer at once without doing anything. The inert parts still call the callbacks for context,
 * insertion and undo, so a flow that waits on one of them goes on. The engine loader is the
 * exception: its task never reports back.
 */
#include "diagnostics/DiagnosticDictationController.h"

#include "dictation/HUDPanel.h"
#include "platform/SoundServer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "platform/x11/X11OverlayWindowSystem.h"

namespace tavo {
namespace {

class NoPreparation final : public RecognitionEngineLoader {
public:
    bool isInstalled(TranscriptionModelID) override { return false; }
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID, SerialQueue&, Callbacks) override {
        // The callbacks are dropped, so preparation neither finishes nor fails and a controller
        // waiting on it stays in its loading state. The recovery check in DictationChecks.cpp
        // relies on that.
        struct Idle final : PreparationTask {
            void cancel() override {}
        };
        return std::make_unique<Idle>();
    }
};

class NoDesktop final : public DictationDesktop {
public:
    AppContextSnapshot captureWindow() override { return {}; }
    void captureContext(std::function<void(AppContextSnapshot)> done) override { done({}); }
    // Completes before returning, with the result that means the text was left on the clipboard,
    // although nothing is put there.
    void insert(const QString&, const AppContextSnapshot&, std::function<void(InsertionResult)> done) override {
        done(InsertionResult::copiedNeedsAccessibility);
    }
    void leaveOnClipboard(const QString&, bool) override {}
    void undoExact(const QString&, std::int32_t, std::uint64_t, std::function<void(bool)> done) override {
        done(false);
    }
};

class NoRecords final : public DictationRecords {
public:
    void addToHistory(const QString&, double, const QString&, const std::optional<QString>&) override {}
    void addTranscriptionToHistory(TranscriptionSource, const QString&, double, const QString&,
                                   const QString&) override {}
    void verify(std::shared_ptr<const std::vector<float>>, const QString&, const AppContextSnapshot&) override {}
    void recordUsage(const QString&, double, bool, const QDateTime&) override {}
};

class NoSilencing final : public SystemOutputSilencer {
public:
    bool silence() override { return false; }
    void restore() override {}
};

} // namespace

std::unique_ptr<DictationController> makeDiagnosticDictationController(std::unique_ptr<DictationClock> clock) {
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    parts.silencer = std::make_unique<NoSilencing>();
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
    // Kept under its concrete type until the window system is set, because the pointer is empty
    // once it has been moved into the parts.
    auto overlay = std::make_unique<HUDPanel>();
    overlay->setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    parts.overlay = std::move(overlay);
    parts.engines = std::make_unique<NoPreparation>();
    parts.desktop = std::make_unique<NoDesktop>();
    parts.records = std::make_unique<NoRecords>();
    // A null clock selects the system one, so callers that do not control time can leave the
    // argument out.
    parts.clock = clock ? std::move(clock) : DictationClock::system();
    // Refuses the microphone whatever the system would allow, which keeps the real recorder above
    // from being given permission to open it.
    parts.microphoneAuthorized = [] { return false; };
    parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
    return std::make_unique<DictationController>(std::move(parts));
}

} // namespace tavo
