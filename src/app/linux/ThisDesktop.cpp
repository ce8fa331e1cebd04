/*
 * Builds the application's parts from their Linux implementations, so callers receive interfaces
 * and never name an X11 or sound server class themselves. `desktopServices` comes first: its
 * result is handed by reference to `dictationParts`, whose insertion target works on those
 * services. Dictation and meetings each ask the sound server for their own capture, so neither
 * function needs the other. `dictationParts` also changes shared state, since it sets the
 * clipboard reader of the process-wide snippet store.
 */
#include "app/linux/ThisDesktop.h"

#include "core/Log.h"
#include "dictation/DeferredListeningOverlay.h"
#include "dictation/DesktopDictationTarget.h"
#include "dictation/DictationRecordsOnStores.h"
#include "dictation/HUDPanel.h"
#include "dictation/ModelEngineLoader.h"
#include "dictation/ParakeetEngineLoader.h"
#include "dictation/SoundServerOffMainThread.h"
#include "dictation/WhisperEngineLoader.h"
#include "platform/SoundServer.h"
#include "platform/atspi/AtspiTextAccess.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "platform/dbus/FreedesktopFileManager.h"
#include "platform/x11/SyntheticKeyLedger.h"
#include "platform/x11/X11FrontmostApplication.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11KeyEventMonitor.h"
#include "platform/x11/X11KeystrokeSynthesizer.h"
#include "platform/x11/X11OverlayWindowSystem.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionReader.h"
#include "processing/VoiceSnippetStore.h"
#include "speech/AudioSignalProcessor.h"
#include "speech/GgmlParakeetEngine.h"

namespace tavo::ThisDesktop {

std::unique_ptr<DesktopServices> desktopServices() {
    auto services = std::make_unique<DesktopServices>();
    // The monitor must know the keystrokes the synthesiser sends, or each paste's Ctrl would
    // look like the user's.
    auto ledger = std::make_shared<SyntheticKeyLedger>();
    services->frontmost = std::make_unique<X11FrontmostApplication>();
    services->focusedText = std::make_unique<AtspiTextAccess>();
    // The monitor below must get this same ledger object; with two ledgers it would not see what
    // was sent here.
    services->keystrokes = std::make_unique<X11KeystrokeSynthesizer>(ledger);
    services->hotKeys = std::make_unique<X11HotKeyRegistrar>();
    services->keyEvents = std::make_unique<X11KeyEventMonitor>(ledger);
    services->pasteboard = std::make_unique<X11Pasteboard>();
    // X11 keeps the primary selection (text just marked with the mouse) apart from the clipboard,
    // so each has its own pasteboard and reader.
    services->primarySelection = std::make_unique<X11Pasteboard>(X11Pasteboard::Selection::primary);
    services->clipboardReader = std::make_unique<X11SelectionReader>();
    services->primaryReader = std::make_unique<X11SelectionReader>(X11SelectionReader::Selection::primary);
    // A problem is logged but does not stop the build: the caller gets a filled object either way,
    // not null.
    if (const QString problem = DesktopServices::sessionProblem(); !problem.isEmpty())
        Log::error(QStringLiteral("Desktop"), problem);
    return services;
}

// Makes a pasteboard for this one read and drops it afterwards. With no captured state, a plain
// pointer to this function can be stored.
QString clipboardText() { return X11Pasteboard().plainText(); }

DictationControllerParts dictationParts(DesktopServices& services, CorrectionLearningObserver* observer,
                                        std::shared_ptr<SecondOpinionStatus> secondOpinion) {
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    parts.silencer = std::make_unique<QueuedOutputSilencer>(SoundServer::makeOutputSilencer());
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
    // Passed as a factory, so the panel and its window system are made when the lambda is called,
    // not here. It captures nothing and can run after this function has returned.
    parts.overlay = std::make_unique<DeferredListeningOverlay>([] {
        auto overlay = std::make_unique<HUDPanel>();
        overlay->setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
        return overlay;
    });
    parts.engines =
        std::make_unique<ModelEngineLoader>(std::make_unique<ParakeetEngineLoader>(GgmlParakeetEngine::forCatalogue()),
                                            std::make_unique<WhisperEngineLoader>());
    parts.desktop = std::make_unique<DesktopDictationTarget>(services, observer);
    // Snippets fill in {{clipboard}} from the desktop's clipboard; the store itself knows none.
    VoiceSnippetStore::shared().setClipboardReader(&clipboardText);
    parts.records = DictationRecordsOnStores::shared(std::move(secondOpinion));
    parts.clock = DictationClock::system();
    // The function itself is handed over, not its answer, so building the parts does not query the
    // sound server about the microphone.
    parts.microphoneAuthorized = MicrophoneAvailability(&SoundServer::microphoneAuthorizedIfAnswering);
    // The samples are moved on, so a long recording need not be copied for this step.
    parts.prepareForFinalTranscription = [](std::vector<float> samples) {
        return AudioSignalProcessor::prepareForFinalTranscription(std::move(samples));
    };
    parts.meetingRecovery = std::make_unique<MeetingRecoveryStore>(MeetingRecoveryStore::defaultFolder());
    return parts;
}

// The microphone recorder is a new one, not dictation's, and is owned by the session together with
// the system audio recorder.
std::unique_ptr<MeetingCaptureSession> meetingCapture() {
    return std::make_unique<MeetingCaptureSession>(
        std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
        std::make_unique<SystemAudioRecorder>(SoundServer::makeSystemAudioCapture()));
}

std::unique_ptr<FileManager> fileManager() { return std::make_unique<FreedesktopFileManager>(); }

} // namespace tavo::ThisDesktop
