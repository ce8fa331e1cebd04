#pragma once

#include "core/TavoError.h"
#include "ui/OwnedPage.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfile.h"
#include "voice/studio/VoiceStudioPresentation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTextEdit;

namespace tavo {

class AudioPlayer;
class AudioRecorder;
class LocalVoiceSynthesisEngine;
class SerialQueue;
class TavoActionButton;
class TavoLabel;
class TavoScrollView;
class VoiceModelDownload;
class VoiceStudioWorkflowRail;
class VoiceSynthesisJob;
class VoiceSynthesisRuntime;

// What the page works with. The application uses the real ones; checks give it a synthetic
// voice runtime, a recorder on a scripted capture or a small model served on loopback.
struct VoiceStudioServices {
    std::shared_ptr<VoiceSynthesisRuntime> runtime;
    std::unique_ptr<AudioRecorder> recorder;
    QUrl modelHub;
    std::vector<VoiceModelFile> manifest;
    // A player for an audio file; throws TavoError when it cannot be read or played.
    std::function<std::unique_ptr<AudioPlayer>(const QString& path)> openPlayer;

    // The sherpa-onnx runtime, the microphone chosen in the settings, the model hub, and
    // playback on the desktop's sound server.
    static VoiceStudioServices forThisComputer();
    VoiceStudioServices();
    ~VoiceStudioServices();
    VoiceStudioServices(VoiceStudioServices&&) noexcept;
    VoiceStudioServices& operator=(VoiceStudioServices&&) noexcept;
};

// The Voice Studio page: record one reference passage with consent, install the local voice
// engine, have any text read aloud in that voice, then play, export or show the result. It
// builds its own window (the standalone window of the preview) whose content the workbench can
// host instead. Every label, title and enabled state comes from refreshState(). Main thread.
class VoiceStudioWindowController : public QObject {
    Q_OBJECT
public:
    explicit VoiceStudioWindowController(VoiceStudioServices services = VoiceStudioServices::forThisComputer(),
                                         QObject* parent = nullptr);
    ~VoiceStudioWindowController() override;

    // Presents the standalone window.
    void show(const std::optional<QString>& prefilledText);
    // Readies the page for hosting inside the workbench, without showing its window.
    void prepareForEmbeddedDisplay(const std::optional<QString>& prefilledText);
    // Resets the mode to quick and shows the passage to read.
    void updateEnrollmentModePresentation();
    // Puts a text into the editor for the user to review; the caller refreshes next.
    void prefillEditor(const QString& text);
    void refreshState();
    // True exactly while a recording runs.
    bool preventsWorkbenchClose() const { return recordingStartedAt_.has_value(); }
    // Ends a running recording as its Stop button does (the take is judged and kept when it is
    // good); nothing when none runs. The page does it itself when it leaves the screen.
    void stopRunningRecording();

    QWidget* window() const { return window_.get(); }
    // The page itself: what the workbench hosts, 1080 × 1080 preferred.
    QWidget* contentView() const { return content_; }
    // Takes the page out of its window's scroll area for hosting elsewhere: left inside, the
    // scroll area would go on sizing the page to its own viewport. `show`, or the workbench giving it back, brings it
    // back.
    QWidget* takeContentForEmbedding();

    // True when a voice recording starts, false when it stops or fails to start.
    std::function<void(bool)> onCaptureStateChange;
    // Whether a meeting is capturing the system's audio now; playback waits until it ends so
    // the meeting does not record Tavo's own voice.
    std::function<bool()> isMeetingCapturing;

    static constexpr int pageWidth = 1080;
    static constexpr int pageHeight = 1080;

    // The page's state as the checks read it.
    const std::optional<TavoVoiceProfile>& profile() const { return profile_; }
    void setProfile(std::optional<TavoVoiceProfile> profile) { profile_ = std::move(profile); }
    VoiceEnrollmentMode selectedEnrollmentMode() const { return selectedEnrollmentMode_; }
    void setSelectedEnrollmentMode(VoiceEnrollmentMode mode) { selectedEnrollmentMode_ = mode; }
    const std::optional<QString>& generationFeedback() const { return generationFeedback_; }
    const std::optional<QString>& generatedAudioPath() const { return generatedAudioURL_; }
    bool isGenerating() const { return generating_; }
    bool isInstalling() const { return downloadTask_ != nullptr; }
    bool hasPendingTake() const { return recordingSamples_.has_value(); }
    AudioPlayer* audioPlayer() const { return audioPlayer_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class VoiceStudioWindowControllerTestAccess;
    class Window;

    VoiceStudioFacts facts() const;
    void apply(const VoiceStudioPresentation& presentation);
    bool windowShouldClose();
    void textDidChange();
    void consentChanged();

    // Building the page.
    void buildContent();
    QWidget* makeHero();
    QWidget* makeVoiceCard();
    QWidget* makeModelCard();
    QWidget* makeEngineFiles();
    QWidget* makeGenerationCard();
    QWidget* makeOutputCard();

    // Recording.
    void toggleRecording();
    void startRecording();
    void stopRecording();
    // The recorder could not start: the page goes back to how it was before the click.
    void recordingFailed(const TavoError& error, const QString& idleTitle);
    void updateRecordingTimer();
    void saveVoice();
    void playReference();
    void deleteVoice();
    void playAudio(const QString& path, bool isOutput);
    void startPlaybackTimer(bool isOutput);
    void stopAnyPlayback();
    bool refusePlaybackDuringMeeting(bool isOutput);

    // The engine, generation, playback and export of the output.
    void toggleModelDownload();
    void installationProgressed(const VoiceModelDownloadProgress& progress);
    void installationEnded(int run, const std::optional<QString>& error, bool cancelled);
    void generateSpeech();
    void runGeneration(const QString& text, const TavoVoiceProfile& profile, int run);
    void generationEnded(int run, const std::optional<QString>& file, const std::optional<QString>& error,
                         bool cancelled);
    void cancelGeneration();
    void loadOutputAudio(const QString& path);
    void toggleOutputPlayback();
    void exportAudio();
    void revealAudio();
    void unloadEngine();

    VoiceStudioServices services_;
    std::unique_ptr<LocalVoiceSynthesisEngine> synthesisEngine_;
    std::unique_ptr<SerialQueue> exportQueue_;

    std::optional<std::vector<float>> recordingSamples_;
    std::optional<qint64> recordingStartedAt_; // monotonic milliseconds
    std::optional<VoiceEnrollmentMode> recordingEnrollmentMode_;
    VoiceEnrollmentMode selectedEnrollmentMode_ = VoiceEnrollmentMode::quick;
    QTimer recordingTimer_;
    QTimer playbackTimer_;
    bool playbackTimerIsOutput_ = false;

    struct DeleteLater {
        void operator()(QObject* object) const;
    };
    std::unique_ptr<VoiceModelDownload, DeleteLater> downloadTask_;
    int downloadRun_ = 0;
    // The running generation: its repair run, then the engine's job.
    bool generating_ = false;
    int generationRun_ = 0;
    std::unique_ptr<VoiceModelDownload, DeleteLater> verificationTask_;
    std::shared_ptr<VoiceSynthesisJob> synthesisJob_;
    bool generationCancelled_ = false;

    std::unique_ptr<AudioPlayer> audioPlayer_;
    QString audioPlayerPath_;
    std::optional<QString> generatedAudioURL_;
    std::optional<TavoVoiceProfile> profile_;
    std::optional<QString> voiceFeedback_;
    std::optional<QString> modelFeedback_;
    std::optional<QString> generationFeedback_;

    std::unique_ptr<QWidget> window_;
    TavoScrollView* windowScroll_ = nullptr;
    // The page, ours for the studio's whole life; the workbench only borrows it.
    OwnedPage content_;

    TavoLabel* profileStatusLabel_ = nullptr;
    QLineEdit* voiceNameField_ = nullptr;
    TavoLabel* enrollmentModeDetailLabel_ = nullptr;
    QTextEdit* scriptView_ = nullptr;
    QCheckBox* consentCheckbox_ = nullptr;
    TavoActionButton* recordButton_ = nullptr;
    TavoActionButton* saveVoiceButton_ = nullptr;
    TavoActionButton* playReferenceButton_ = nullptr;
    TavoActionButton* deleteVoiceButton_ = nullptr;
    TavoLabel* recordingTimeLabel_ = nullptr;
    QProgressBar* recordingMeter_ = nullptr;
    TavoLabel* qualityLabel_ = nullptr;
    TavoLabel* modelStatusLabel_ = nullptr;
    TavoActionButton* modelButton_ = nullptr;
    QProgressBar* modelProgress_ = nullptr;
    QWidget* engineFiles_ = nullptr; // names the engine's files and their folder, for offline use
    TavoLabel* engineFilesLabel_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    TavoLabel* setupStatusLabel_ = nullptr;
    TavoLabel* characterCountLabel_ = nullptr;
    TavoActionButton* generateButton_ = nullptr;
    TavoActionButton* cancelButton_ = nullptr;
    QProgressBar* generationProgress_ = nullptr;
    TavoLabel* generationStatusLabel_ = nullptr;
    TavoActionButton* playOutputButton_ = nullptr;
    TavoActionButton* exportButton_ = nullptr;
    TavoActionButton* revealButton_ = nullptr;
    TavoLabel* playbackLabel_ = nullptr;
    QProgressBar* playbackProgress_ = nullptr;
    QComboBox* exportFormatPopup_ = nullptr;
    VoiceStudioWorkflowRail* workflowRail_ = nullptr;
};

} // namespace tavo
