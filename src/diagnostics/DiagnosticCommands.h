#pragma once

#include <QStringList>

#include <optional>

// The command-line modes of diagnostics. Each takes the process's arguments (the program, the
// option, then the option's own) and returns the process's exit status.
namespace tavo {

// The file transcription window with a finished sample transcript, or empty; the meeting
// window on a sample meeting; the speaker editor on a sample meeting. Until ended.
int runPreviewFileTranscription(const QStringList& arguments);
int runPreviewEmptyFileTranscription(const QStringList& arguments);
int runPreviewMeeting(const QStringList& arguments);
int runPreviewMeetingSpeakers(const QStringList& arguments);
// "--preview-personalization [PAGE]": the studio's window on PAGE (0 when missing or not a
// decimal integer), over scratch stores with sample entries; until quit.
int runPreviewPersonalization(const QStringList& arguments);
// The page argument of the personalization preview: a decimal integer with an optional sign.
std::optional<int> previewPageArgument(const QStringList& arguments);
// The history and dictionary pages in their own windows, over the (scratch) stores; until quit.
int runPreviewHistory(const QStringList& arguments);
int runPreviewDictionary(const QStringList& arguments);
// "--self-test-splash-artwork IMAGE", "--self-test-voice-studio-hero IMAGE",
// "--self-test-voice-enrollment TEXT": the artwork and the enrollment passage against the
// delivered files.
int runSelfTestSplashArtwork(const QStringList& arguments);
int runSelfTestVoiceStudioHero(const QStringList& arguments);
int runSelfTestVoiceEnrollment(const QStringList& arguments);
// "--self-test-waveform-audio PATH": a real recording against the voice halo's headroom.
int runSelfTestWaveformAudio(const QStringList& arguments);
// "--self-test-features": every feature check of this build, in order, up to the first failure.
int runSelfTestFeatures(const QStringList& arguments);
// The workbench on its home page with every check passed; on its dictation page, idle or
// ("--preview-dictation-listening") recording; the Checkup with a model downloading at 42 % or
// ("loading" as the third argument) loading.
int runPreviewReadyHome(const QStringList& arguments);
int runPreviewDictation(const QStringList& arguments);
int runPreviewCheckupModelPreparation(const QStringList& arguments);
// The listening overlay with sample levels, a growing sample transcript, or a model being
// prepared ("loading" as the third argument: loaded rather than downloaded); until ended.
int runPreviewWaveform(const QStringList& arguments);
int runPreviewSignalMeter(const QStringList& arguments);
int runPreviewFullTranscript(const QStringList& arguments);
int runPreviewModelPreparation(const QStringList& arguments);
// "--preview-voice-studio": the Voice Studio window with no prefilled text, until ended.
int runPreviewVoiceStudio(const QStringList& arguments);
// "--self-test-hud": steps the overlay through its forms and checks what it shows.
int runSelfTestHUD(const QStringList& arguments);
// "--self-test-transient-hud": a message shown while transcribing vanishes at its deadline.
int runSelfTestTransientHUD(const QStringList& arguments);
// "--benchmark-postprocessing": the mean vocabulary pass; status 1 at 50 ms or more.
int runBenchmarkPostProcessing(const QStringList& arguments);

} // namespace tavo
