#pragma once

#include "core/TavoError.h"
#include "meetings/MeetingAudioCapture.h"
#include "meetings/MeetingTranscript.h"
#include "meetings/capture/MeetingCaptureSession.h"
#include "meetings/pages/PageDialogs.h"
#include "speech/MeetingLiveTranscription.h"
#include "ui/OwnedPage.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace tavo {

class MeetingSpeakerEditorWindowController;
class SerialQueue;
class TavoActionButton;
class TavoCardView;
class TavoEmptyStateView;
class TavoLabel;

// The meeting page: the user names a meeting, chooses whether to keep its audio as WAV files,
// records the microphone and the system audio, watches a live draft of their own words, and
// gets the transcript with its local brief, the speaker editor, exports and copy. The page
// never calls the engine: its host sets the callbacks. Meetings whose transcription failed
// are listed with the offer to transcribe them again or discard them. Main thread.
class MeetingWindowController : public QObject {
    Q_OBJECT
public:
    using TranscriptionResult = std::variant<MeetingTranscript, TavoError>;
    using TranscriptionDone = std::function<void(TranscriptionResult)>;
    // A meeting that was recorded but has no transcript yet.
    struct PendingMeeting {
        QUuid id;
        QString title;
        QDateTime handedOverAt;
        double duration = 0;
        // Why its audio could not be kept on this computer; it then lives in memory only.
        std::optional<QString> notKept;
    };

    // Records through `session` (the application's is on the desktop's sound server).
    explicit MeetingWindowController(std::unique_ptr<MeetingCaptureSession> session, QObject* parent = nullptr);
    ~MeetingWindowController() override;

    // True before any source starts; false once the start failed or the transcription of the
    // stopped capture has ended, never at the stop press.
    std::function<void(bool)> onCaptureStateChange;
    // Asked once per start for a live draft reported (whole, on the main thread) to the handler.
    std::function<std::optional<MeetingLiveTranscription>(std::function<void(const QString&)>)>
        onBeginLiveTranscription;
    // Turns a stopped capture and its (non-empty) title into a transcript; answers on the main thread.
    std::function<void(const MeetingAudioCapture&, const QString& title, TranscriptionDone)> onTranscribe;
    // Why a meeting recorded now could not be transcribed (no model ready), said before
    // recording; nothing when it can.
    std::function<std::optional<QString>()> transcriptionUnavailableReason;
    // The meetings kept without a transcript, oldest first; their actions.
    std::function<std::vector<PendingMeeting>()> pendingMeetings;
    std::function<void(const QUuid&, TranscriptionDone)> onRetryPendingMeeting;
    std::function<void(const QUuid&)> onDiscardPendingMeeting;
    // Asked as a capture starts for the copy its tracks are written to while they are recorded,
    // so a crash or a logout costs only its last seconds; nothing when none is kept. The second
    // argument is told (on the main thread) why the copy could not be kept. The copy goes with
    // the stopped capture to onTranscribe, or to onDropRecordingCopy when the capture did not start.
    std::function<std::shared_ptr<MeetingRecordingCopy>(const QString& title,
                                                        std::function<void(const QString& reason)>)>
        onBeginRecordingCopy;
    std::function<void(const std::shared_ptr<MeetingRecordingCopy>&)> onDropRecordingCopy;
    // Opens the desktop's sound settings; absent when this desktop has none we know.
    std::function<bool()> onOpenSoundSettings;
    // What onOpenSoundSettings opens, as the user knows it ("Sound Settings").
    QString soundSettingsName = QStringLiteral("Sound Settings");
    // Writes the audio archive; MeetingAudioArchiver::save unless replaced. Runs on a queue of
    // its own, never on the main thread: an hour of meeting is two files of 230 MB.
    std::function<QString(const MeetingAudioCapture&, const QString& title)> archive;
    PageDialogs dialogs = PageDialogs::desktop();

    QWidget* window() const { return window_.get(); }
    // The page itself, which the workbench embeds.
    QWidget* contentView() const { return content_; }
    // Takes the page out of its window's scroll area for hosting elsewhere: left inside, the
    // scroll area would go on sizing the page to its own viewport. The page comes back when
    // the window is shown or the workbench gives it back.
    QWidget* takeContentForEmbedding();
    bool isRecording() const { return isRecording_; }
    const std::optional<MeetingTranscript>& transcript() const { return transcript_; }

    // Refreshes the default title, the checkbox, the empty state and the waiting meetings.
    void prepareForEmbeddedDisplay();
    // Shows a finished transcript in the page's own window (the preview).
    void showPreview(const MeetingTranscript& transcript);
    // Rereads the meetings that wait for a transcript.
    void reloadPendingMeetings();

    void toggleRecording();
    void saveAudioChanged();
    void identifySpeakers();
    void exportTranscript();
    void copyTranscript();
    // The close button: refused while recording.
    bool windowShouldClose();

    // "HH:MM:SS" of whole elapsed seconds, hours not wrapped.
    static QString elapsedText(double seconds);

    // The controls, for the host's and the checks' eyes.
    QLineEdit* titleField() const { return titleField_; }
    TavoActionButton* recordButton() const { return recordButton_; }
    TavoActionButton* identifySpeakersButton() const { return identifySpeakersButton_; }
    TavoActionButton* exportButton() const { return exportButton_; }
    TavoActionButton* copyButton() const { return copyButton_; }
    TavoLabel* timerLabel() const { return timerLabel_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    QPlainTextEdit* textView() const { return textView_; }
    QComboBox* formatPopup() const { return formatPopup_; }
    QCheckBox* saveAudioCheckbox() const { return saveAudioCheckbox_; }
    TavoEmptyStateView* transcriptEmptyState() const { return emptyState_; }
    TavoCardView* pendingCard() const { return pendingCard_; }
    MeetingSpeakerEditorWindowController* speakerEditor() const { return speakerEditor_.get(); }

private:
    void buildContent();
    void startCapture();
    void stopCapture();
    void captureStarted(const std::optional<MeetingCaptureStartFailure>& failure);
    void captureStopped(MeetingAudioCapture capture, const QString& title);
    void transcriptionEnded(TranscriptionResult result, std::optional<double> systemAudioStoppedAt);
    // Shows `text` followed by the archive note of the meeting last stopped; a note still being
    // written is added once it is, unless the status has changed meanwhile.
    void showWithArchiveNote(const QString& text);
    void archiveWritten(std::uint64_t meeting, const QString& note);
    void exportWritten(const QString& path, const std::optional<QString>& error);
    void sourceInterrupted(MeetingCaptureSource source);
    void recordingCopyFailed(std::uint64_t capture, const QString& reason);
    void presentCaptureStartFailure(const MeetingCaptureStartFailure& failure);
    void stopLiveTranscription();
    void startTimer();
    void stopTimer();
    void updateTimer();
    void setStatus(const QString& text);
    void setTranscriptActions(bool enabled);
    void retryPendingMeeting(const PendingMeeting& meeting);
    void discardPendingMeeting(const PendingMeeting& meeting);
    void updatePendingButtons();

    std::unique_ptr<MeetingCaptureSession> captureSession_;
    std::unique_ptr<QWidget> window_;
    // The page, ours for the window's whole life; the workbench only borrows it.
    OwnedPage content_;
    QPointer<QScrollArea> windowScroll_;
    QLineEdit* titleField_ = nullptr;
    TavoActionButton* recordButton_ = nullptr;
    TavoLabel* timerLabel_ = nullptr;
    TavoLabel* statusLabel_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QComboBox* formatPopup_ = nullptr;
    TavoActionButton* identifySpeakersButton_ = nullptr;
    TavoActionButton* exportButton_ = nullptr;
    TavoActionButton* copyButton_ = nullptr;
    QCheckBox* saveAudioCheckbox_ = nullptr;
    TavoEmptyStateView* emptyState_ = nullptr;
    TavoCardView* pendingCard_ = nullptr;
    QVBoxLayout* pendingRows_ = nullptr;
    std::vector<TavoActionButton*> pendingButtons_;
    bool isRecording_ = false;
    bool transcribing_ = false;
    QTimer* timer_ = nullptr;
    std::optional<QDateTime> startedAt_;
    std::optional<MeetingTranscript> transcript_;
    std::optional<MeetingLiveTranscription> liveTranscription_;
    // The copy of the capture under way, and why it could not be kept when it could not.
    std::shared_ptr<MeetingRecordingCopy> recordingCopy_;
    std::uint64_t captureNumber_ = 0;
    std::optional<QString> recordingCopyFailure_;
    std::unique_ptr<MeetingSpeakerEditorWindowController> speakerEditor_;
    // The archive of the meeting last stopped: its number, its note once written (empty when
    // none is kept) and the status waiting for that note.
    std::uint64_t archiveMeeting_ = 0;
    std::optional<QString> archiveNote_ = QString();
    QString statusAwaitingNote_;
    bool exporting_ = false;
    // Ends live drafts off the main thread: a pass under way is waited for there.
    std::unique_ptr<SerialQueue> liveStops_;
    // Write the archives and the exports; made on first use. Going, they finish the file being
    // written, so none is left half done.
    std::unique_ptr<SerialQueue> archiveWrites_;
    std::unique_ptr<SerialQueue> exportWrites_;
};

} // namespace tavo
