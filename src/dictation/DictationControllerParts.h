#pragma once

#include "dictation/DictationClock.h"
#include "dictation/DictationDesktop.h"
#include "dictation/DictationRecords.h"
#include "dictation/DictationSoundPlayer.h"
#include "dictation/ListeningOverlay.h"
#include "dictation/MeetingRecoveryStore.h"
#include "dictation/RecognitionEngine.h"
#include "platform/AudioFileLoader.h"
#include "platform/AudioRecorder.h"
#include "platform/SystemOutputSilencer.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

// Everything the dictation controller works with. The application builds the real ones
// (ThisDesktop::dictationParts); tests hand in stand-ins. The controller owns them all.
struct DictationControllerParts {
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<SystemOutputSilencer> silencer;
    std::unique_ptr<DictationSoundPlayer> sounds;
    std::unique_ptr<ListeningOverlay> overlay;
    std::unique_ptr<RecognitionEngineLoader> engines;
    std::unique_ptr<DictationDesktop> desktop;
    std::unique_ptr<DictationRecords> records;
    std::unique_ptr<DictationClock> clock;
    // The microphone may be used now: the sound server answers and offers one.
    std::function<bool()> microphoneAuthorized;
    // The last conditioning of a finished take before it is transcribed (the soft-speech gain).
    std::function<std::vector<float>(std::vector<float>)> prepareForFinalTranscription;
    // Opens an audio file's track for reading in 16 kHz mono, throwing TavoError (see
    // AudioFileLoader::open); the system's decoders when not given.
    std::function<std::unique_ptr<AudioFileLoader::TrackReader>(const QString& path, std::stop_token stop)>
        openAudioFile;
    // Where meetings wait on disk until they are transcribed; none keeps them in memory only.
    std::unique_ptr<MeetingRecoveryStore> meetingRecovery;
};

} // namespace tavo
