/*
 * Runs a meeting from recording to transcript on one page, then lets the user name speakers, copy
 * and export. A capture passes through startCapture(), captureStarted(), stopCapture(),
 * captureStopped() and transcriptionEnded(), with the waits between them bridged by callbacks.
 * isRecording_, transcribing_ and the enabled state of recordButton_ together say what the page is
 * busy with and which buttons may be used. Answers can arrive late, so callbacks hold the page
 * through a QPointer, and counters mark which capture or meeting an answer belongs to. Archive and
 * export files are written on serial queues, whose results are posted back to the main thread.
 */
#include "meetings/pages/MeetingWindowController.h"

#include "core/MainThread.h"
#include "core/SaveFiles.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "meetings/MeetingAudioArchiver.h"
#include "meetings/MeetingExportFormat.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/PageWidgets.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoCheckBox.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavo {

namespace P = TavoPalette;

namespace {

const QColor systemRed{0xFF, 0x45, 0x3A};

const QString readyStatus =
    QStringLiteral("Ready — Tavo verifies both your microphone and remote meeting audio before recording.");
// Shown by captureStarted() when no live draft was begun for this capture.
const QString listeningWithoutDraft = QStringLiteral(
    "Listening…\n\nLive preview requires a Parakeet model. The complete transcript will appear when capture stops.");
// Each draft replaces the whole text of the view, so the heading is put in front of it again every
// time.
const QString liveDraftHeading = QStringLiteral("LIVE DRAFT · YOU\n\n");

// The copy of the meeting on disk could not be written (a full or read-only disk).
QString notKeptText(const QString& reason) {
    return QStringLiteral("The meeting's audio could not be kept on this computer: %1. It is held in memory for "
                          "the transcript until Tavo quits.")
        .arg(reason);
}

// Refuses the close button while the page says so.
class CloseGuard : public QObject {
public:
    CloseGuard(QObject* parent, std::function<bool()> mayClose) : QObject(parent), mayClose_(std::move(mayClose)) {}

protected:
    // Both steps are needed: ignore() tells Qt that the close was refused, because a close event
    // starts out accepted, and returning true keeps the window from handling it. The question is
    // asked for close events only, as asking it can change the page's status line.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !mayClose_()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> mayClose_;
};

QLabel* heroImage() {
    auto* view = new QLabel;
    view->setFixedSize(44, 44);
    const QImage image = BundleResources::image(QStringLiteral("MenuBarIcon"));
    // Without the image the label still comes back at its full 44 by 44, so the heading keeps its
    // layout.
    if (image.isNull()) return view;
    QPixmap rounded(44, 44);
    // A new pixmap has undefined content. The corners outside the rounded clip are never painted
    // and would show it.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 44, 44), 12, 12);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, 44, 44), image);
    // The painter has to let go of the pixmap before the label takes it.
    painter.end();
    view->setPixmap(rounded);
    return view;
}

// The layout has no parent yet; the caller must add it to another layout or set it on a widget,
// which then owns it.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString localizedNow() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(now.time(), QLocale::ShortFormat);
}

} // namespace

MeetingWindowController::MeetingWindowController(std::unique_ptr<MeetingCaptureSession> session, QObject* parent)
    : QObject(parent), captureSession_(std::move(session)), window_(std::make_unique<QWidget>()) {
    // The default way of keeping the WAV files, held in a replaceable member. captureStopped()
    // runs it on the archive queue, so a replacement must not touch widgets; a TavoError it throws
    // becomes the note shown to the user.
    archive = [](const MeetingAudioCapture& capture, const QString& title) {
        return MeetingAudioArchiver::save(capture, title);
    };
    window_->setObjectName(QStringLiteral("tavo.meeting.window"));
    PageWidgets::prepareWindow(*window_, QStringLiteral("Tavo Meeting Mode"), {960, 740}, {820, 600});
    window_->installEventFilter(new CloseGuard(this, [this] { return windowShouldClose(); }));
    buildContent();
    // The session can report an interruption at any time, so the callback checks that the page
    // still exists.
    QPointer<MeetingWindowController> self(this);
    captureSession_->onSourceInterrupted = [self](MeetingCaptureSource source, const QString&) {
        if (self) self->sourceInterrupted(source);
    };
}

// The session's callbacks into the page are taken off first. stopLiveTranscription() may itself
// create liveStops_ and queue work on it, so the queue has to be reset after that call.
MeetingWindowController::~MeetingWindowController() {
    captureSession_->microphone().setSamplesHandler(nullptr);
    captureSession_->onSourceInterrupted = nullptr;
    stopLiveTranscription();
    // Waits for the live drafts being ended before their models go.
    liveStops_.reset();
}

// Takes the page out of the scroll area before lending it, because a QScrollArea owns its widget.
// If the page has already been lent, the scroll area no longer holds it and is left alone.
// showPreview() brings it back.
QWidget* MeetingWindowController::takeContentForEmbedding() {
    if (windowScroll_ && windowScroll_->widget() == content_) windowScroll_->takeWidget();
    return content_.lend();
}

void MeetingWindowController::buildContent() {
    auto* outer = new QVBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    // The callback uses windowScroll_, which is set just below, so it may not run before then.
    content_.adopt(new TavoBackdropView, [this](QWidget* page) { windowScroll_->setWidget(page); });
    content_->setObjectName(QStringLiteral("tavo.meeting.page"));
    windowScroll_ = PageWidgets::scrolling(content_);
    outer->addWidget(windowScroll_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(28, 28, 28, 20);
    stack->setSpacing(14);

    // Hero.
    auto* hero = row(14);
    hero->addWidget(heroImage(), 0, Qt::AlignVCenter);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(5);
    heroText->addWidget(PageWidgets::label(QStringLiteral("MEETING INTELLIGENCE"), 10, QFont::Bold, P::accentText()));
    heroText->addWidget(
        PageWidgets::label(QStringLiteral("Capture the room. Keep it private."), 27, QFont::Bold, P::primaryText()));
    auto* description = PageWidgets::label(
        QStringLiteral("Separate local audio tracks, source-labelled transcription, and an automatic local brief with "
                       "summary, decisions, action items, and next steps. Headphones give the cleanest separation."),
        12.5, QFont::Normal, P::secondaryText());
    description->setMaximumLines(2);
    heroText->addWidget(description);
    hero->addLayout(heroText, 1);
    stack->addLayout(hero);

    // Title.
    titleField_ = new QLineEdit;
    titleField_->setObjectName(QStringLiteral("tavo.meeting.title"));
    titleField_->setPlaceholderText(QStringLiteral("Meeting title"));
    titleField_->setAccessibleName(QStringLiteral("Meeting title"));
    stack->addWidget(tavoFieldGroup(QStringLiteral("Meeting title"),
                                    QStringLiteral("This name is used for the transcript and every exported file."),
                                    titleField_));

    // Capture card.
    auto* captureCard = new TavoCardView;
    auto* captureStack = new QVBoxLayout(captureCard);
    captureStack->setContentsMargins(TavoMetrics::compactCardInsets);
    captureStack->setSpacing(9);
    auto* controls = row(12);
    recordButton_ = new TavoActionButton(QStringLiteral("Start Meeting Capture"), TavoActionButton::Kind::primary);
    recordButton_->setObjectName(QStringLiteral("tavo.meeting.record"));
    recordButton_->setMinimumSize(180, 40);
    recordButton_->setFixedHeight(40);
    timerLabel_ = new TavoLabel(QStringLiteral("00:00:00"), TavoLabel::Mode::singleLine);
    timerLabel_->setFont(TavoFont::monospaced(19, QFont::DemiBold));
    timerLabel_->setTextColor(P::secondaryText());
    timerLabel_->setMinimumWidth(110);
    saveAudioCheckbox_ = new TavoCheckBox(QStringLiteral("Keep local WAV files for this meeting"));
    saveAudioCheckbox_->setObjectName(QStringLiteral("tavo.meeting.save-audio"));
    saveAudioCheckbox_->setFont(TavoFont::system(12.5));
    controls->addWidget(recordButton_);
    controls->addWidget(timerLabel_);
    controls->addStretch(1);
    controls->addWidget(saveAudioCheckbox_);
    captureStack->addLayout(controls);
    statusLabel_ = PageWidgets::label(readyStatus, 12.5, QFont::Normal, P::secondaryText());
    statusLabel_->setObjectName(QStringLiteral("tavo.meeting.status"));
    statusLabel_->setAccessibleName(QStringLiteral("Meeting capture status"));
    captureStack->addWidget(statusLabel_);
    stack->addWidget(captureCard);

    // Meetings whose transcription did not succeed, with their two actions.
    pendingCard_ = new TavoCardView;
    pendingCard_->setObjectName(QStringLiteral("tavo.meeting.pending"));
    auto* pendingStack = new QVBoxLayout(pendingCard_);
    pendingStack->setContentsMargins(TavoMetrics::compactCardInsets);
    pendingStack->setSpacing(8);
    pendingStack->addWidget(PageWidgets::label(QStringLiteral("Recordings waiting for a transcript"), 12.5,
                                               QFont::DemiBold, P::primaryText()));
    pendingStack->addWidget(PageWidgets::label(
        QStringLiteral("Their audio is kept on this computer until they are transcribed or discarded."), 11.5,
        QFont::Normal, P::secondaryText()));
    pendingRows_ = new QVBoxLayout;
    pendingRows_->setSpacing(6);
    pendingStack->addLayout(pendingRows_);
    // Stays hidden until reloadPendingMeetings() finds at least one meeting to list.
    pendingCard_->hide();
    stack->addWidget(pendingCard_);

    // Speakers.
    auto* speakers = row(10);
    identifySpeakersButton_ =
        new TavoActionButton(QStringLiteral("Identify Speakers…"), TavoActionButton::Kind::hardware);
    identifySpeakersButton_->setObjectName(QStringLiteral("tavo.meeting.identify-speakers"));
    identifySpeakersButton_->setEnabled(false);
    speakers->addWidget(identifySpeakersButton_);
    speakers->addWidget(PageWidgets::label(QStringLiteral("Rename once to update every transcript row and export."), 12,
                                           QFont::Normal, P::secondaryText(), TavoLabel::Mode::singleLine),
                        1);
    stack->addLayout(speakers);

    // Transcript.
    auto* transcriptCard = new TavoCardView;
    transcriptCard->setObjectName(QStringLiteral("tavo.meeting.transcript"));
    transcriptCard->setUsesHardwareDepth(false);
    transcriptCard->setMinimumHeight(220);
    auto* transcriptLayout = new QGridLayout(transcriptCard);
    transcriptLayout->setContentsMargins(TavoMetrics::insideOutline);
    textView_ = PageWidgets::textView(TavoFont::monospaced(13), 0.72, 14);
    textView_->setObjectName(QStringLiteral("tavo.meeting.text"));
    textView_->setAccessibleName(QStringLiteral("Meeting transcript"));
    transcriptLayout->addWidget(textView_, 0, 0);
    emptyState_ = new TavoEmptyStateView(
        QStringLiteral("person.2.wave.2"), QStringLiteral("Ready to capture the room"),
        QStringLiteral("Name the meeting, confirm whether you want local WAV files, then start capture. The live draft "
                       "and final transcript appear here."));
    emptyState_->setObjectName(QStringLiteral("tavo.meeting.empty"));
    // Shares grid cell (0, 0) with the text view and is added after it, so it covers the text.
    // Hiding it is what reveals the transcript.
    transcriptLayout->addWidget(emptyState_, 0, 0);
    stack->addWidget(transcriptCard, 1);

    // Exports.
    auto* exports = row(8);
    QStringList formats;
    // The popup must list the formats in the order of the export menu, because exportTranscript()
    // passes the bare popup index to the ...ForMenuIndex functions.
    for (MeetingExportFormat format : MeetingExport::allFormats)
        formats << MeetingExport::title(format);
    formatPopup_ = PageWidgets::popup(formats, QStringLiteral("Meeting export format"));
    formatPopup_->setObjectName(QStringLiteral("tavo.meeting.export-format"));
    exportButton_ = new TavoActionButton(QStringLiteral("Export"), TavoActionButton::Kind::primary);
    exportButton_->setObjectName(QStringLiteral("tavo.meeting.export"));
    copyButton_ = new TavoActionButton(QStringLiteral("Copy"), TavoActionButton::Kind::hardware);
    copyButton_->setObjectName(QStringLiteral("tavo.meeting.copy"));
    for (TavoActionButton* button : {exportButton_, copyButton_}) {
        button->setFixedSize(92, 40);
        button->setEnabled(false);
    }
    exports->addWidget(formatPopup_);
    exports->addWidget(exportButton_);
    exports->addWidget(copyButton_);
    exports->addStretch(1);
    stack->addLayout(exports);

    connect(recordButton_, &QAbstractButton::clicked, this, &MeetingWindowController::toggleRecording);
    connect(saveAudioCheckbox_, &QCheckBox::toggled, this, &MeetingWindowController::saveAudioChanged);
    connect(identifySpeakersButton_, &QAbstractButton::clicked, this, &MeetingWindowController::identifySpeakers);
    connect(exportButton_, &QAbstractButton::clicked, this, &MeetingWindowController::exportTranscript);
    connect(copyButton_, &QAbstractButton::clicked, this, &MeetingWindowController::copyTranscript);
}

void MeetingWindowController::setStatus(const QString& text) { statusLabel_->setText(text); }

void MeetingWindowController::setTranscriptActions(bool enabled) {
    identifySpeakersButton_->setEnabled(enabled);
    exportButton_->setEnabled(enabled);
    copyButton_->setEnabled(enabled);
}

// isRecording_ turns true only once a start has succeeded. The button is disabled from the click
// until then, so a second click cannot begin a second start.
void MeetingWindowController::toggleRecording() {
    if (isRecording_)
        stopCapture();
    else
        startCapture();
}

void MeetingWindowController::startCapture() {
    // A meeting nobody could transcribe is not recorded in the first place.
    if (transcriptionUnavailableReason) {
        if (const std::optional<QString> reason = transcriptionUnavailableReason()) {
            setStatus(*reason);
            return;
        }
    }
    // Also marks the starting phase: isRecording_ is still false, and updatePendingButtons() reads
    // the disabled button as "busy". It must therefore be disabled before that call.
    recordButton_->setEnabled(false);
    setTranscriptActions(false);
    updatePendingButtons();
    setStatus(QStringLiteral("Starting local microphone and system-audio capture…"));
    // The matching false comes from captureStarted() if the start fails, and otherwise from
    // transcriptionEnded(). For the host, the state lasts through the transcription, not just the
    // recording.
    if (onCaptureStateChange) onCaptureStateChange(true);

    QPointer<MeetingWindowController> self(this);
    // Waits for the next turn of the event loop, which gives the window a chance to show the new
    // status before the work of starting begins.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->stopLiveTranscription();
        if (self->onBeginLiveTranscription) {
            self->liveTranscription_ = self->onBeginLiveTranscription([self](const QString& draft) {
                // Drafts that arrive before the start is confirmed or after the stop are dropped,
                // so they cannot overwrite the text that belongs there.
                if (self && self->isRecording_) self->textView_->setPlainText(liveDraftHeading + draft);
            });
        }
        // The sample handler holds the feed weakly and does not keep it alive once the live draft
        // has ended. A chunk that comes after that finds lock() empty and skips the draft.
        std::weak_ptr<AudioSampleFeed> feed;
        if (self->liveTranscription_) feed = self->liveTranscription_->feed;
        // Both tracks also go to disk as they are recorded.
        const std::uint64_t capture = ++self->captureNumber_;
        // Cleared before the copy is begun, because beginning it may already report a failure.
        // Clearing it afterwards would lose that report.
        self->recordingCopyFailure_.reset();
        self->recordingCopy_.reset();
        if (self->onBeginRecordingCopy) {
            self->recordingCopy_ =
                self->onBeginRecordingCopy(self->titleField_->text().trimmed(), [self, capture](const QString& reason) {
                    if (self) self->recordingCopyFailed(capture, reason);
                });
        }
        // The handlers hold a share of their own, so the copy stays alive for them even after
        // captureStopped() has moved recordingCopy_ away.
        const std::shared_ptr<MeetingRecordingCopy> copy = self->recordingCopy_;
        // Both handlers are in place before start(), so the first samples are not missed.
        // Microphone chunks go to the live draft and the copy, while system audio goes to the copy
        // alone; that is why the draft is headed as the user's own voice.
        self->captureSession_->microphone().setSamplesHandler([feed, copy](const std::vector<float>& chunk) {
            if (const auto target = feed.lock()) target->append(chunk);
            if (copy) copy->appendMicrophone(chunk);
        });
        if (copy) {
            self->captureSession_->setSystemAudioSamplesHandler(
                [copy](std::span<const float> block) { copy->appendSystemAudio(block); });
        }
        self->captureSession_->start([self](std::optional<MeetingCaptureStartFailure> failure) {
            if (self) self->captureStarted(failure);
        });
    });
}

// Receives the outcome of start(); an empty optional means that recording is running. The failure
// branch takes back what startCapture() set up and ends with the page ready for another attempt.
void MeetingWindowController::captureStarted(const std::optional<MeetingCaptureStartFailure>& failure) {
    if (failure) {
        captureSession_->microphone().setSamplesHandler(nullptr);
        captureSession_->setSystemAudioSamplesHandler(nullptr);
        // Nothing was recorded: its copy goes, and what it may still say is not for this page.
        ++captureNumber_;
        if (recordingCopy_ && onDropRecordingCopy) onDropRecordingCopy(recordingCopy_);
        recordingCopy_.reset();
        stopLiveTranscription();
        if (onCaptureStateChange) onCaptureStateChange(false);
        // Enabled before updatePendingButtons(), which reads this button to decide whether the
        // page is idle.
        recordButton_->setEnabled(true);
        updatePendingButtons();
        setStatus(QStringLiteral("Recording did not start — Tavo could not verify both you and the other speakers."));
        emptyState_->show();
        textView_->clear();
        // Comes last because the alert returns the user's choice and so waits for it. By then the
        // page has been put back in order behind it.
        presentCaptureStartFailure(*failure);
        return;
    }
    isRecording_ = true;
    // Time counts from the confirmed start, not from the click, so the delay of starting is not
    // shown as recorded time.
    startedAt_ = QDateTime::currentDateTime();
    recordButton_->setTitle(QStringLiteral("Stop & Transcribe"));
    recordButton_->setEnabled(true);
    timerLabel_->setTextColor(systemRed);
    emptyState_->hide();
    textView_->setPlainText(liveTranscription_ ? liveDraftHeading + QStringLiteral("Listening…")
                                               : listeningWithoutDraft);
    // A copy that failed while the capture was still starting was only remembered, since
    // isRecording_ was false. This is the first moment it can be shown.
    setStatus(recordingCopyFailure_
                  ? notKeptText(*recordingCopyFailure_)
                  : QStringLiteral("Recording locally — remote audio is active. Live draft shows You; identify the "
                                   "other speakers after transcription."));
    startTimer();
}

// Does not look at which source reported, but asks the session about both, so the second
// interruption gets the sentence for both. If system audio stops after 65 seconds, the status says
// 00:01:05 and that the microphone goes on; if the microphone then stops too, one text with the
// newer time replaces it.
void MeetingWindowController::sourceInterrupted(MeetingCaptureSource) {
    if (!isRecording_) return;
    const QString at = elapsedText(startedAt_ ? startedAt_->msecsTo(QDateTime::currentDateTime()) / 1000.0 : 0);
    const bool systemStopped = captureSession_->systemAudioInterruption().has_value();
    const bool microphoneStopped = captureSession_->microphoneInterruption().has_value();
    if (systemStopped && microphoneStopped) {
        setStatus(QStringLiteral("System audio and microphone stopped at %1; nothing more is recorded. Stop & "
                                 "Transcribe keeps what was recorded until then.")
                      .arg(at));
    } else if (systemStopped) {
        setStatus(QStringLiteral("System audio stopped at %1; microphone still recording. The other speakers are "
                                 "not recorded from here on. %2")
                      .arg(at, *captureSession_->systemAudioInterruption()));
    } else if (microphoneStopped) {
        setStatus(QStringLiteral("Microphone stopped at %1; system audio still recording. Your own voice is not "
                                 "recorded from here on. %2")
                      .arg(at, *captureSession_->microphoneInterruption()));
    }
}

// Ignores reports from an earlier capture. If capture 3 does not start, the number moves on to 4,
// and a late report tagged 3 changes nothing. Before recording has begun the reason is only
// stored, and captureStarted() shows it.
void MeetingWindowController::recordingCopyFailed(std::uint64_t capture, const QString& reason) {
    if (capture != captureNumber_) return;
    recordingCopyFailure_ = reason;
    if (isRecording_) setStatus(notKeptText(reason));
}

void MeetingWindowController::presentCaptureStartFailure(const MeetingCaptureStartFailure& failure) {
    const auto* typed = std::get_if<MeetingCaptureStartError>(&failure);
    // The settings button is offered only if the failure is a typed error about system audio and
    // the host can open those settings. get_if() gives null for another kind of failure.
    const bool offersSettings = typed && typed->concernsSystemAudio() && onOpenSoundSettings;
    const QStringList buttons = offersSettings
                                    ? QStringList{QStringLiteral("Open ") + soundSettingsName, QStringLiteral("Cancel")}
                                    : QStringList{QStringLiteral("OK")};
    if (!dialogs.alert) return;
    // Asks the text view for its window instead of using window_, because the page may be embedded
    // in another window.
    QWidget* parent = textView_->window();
    const int chosen = dialogs.alert(
        parent, QStringLiteral("Meeting recording did not start"),
        describe(failure) +
            QStringLiteral("\n\nTavo will not record a meeting unless it can capture both your microphone and the "
                           "other speakers."),
        buttons);
    // Index 0 means "Open ..." only when that button was offered; otherwise it is "OK" and nothing
    // follows.
    if (chosen == 0 && offersSettings) onOpenSoundSettings();
}

// Can be called at any time and does nothing when no draft is running. The feed is finished first,
// then the session is stopped on a queue so that the main thread does not wait for it.
void MeetingWindowController::stopLiveTranscription() {
    if (!liveTranscription_) return;
    MeetingLiveTranscription live = std::move(*liveTranscription_);
    // Moving out of an optional leaves it engaged, so it must be reset for the next call to see
    // that nothing is running.
    liveTranscription_.reset();
    if (live.feed) live.feed->finish();
    if (!live.session) return;
    if (!liveStops_) liveStops_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.meeting-live-draft-stop"));
    liveStops_->async([session = std::move(live.session)] { session->stop(); });
}

void MeetingWindowController::stopCapture() {
    if (!isRecording_) return;
    // Cleared before anything else so that late drafts and interruption reports are ignored from
    // here on. transcribing_ takes over at once, so a retry is refused without a gap.
    isRecording_ = false;
    transcribing_ = true;
    stopTimer();
    recordButton_->setTitle(QStringLiteral("Start Meeting Capture"));
    recordButton_->setEnabled(false);
    setStatus(QStringLiteral("Finalizing local audio…"));
    captureSession_->microphone().setSamplesHandler(nullptr);
    stopLiveTranscription();
    // The title is read at the stop; what the user types while the audio is being finalized does
    // not change this meeting.
    const QString title = titleField_->text().trimmed();
    QPointer<MeetingWindowController> self(this);
    captureSession_->stop([self, title](MeetingAudioCapture capture) {
        if (self) self->captureStopped(std::move(capture), title);
    });
}

void MeetingWindowController::captureStopped(MeetingAudioCapture capture, const QString& title) {
    const std::uint64_t meeting = ++archiveMeeting_;
    // archiveNote_ has three states: no value while the files are being written, an empty string
    // when there is nothing to say, and text once the write has ended. It starts as "nothing to
    // say" and is reset below only if a write begins.
    archiveNote_ = QString();
    statusAwaitingNote_.clear();
    // The copy now travels with the capture, and recordingCopy_ is left empty for the next start.
    capture.recordingCopy = std::move(recordingCopy_);
    // The setting is read at the stop, so ticking the box during the recording still counts for
    // this meeting.
    if (Settings::saveMeetingAudio() && archive) {
        // Written beside the transcription, which reads the same shared tracks.
        archiveNote_.reset();
        if (!archiveWrites_)
            archiveWrites_ =
                std::make_unique<SerialQueue>(QStringLiteral("tavo.meeting-archive"), SerialQueue::Priority::utility);
        // The task takes its own copies of the function, the capture and the title, so it reads
        // none of the page's members from the queue. The pointer to the page serves only to post
        // the note back.
        archiveWrites_->async([this, write = archive, capture, title, meeting] {
            QString note;
            // A failed save ends up as a note behind the status. Transcription does not depend on
            // it and goes on. The notes begin with a space because they are appended to a finished
            // sentence.
            try {
                note = QStringLiteral(" Audio saved in %1.").arg(QFileInfo(write(capture, title)).fileName());
            } catch (const TavoError& error) {
                note = QStringLiteral(" Audio could not be saved: %1").arg(error.message());
            }
            postToMain(this, [this, meeting, note] { archiveWritten(meeting, note); });
        });
    }
    showWithArchiveNote(recordingCopyFailure_
                            ? QStringLiteral("Transcribing locally… ") + notKeptText(*recordingCopyFailure_)
                            : QStringLiteral("Transcribing locally…"));
    const std::optional<double> stoppedAt = capture.systemAudioStoppedAt();
    // Goes through transcriptionEnded() like any other failure, so the record button comes back
    // and the host hears that the capture is over.
    if (!onTranscribe) {
        transcriptionEnded(TavoError(QStringLiteral("Meeting transcription is unavailable.")), stoppedAt);
        return;
    }
    QPointer<MeetingWindowController> self(this);
    // An empty title becomes "Meeting" for the transcription, while the archive function above
    // receives the title as it was typed.
    onTranscribe(capture, title.isEmpty() ? QStringLiteral("Meeting") : title,
                 [self, stoppedAt](TranscriptionResult result) {
                     if (self) self->transcriptionEnded(std::move(result), stoppedAt);
                 });
}

// Joins a status with the archive note, whichever is ready first. If the note is there, it is
// added at once, and again to later statuses shown this way. If the write is still running, the
// plain text is shown and remembered, and archiveWritten() appends the note when it comes.
void MeetingWindowController::showWithArchiveNote(const QString& text) {
    if (archiveNote_) {
        setStatus(text + *archiveNote_);
        statusAwaitingNote_.clear();
    } else {
        setStatus(text);
        statusAwaitingNote_ = text;
    }
}

void MeetingWindowController::archiveWritten(std::uint64_t meeting, const QString& note) {
    // A later capture or a retry has raised the number, so a slow write for meeting 5 cannot put
    // its note on meeting 6.
    if (meeting != archiveMeeting_) return;
    archiveNote_ = note;
    // Appends only if the label still shows exactly the remembered text. If it reads "Transcript
    // copied." by now, that stays, and the note is kept for the next showWithArchiveNote().
    if (!statusAwaitingNote_.isEmpty() && statusLabel_->text() == statusAwaitingNote_)
        setStatus(statusAwaitingNote_ + note);
    statusAwaitingNote_.clear();
}

// The common end of a new capture, a retry and a missing transcriber, for success and failure
// alike. It takes the page out of its busy state before the pending list is rebuilt, since the
// buttons of that list depend on it.
void MeetingWindowController::transcriptionEnded(TranscriptionResult result,
                                                 std::optional<double> systemAudioStoppedAt) {
    // Read before the flag is cleared. retryPendingMeeting() clears the flag before it calls here,
    // so a retry yields false and the host is not told about the end of a capture it never saw
    // begin.
    const bool fromCapture = transcribing_;
    transcribing_ = false;
    recordButton_->setEnabled(true);
    emptyState_->hide();
    if (const auto* error = std::get_if<TavoError>(&result)) {
        statusAwaitingNote_.clear();
        setStatus(QStringLiteral("Meeting transcription failed: ") + error->message());
        textView_->setPlainText(QStringLiteral("Meeting transcription failed. ") + error->message());
        exportButton_->setEnabled(false);
        copyButton_->setEnabled(false);
    } else {
        MeetingTranscript transcript = std::get<MeetingTranscript>(std::move(result));
        // The brief says where the other side stopped being recorded.
        if (!transcript.systemAudioStoppedAt) transcript.systemAudioStoppedAt = systemAudioStoppedAt;
        transcript_ = std::move(transcript);
        textView_->setPlainText(transcript_->markdown());
        // A transcript without segments is still shown, but it cannot be edited, exported or
        // copied.
        setTranscriptActions(!transcript_->segments.isEmpty());
        const auto count = transcript_->segments.size();
        QString status = QStringLiteral("Complete — local brief and %1 transcript %2 are ready. Identify "
                                        "speakers before exporting.")
                             .arg(count)
                             .arg(count == 1 ? QStringLiteral("segment") : QStringLiteral("segments"));
        if (transcript_->lostTrack) {
            QString lost = *transcript_->lostTrack;
            // The text is appended as a sentence of its own, so "microphone was lost" becomes
            // "Microphone was lost". The check matters because an empty string has no first
            // character to change.
            if (!lost.isEmpty()) lost[0] = lost[0].toUpper();
            status += QLatin1Char(' ') + lost;
        }
        showWithArchiveNote(status);
    }
    if (fromCapture && onCaptureStateChange) onCaptureStateChange(false);
    // Read again on success as well as failure, because the outcome may have changed which
    // meetings are waiting. This also enables the rows' buttons again, now that the page is idle.
    reloadPendingMeetings();
}

// The timer is made on the first recording and reused after that. The direct updateTimer()
// replaces the previous meeting's time without waiting half a second for the first tick.
void MeetingWindowController::startTimer() {
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(500);
        connect(timer_, &QTimer::timeout, this, &MeetingWindowController::updateTimer);
    }
    timer_->start();
    updateTimer();
}

// One last update leaves the full length of the recording on display, because startedAt_ is not
// cleared.
void MeetingWindowController::stopTimer() {
    if (timer_) timer_->stop();
    timerLabel_->setTextColor(P::secondaryText());
    updateTimer();
}

// Computes the time from the clock instead of counting ticks, so late or missed ticks do not add
// up to an error.
void MeetingWindowController::updateTimer() {
    const double elapsed = startedAt_ ? startedAt_->msecsTo(QDateTime::currentDateTime()) / 1000.0 : 0;
    timerLabel_->setText(elapsedText(elapsed));
}

QString MeetingWindowController::elapsedText(double seconds) {
    const long long s = std::max<long long>(0, static_cast<long long>(std::trunc(seconds)));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void MeetingWindowController::saveAudioChanged() {
    Settings::setBool(SettingsKey::saveMeetingAudio, saveAudioCheckbox_->isChecked());
}

void MeetingWindowController::copyTranscript() {
    if (!transcript_) {
        setStatus(QStringLiteral("Record and transcribe a meeting before copying."));
        return;
    }
    QApplication::clipboard()->setText(transcript_->markdown());
    setStatus(QStringLiteral("Transcript copied."));
}

void MeetingWindowController::identifySpeakers() {
    if (!transcript_) {
        setStatus(QStringLiteral("Record and transcribe a meeting before identifying speakers."));
        return;
    }
    // The editor gets a copy of the transcript. Opening it again replaces an editor that is still
    // held, and what was changed there without Done is lost.
    speakerEditor_ = std::make_unique<MeetingSpeakerEditorWindowController>(*transcript_);
    QPointer<MeetingWindowController> self(this);
    speakerEditor_->onApply = [self](const MeetingTranscript& edited) {
        if (!self) return;
        // Copied while the editor is still alive, because the reference points into its model.
        // Copy and export read transcript_, so they use the new names from here on.
        self->transcript_ = edited;
        self->textView_->setPlainText(edited.markdown());
        self->setStatus(QStringLiteral("Speaker names updated everywhere and will be used by every export."));
        // The editor is still closing its window; it goes once that is done.
        if (self->speakerEditor_) self->speakerEditor_.release()->deleteLater();
    };
    QWidget* editor = speakerEditor_->window();
    editor->show();
    if (const QWidget* host = textView_->window(); host && host->isVisible()) {
        // Centres the editor over the page's window by moving its top left corner back by half its
        // size. With the host's centre at (800, 500) and an editor of 1120 by 680, whose own
        // centre is (559, 339), it goes to (241, 161).
        editor->move(host->geometry().center() - editor->rect().center());
    }
    editor->raise();
    editor->activateWindow();
}

void MeetingWindowController::exportTranscript() {
    if (!transcript_) {
        setStatus(QStringLiteral("Record and transcribe a meeting before exporting."));
        return;
    }
    // One export at a time: the one under way answers first.
    if (exporting_) return;
    const int index = formatPopup_->currentIndex();
    const QString extension = MeetingExport::fileExtensionForMenuIndex(index);
    // Looks up the type by file name alone; the file "x" does not have to exist. An unknown
    // extension gives the default type, and the dialog then gets an empty string instead of a type
    // name.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!dialogs.save) return;
    const std::optional<QString> path =
        dialogs.save(textView_->window(), MeetingExport::suggestedFileName(transcript_->title, index),
                     type.isDefault() ? QString() : type.name());
    if (!path || path->isEmpty()) return;
    // Set only after a path has been chosen, so cancelling the dialog does not block the next
    // export. exportWritten() clears it.
    exporting_ = true;
    if (!exportWrites_) exportWrites_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.meeting-export"));
    // The brief of an hour's meeting takes a while to build, and the disk may be slow.
    exportWrites_->async([this, transcript = *transcript_, index, path = *path] {
        const QByteArray bytes = MeetingExport::contentForMenuIndex(transcript, index).toUtf8();
        const std::optional<QString> error = SaveFiles::writeWhole(path, bytes);
        postToMain(this, [this, path, error] { exportWritten(path, error); });
    });
}

void MeetingWindowController::exportWritten(const QString& path, const std::optional<QString>& error) {
    // Cleared for a failed write too; otherwise the user could not try the export again.
    exporting_ = false;
    setStatus(error ? QStringLiteral("Export failed: ") + *error
                    : QStringLiteral("Saved %1.").arg(QFileInfo(path).fileName()));
}

// Asked by the close guard. A refusal puts its reason in the status line, and only a running
// recording causes one; a transcription under way does not hold the window open.
bool MeetingWindowController::windowShouldClose() {
    if (!isRecording_) return true;
    setStatus(QStringLiteral("Stop and transcribe the meeting before closing this window."));
    return false;
}

// Brings the page up to date before it is shown, and may be called repeatedly: a title already
// there is kept, and the empty state returns only if there is neither a transcript nor a
// recording.
void MeetingWindowController::prepareForEmbeddedDisplay() {
    if (titleField_->text().isEmpty()) titleField_->setText(QStringLiteral("Meeting — ") + localizedNow());
    {
        // Without the blocker, setChecked() would emit toggled, and saveAudioChanged() would write
        // the setting straight back.
        const QSignalBlocker blocker(saveAudioCheckbox_);
        saveAudioCheckbox_->setChecked(Settings::saveMeetingAudio());
    }
    if (!transcript_ && !isRecording_) {
        emptyState_->show();
        exportButton_->setEnabled(false);
        copyButton_->setEnabled(false);
    }
    reloadPendingMeetings();
}

// Shows a ready transcript in the page's own window. The transcript and title are set before
// prepareForEmbeddedDisplay(), which would otherwise fill in a dated title and bring back the
// empty state.
void MeetingWindowController::showPreview(const MeetingTranscript& transcript) {
    transcript_ = transcript;
    titleField_->setText(transcript.title);
    textView_->setPlainText(transcript.markdown());
    identifySpeakersButton_->setEnabled(!transcript.segments.isEmpty());
    emptyState_->hide();
    exportButton_->setEnabled(true);
    copyButton_->setEnabled(true);
    setStatus(QStringLiteral("Preview complete — identify speakers before exporting."));
    prepareForEmbeddedDisplay();
    // The page may be lent to another window. It is taken back first and then put into the scroll
    // area if it is not there already.
    content_.reclaim();
    if (windowScroll_->widget() != content_) windowScroll_->setWidget(content_);
    WindowPlacement::bringToFront(*window_);
}

// Rebuilds the list from the host's current answer instead of tracking changes. Rows and their
// warning labels are separate entries in the same layout, so one loop clears both.
void MeetingWindowController::reloadPendingMeetings() {
    while (QLayoutItem* item = pendingRows_->takeAt(0)) {
        // A row's own button may be the one being clicked: the row leaves the page now and
        // is deleted once that click is over.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are
        // disposed of separately.
        delete item;
    }
    // These pointers belong to the rows just removed. They must go before updatePendingButtons()
    // runs again, or it would reach buttons that have been deleted.
    pendingButtons_.clear();
    const std::vector<PendingMeeting> meetings = pendingMeetings ? pendingMeetings() : std::vector<PendingMeeting>{};
    pendingCard_->setVisible(!meetings.empty());
    const QLocale locale;
    for (const PendingMeeting& meeting : meetings) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("tavo.meeting.pending.") + meeting.id.toString(QUuid::WithoutBraces));
        auto* layout = row(8);
        line->setLayout(layout);
        // A meeting without a valid date loses that part of the line. A full line reads title,
        // length and date, such as "Standup · 00:31:05 · ..." with the date in the user's short
        // format.
        const QString when = meeting.handedOverAt.isValid()
                                 ? locale.toString(meeting.handedOverAt.date(), QLocale::ShortFormat) +
                                       QStringLiteral(", ") +
                                       locale.toString(meeting.handedOverAt.time(), QLocale::ShortFormat)
                                 : QString();
        QString text = meeting.title.isEmpty() ? QStringLiteral("Meeting") : meeting.title;
        text += QStringLiteral(" · ") + elapsedText(meeting.duration);
        if (!when.isEmpty()) text += QStringLiteral(" · ") + when;
        layout->addWidget(PageWidgets::label(text, 12.5, QFont::Normal, P::primaryText(), TavoLabel::Mode::singleLine),
                          1);
        auto* retry = new TavoActionButton(QStringLiteral("Transcribe Again"), TavoActionButton::Kind::hardware);
        retry->setObjectName(QStringLiteral("tavo.meeting.pending.retry"));
        auto* discard = new TavoActionButton(QStringLiteral("Discard"), TavoActionButton::Kind::quiet);
        discard->setObjectName(QStringLiteral("tavo.meeting.pending.discard"));
        // The meeting is captured by value, because the list it comes from is gone by the time the
        // button is clicked.
        connect(retry, &QAbstractButton::clicked, this, [this, meeting] { retryPendingMeeting(meeting); });
        connect(discard, &QAbstractButton::clicked, this, [this, meeting] { discardPendingMeeting(meeting); });
        layout->addWidget(retry);
        layout->addWidget(discard);
        pendingButtons_.push_back(retry);
        pendingButtons_.push_back(discard);
        pendingRows_->addWidget(line);
        if (meeting.notKept) {
            // The card says its recordings are kept on this computer; this one is not.
            auto* note = PageWidgets::label(
                QStringLiteral("Its audio could not be kept on this computer (%1): it is lost when Tavo quits.")
                    .arg(*meeting.notKept),
                11.5, QFont::Normal, systemRed);
            note->setObjectName(QStringLiteral("tavo.meeting.pending.not-kept"));
            pendingRows_->addWidget(note);
        }
    }
    // New buttons start out enabled, so they must be matched to the page's state, for instance
    // when the list is reloaded during a recording.
    updatePendingButtons();
}

void MeetingWindowController::updatePendingButtons() {
    // One transcription at a time, and none while recording or starting.
    const bool idle = !isRecording_ && !transcribing_ && recordButton_->isEnabled();
    for (TavoActionButton* button : pendingButtons_)
        button->setEnabled(idle);
}

// Sends a waiting meeting through transcription again, using the same flags and the same ending as
// a new capture. Only its id goes to the host, which has to find the audio itself.
void MeetingWindowController::retryPendingMeeting(const PendingMeeting& meeting) {
    if (!onRetryPendingMeeting || isRecording_ || transcribing_) return;
    transcribing_ = true;
    recordButton_->setEnabled(false);
    setTranscriptActions(false);
    updatePendingButtons();
    setStatus(QStringLiteral("Transcribing %1 again…")
                  .arg(meeting.title.isEmpty() ? QStringLiteral("Meeting") : meeting.title));
    // A meeting transcribed again has no archive note: its audio was kept (or not) at its stop.
    ++archiveMeeting_;
    archiveNote_ = QString();
    statusAwaitingNote_.clear();
    QPointer<MeetingWindowController> self(this);
    onRetryPendingMeeting(meeting.id, [self](TranscriptionResult result) {
        if (!self) return;
        // Not a capture of this page: the host was never told one started.
        self->transcribing_ = false;
        // The page has no stop time of system audio for an earlier meeting, so whatever the
        // transcript itself carries is left as it is.
        self->transcriptionEnded(std::move(result), std::nullopt);
    });
}

void MeetingWindowController::discardPendingMeeting(const PendingMeeting& meeting) {
    if (!onDiscardPendingMeeting) return;
    if (dialogs.alert) {
        const int chosen = dialogs.alert(textView_->window(), QStringLiteral("Discard this meeting recording?"),
                                         QStringLiteral("Its audio is deleted and it can no longer be transcribed."),
                                         {QStringLiteral("Discard"), QStringLiteral("Cancel")});
        // Only the first button discards; any other answer leaves the recording where it is. If no
        // alert function is set, the question is skipped and the discard goes ahead.
        if (chosen != 0) return;
    }
    onDiscardPendingMeeting(meeting.id);
    reloadPendingMeetings();
}

} // namespace tavo
