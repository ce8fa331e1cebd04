/*
 * Wires the controller's parts to the real desktop, sound server, engines and stores, and hands
 * them over in one move-only bundle that the controller then owns. Building it also changes shared
 * state: the one snippet store gets its clipboard reader here, so snippets depend on this having
 * run.
 */
#include "dictation/DictationControllerParts.h"

#include "dictation/DesktopDictationTarget.h"
#include "dictation/DictationRecordsOnStores.h"
#include "dictation/HUDPanel.h"
#include "dictation/ModelEngineLoader.h"
#include "dictation/ParakeetEngineLoader.h"
#include "dictation/SoundServerOffMainThread.h"
#include "dictation/WhisperEngineLoader.h"
#include "platform/SoundServer.h"
#include "processing/VoiceSnippetStore.h"
#include "speech/AudioSignalProcessor.h"
#include "speech/GgmlParakeetEngine.h"

namespace tavo {

DictationControllerParts DictationControllerParts::forThisDesktop(DesktopServices& services,
                                                                  CorrectionLearningObserver* observer) {
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>();
    parts.silencer = std::make_unique<QueuedOutputSilencer>(SoundServer::makeOutputSilencer());
    parts.sounds = std::make_unique<DictationSoundPlayer>();
    parts.overlay = std::make_unique<HUDPanel>();
    parts.engines =
        std::make_unique<ModelEngineLoader>(std::make_unique<ParakeetEngineLoader>(GgmlParakeetEngine::forCatalogue()),
                                            std::make_unique<WhisperEngineLoader>());
    parts.desktop = std::make_unique<DesktopDictationTarget>(services, observer);
    // Snippets fill in {{clipboard}} from the desktop's clipboard; the store itself knows none.
    VoiceSnippetStore::shared().setClipboardReader(&DesktopServices::clipboardText);
    parts.records = DictationRecordsOnStores::shared();
    parts.clock = DictationClock::system();
    // Passes the function itself, not its answer, so the microphone is asked about at each call
    // rather than once at startup.
    parts.microphoneAuthorized = MicrophoneAvailability(&SoundServer::microphoneAuthorized);
    // Captures nothing because file transcription copies it into tasks on the decoding queue, so
    // it also runs off the main thread. The move hands on minutes of samples without copying them.
    parts.prepareForFinalTranscription = [](std::vector<float> samples) {
        return AudioSignalProcessor::prepareForFinalTranscription(std::move(samples));
    };
    parts.meetingRecovery = std::make_unique<MeetingRecoveryStore>(MeetingRecoveryStore::defaultFolder());
    // openAudioFile stays empty, which makes transcribeFile fall back to AudioFileLoader::open.
    return parts;
}

} // namespace tavo
