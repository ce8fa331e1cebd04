/*
 * Builds the file transcription page and takes it through one request at a time. A dropped or
 * chosen path reaches startTranscription(), which gets an id from requestGate_ and hands the path
 * to the host; the answer comes back with that id to transcriptionAnswered(), where the gate
 * decides whether it still counts. Cancelling only marks the request: the page stays busy until
 * the host answers. Exports copy the text on the main thread, do the layout and writing on a
 * serial queue, and post the outcome back.
 */
#include "meetings/pages/FileTranscriptionWindowController.h"

#include "core/MainThread.h"
#include "core/SaveFiles.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/TranscriptionModel.h"
#include "meetings/FileTranscriptExportFormat.h"
#include "meetings/documents/FileTranscriptDocument.h"
#include "meetings/pages/FileDropView.h"
#include "meetings/pages/PageWidgets.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

namespace P = TavoPalette;

namespace {

// The choose button's titles while nothing runs: the first on a fresh page and after a
// cancellation, the second after a preview, a finished or a failed transcription.
const QString chooseTitle = QStringLiteral("Choose Audio File");
const QString anotherTitle = QStringLiteral("Transcribe Another File");

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

FileTranscriptionWindowController::FileTranscriptionWindowController(QObject* parent)
    : QObject(parent), window_(std::make_unique<QWidget>()) {
    // Reads the setting when called, not now, so the finished line follows a model change made
    // after the page was built. A host may replace it.
    modelName = [] { return displayName(Settings::transcriptionModel()); };
    window_->setObjectName(QStringLiteral("tavo.file-transcript.window"));
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMaximizeButtonHint);
    PageWidgets::prepareWindow(*window_, QStringLiteral("Transcribe a File with Tavo"), {760, 600}, {640, 560});
    buildContent();
}

// Defined here, where SerialQueue is a complete type: the header only declares it, and the
// unique_ptr holding the queue needs the full type to delete it.
FileTranscriptionWindowController::~FileTranscriptionWindowController() {}

// The scroll area owns the widget it shows, so the page is taken out before it is lent; otherwise
// deleting the scroll area would delete the page too. When the page is already elsewhere there is
// nothing to take out.
QWidget* FileTranscriptionWindowController::takeContentForEmbedding() {
    if (windowScroll_ && windowScroll_->widget() == content_) windowScroll_->takeWidget();
    return content_.lend();
}

void FileTranscriptionWindowController::buildContent() {
    auto* outer = new QVBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    // The callback puts the page back into the window's scroll area. It uses windowScroll_, which
    // is assigned only below, so it must not run before that.
    content_.adopt(new TavoBackdropView, [this](QWidget* page) { windowScroll_->setWidget(page); });
    content_->setObjectName(QStringLiteral("tavo.file-transcript.page"));
    windowScroll_ = PageWidgets::scrolling(content_);
    outer->addWidget(windowScroll_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(24, 24, 24, 22);
    stack->setSpacing(12);
    stack->addWidget(PageWidgets::label(QStringLiteral("LOCAL TRANSCRIPTION"), 10, QFont::Bold, P::accentText()));
    stack->addWidget(
        PageWidgets::label(QStringLiteral("Turn any recording into text."), 26, QFont::Bold, P::primaryText()));
    stack->addWidget(PageWidgets::label(
        QStringLiteral("Your selected model processes the file entirely on this computer. Vocabulary and text-only "
                       "history apply automatically."),
        12.5, QFont::Normal, P::secondaryText()));

    dropView_ = new FileDropView;
    dropView_->setFixedHeight(116);
    // The page can be shown in a window other than ours, so the handler checks that the controller
    // still exists before using it.
    QPointer<FileTranscriptionWindowController> self(this);
    dropView_->onFile = [self](const QString& path) {
        if (self) self->startTranscription(path);
    };
    stack->addWidget(dropView_);

    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    progressIndicator_ = new TavoActivityIndicatorView;
    progressIndicator_->setFixedSize(22, 22);
    statusLabel_ = PageWidgets::label(QStringLiteral("Drop an audio file or choose one below"), 12.5, QFont::Normal,
                                      P::secondaryText(), TavoLabel::Mode::singleLine);
    statusLabel_->setObjectName(QStringLiteral("tavo.file-transcript.status"));
    chooseButton_ = new TavoActionButton(chooseTitle, TavoActionButton::Kind::primary);
    chooseButton_->setObjectName(QStringLiteral("tavo.file-transcript.choose"));
    chooseButton_->setMinimumHeight(36);
    status->addWidget(progressIndicator_);
    status->addWidget(statusLabel_, 1);
    status->addWidget(chooseButton_);
    stack->addLayout(status);

    // Said when the decoder skipped damaged parts: the text may miss words there.
    damageNote_ = PageWidgets::label(QString(), 12, QFont::Medium, P::khaki());
    damageNote_->setObjectName(QStringLiteral("tavo.file-transcript.damage-note"));
    damageNote_->hide();
    stack->addWidget(damageNote_);

    auto* output = new TavoCardView;
    output->setObjectName(QStringLiteral("tavo.file-transcript.output"));
    output->setUsesHardwareDepth(false);
    output->setMinimumHeight(280);
    auto* outputLayout = new QGridLayout(output);
    outputLayout->setContentsMargins(TavoMetrics::insideOutline);
    textView_ = PageWidgets::textView(TavoFont::system(14), 0.62, 12);
    textView_->setObjectName(QStringLiteral("tavo.file-transcript.text"));
    textView_->setAccessibleName(QStringLiteral("Local transcription text"));
    outputLayout->addWidget(textView_, 0, 0);
    outputEmptyState_ = new TavoEmptyStateView(
        QStringLiteral("waveform.badge.magnifyingglass"), QStringLiteral("Your transcript will appear here"),
        QStringLiteral("Drop a recording above or choose an audio file. Tavo processes it locally with the selected "
                       "model."));
    outputEmptyState_->setObjectName(QStringLiteral("tavo.file-transcript.empty"));
    // Shares the grid cell with the text view and, added after it, lies on top. Showing or hiding
    // it is therefore enough to switch between the hint and the text; the text view is never
    // hidden.
    outputLayout->addWidget(outputEmptyState_, 0, 0);
    stack->addWidget(output, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    // Wraps rather than cuts when the page is at its narrowest beside the export controls.
    auto* proof = PageWidgets::label(QStringLiteral("Local proof: no network used for transcription"), 12,
                                     QFont::Normal, P::secondaryText());
    proof->setMaximumLines(2);
    footer->addWidget(proof, 1);
    // The popup lists the formats in the order of allFormats, because exportText() uses the
    // selected index to look the format up in that same array.
    QStringList formats;
    for (FileTranscriptExportFormat format : FileTranscriptExport::allFormats)
        formats << FileTranscriptExport::title(format);
    exportFormatPopup_ = PageWidgets::popup(formats, QStringLiteral("Export format"));
    exportFormatPopup_->setObjectName(QStringLiteral("tavo.file-transcript.export-format"));
    copyButton_ = new TavoActionButton(QStringLiteral("Copy"), TavoActionButton::Kind::secondary);
    copyButton_->setObjectName(QStringLiteral("tavo.file-transcript.copy"));
    exportButton_ = new TavoActionButton(QStringLiteral("Export Transcript"), TavoActionButton::Kind::primary);
    exportButton_->setObjectName(QStringLiteral("tavo.file-transcript.export"));
    footer->addWidget(exportFormatPopup_);
    footer->addWidget(copyButton_);
    footer->addWidget(exportButton_);
    stack->addLayout(footer);

    connect(chooseButton_, &QAbstractButton::clicked, this, &FileTranscriptionWindowController::chooseFile);
    connect(copyButton_, &QAbstractButton::clicked, this, &FileTranscriptionWindowController::copyText);
    connect(exportButton_, &QAbstractButton::clicked, this, &FileTranscriptionWindowController::exportText);
    // There is no text yet, so there is nothing to copy or export.
    setOutputActions(false);
}

void FileTranscriptionWindowController::setOutputActions(bool enabled) {
    copyButton_->setEnabled(enabled);
    exportFormatPopup_->setEnabled(enabled);
    exportButton_->setEnabled(enabled);
}

// Fills the page without asking requestGate_ for an id, so no answer is expected afterwards and
// activeRequestID_ is not set.
void FileTranscriptionWindowController::showPreview(const QString& transcription, const QString& sourcePath) {
    sourcePath_ = sourcePath;
    textView_->setPlainText(transcription);
    statusLabel_->setText(QStringLiteral("Finished %1 • preview").arg(fileName(sourcePath)));
    dropView_->hide();
    chooseButton_->setTitle(anotherTitle);
    outputEmptyState_->hide();
    setOutputActions(true);
    // The page may be lent out at this point. It is taken back and put into the scroll area before
    // the window comes to the front, or the window would show without its content.
    content_.reclaim();
    if (windowScroll_->widget() != content_) windowScroll_->setWidget(content_);
    WindowPlacement::bringToFront(*window_);
}

void FileTranscriptionWindowController::startTranscription(const QString& path) {
    // Checked before the gate is asked: a request begun without a host to answer it would never
    // complete and would block the ones after it.
    if (!onTranscribe) {
        statusLabel_->setText(QStringLiteral("File transcription is unavailable."));
        return;
    }
    // The gate gives no id while another request is running or being cancelled. The refusal
    // changes only the status line; the request under way keeps its file, its id and its buttons.
    const std::optional<QUuid> id = requestGate_.begin();
    if (!id) {
        statusLabel_->setText(requestGate_.isCancelling()
                                  ? QStringLiteral("Wait for cancellation to finish before choosing another file.")
                                  : QStringLiteral("Finish the current transcription before choosing another file."));
        return;
    }
    // The page is switched to its busy state before the host is called. If the host answered from
    // inside onTranscribe, these lines would otherwise run after the answer and leave a finished
    // page looking busy.
    activeRequestID_ = id;
    statusLabel_->setText(QStringLiteral("Transcribing %1…").arg(fileName(path)));
    sourcePath_ = path;
    damageNote_->hide();
    dropView_->hide();
    dropView_->setInputEnabled(false);
    chooseButton_->setTitle(QStringLiteral("Cancel Transcription"));
    chooseButton_->setEnabled(true);
    progressIndicator_->startAnimating();
    setOutputActions(false);
    textView_->clear();
    outputEmptyState_->show();
    // The answer may arrive after the controller is gone, hence the guarded pointer. The id and
    // path are copied into the callback so that the answer is matched to its own request, not to
    // whatever the page holds by then.
    QPointer<FileTranscriptionWindowController> self(this);
    onTranscribe(path, [self, id = *id, path](Result result) {
        if (self) self->transcriptionAnswered(id, path, std::move(result));
    });
}

void FileTranscriptionWindowController::transcriptionProgressed(double share) {
    // Late progress is dropped: after the answer there is no active id, and during a cancellation
    // it would overwrite the "Cancelling" line.
    if (!activeRequestID_ || requestGate_.isCancelling() || !sourcePath_) return;
    // Out-of-range shares are clamped and the fraction is cut off, not rounded: 0.857 shows 85,
    // 1.3 shows 100, and 100 appears only once the share reaches 1.
    const int percent = static_cast<int>(std::clamp(share, 0.0, 1.0) * 100);
    statusLabel_->setText(QStringLiteral("Transcribing %1… %2%").arg(fileName(*sourcePath_)).arg(percent));
}

void FileTranscriptionWindowController::transcriptionAnswered(const QUuid& id, const QString& path, Result result) {
    // Completing the request also tells what its answer is worth. A stale answer must leave the
    // page untouched, so this comes before any change to the fields or widgets.
    const FileTranscriptionRequestGate::Completion outcome = requestGate_.complete(id);
    if (outcome == FileTranscriptionRequestGate::Completion::stale) return;
    activeRequestID_.reset();
    // The result is not looked at here, so even a transcript that was finished before the host
    // noticed the cancellation is thrown away. The page returns to its starting look with the drop
    // area visible.
    if (outcome == FileTranscriptionRequestGate::Completion::cancelled) {
        sourcePath_.reset();
        textView_->clear();
        outputEmptyState_->show();
        statusLabel_->setText(QStringLiteral("Transcription cancelled. Choose a file when you’re ready."));
        finishTranscriptionUI(true);
        return;
    }
    // The text view and the output buttons need no reset: startTranscription() cleared the one and
    // disabled the others. The drop area stays hidden, and the next file is chosen with the
    // button.
    if (const auto* error = std::get_if<TavoError>(&result)) {
        statusLabel_->setText(QStringLiteral("Could not transcribe: ") + error->message());
        outputEmptyState_->show();
        finishTranscriptionUI(false);
        return;
    }
    const Transcription& done = std::get<Transcription>(result);
    textView_->setPlainText(done.text);
    // An empty text is a valid result, not an error: the hint stays over the text view, the status
    // says that no speech was found, and the output buttons below stay disabled.
    outputEmptyState_->setVisible(done.text.isEmpty());
    statusLabel_->setText(
        done.text.isEmpty()
            ? QStringLiteral("No speech detected in %1").arg(fileName(path))
            : QStringLiteral("Finished %1 • %2").arg(fileName(path), modelName ? modelName() : QString()));
    // With no damaged frames the note needs no handling, because startTranscription() has already
    // hidden the one from the previous file.
    if (done.damagedFrames > 0) {
        damageNote_->setText(
            done.damagedFrames == 1
                ? QStringLiteral("1 damaged audio frame was skipped; the text may miss words there.")
                : QStringLiteral("%1 damaged audio frames were skipped; the text may miss words there.")
                      .arg(done.damagedFrames));
        damageNote_->show();
    }
    setOutputActions(!done.text.isEmpty());
    finishTranscriptionUI(false);
}

// Shared end of every answered request. Input is enabled even when the drop area stays hidden, so
// it is ready whenever it is shown again, and the button is enabled because a cancellation
// disabled it.
void FileTranscriptionWindowController::finishTranscriptionUI(bool showDropTarget) {
    progressIndicator_->stopAnimating();
    dropView_->setInputEnabled(true);
    dropView_->setVisible(showDropTarget);
    chooseButton_->setTitle(showDropTarget ? chooseTitle : anotherTitle);
    chooseButton_->setEnabled(true);
}

void FileTranscriptionWindowController::chooseFile() {
    // With a request active the button means cancel. The gate can turn the cancellation down, and
    // then nothing on the page changes.
    if (activeRequestID_) {
        if (!requestGate_.requestCancellation(*activeRequestID_)) return;
        // activeRequestID_ is kept, since the host's answer still has to arrive and clears it in
        // transcriptionAnswered(). The page is updated before onCancel runs, so that an answer
        // given from inside that call has the last word on the button and status.
        statusLabel_->setText(QStringLiteral("Cancelling local transcription…"));
        chooseButton_->setTitle(QStringLiteral("Cancelling…"));
        chooseButton_->setEnabled(false);
        if (onCancel) onCancel();
        return;
    }
    if (!dialogs.open) return;
    // The dialog belongs to the window the text view is in now, which is not window_ while the
    // page is embedded elsewhere.
    const std::optional<QString> path =
        dialogs.open(textView_->window(), QStringLiteral("Choose an audio file to transcribe locally with Tavo."),
                     {QStringLiteral("audio/*"), QStringLiteral("video/*")});
    if (path && !path->isEmpty()) startTranscription(*path);
}

void FileTranscriptionWindowController::copyText() {
    // Taken from the view, not from the stored result, so the user's edits are included.
    const QString text = textView_->toPlainText();
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text);
    statusLabel_->setText(QStringLiteral("Transcript copied."));
}

void FileTranscriptionWindowController::exportText() {
    // One export at a time: the one under way answers first.
    if (exporting_) return;
    // The text is fixed before the save dialog opens; edits made later are not part of this
    // export.
    const QString text = textView_->toPlainText();
    if (text.isEmpty()) return;
    const int index = exportFormatPopup_->currentIndex();
    // The popup reports -1 when nothing is selected. A format placed after index 3 in allFormats
    // is refused here until this limit is raised.
    if (index < 0 || index > 3) return;
    const FileTranscriptExportFormat format = FileTranscriptExport::allFormats[static_cast<std::size_t>(index)];
    if (!dialogs.save) return;
    const std::optional<QString> path =
        dialogs.save(textView_->window(), FileTranscriptExport::suggestedFileName(format, sourcePath_),
                     FileTranscriptExport::mimeType(format));
    if (!path || path->isEmpty()) return;
    // Set only once a path is chosen, so a dismissed dialog does not block the next export.
    // exportWritten() clears it.
    exporting_ = true;
    if (!exportWrites_) exportWrites_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.file-transcript-export"));
    // The job works on copies of the text, name and path, because widgets may be used only on the
    // main thread.
    exportWrites_->async([this, format, text, sourceName = FileTranscriptExport::baseName(sourcePath_), path = *path] {
        std::optional<QString> error;
        try {
            const QByteArray bytes = FileTranscriptDocument::data(format, text, sourceName);
            if (const std::optional<QString> failure = SaveFiles::writeWhole(path, bytes)) throw TavoError(*failure);
        } catch (const TavoError& failure) {
            error = failure.message();
        }
        // Success and failure both return to the main thread this way, where the status label and
        // exporting_ may be touched.
        postToMain(this, [this, path, error] { exportWritten(path, error); });
    });
}

void FileTranscriptionWindowController::exportWritten(const QString& path, const std::optional<QString>& error) {
    // Cleared for a failed export as well, so the user can try again.
    exporting_ = false;
    statusLabel_->setText(error ? QStringLiteral("Could not export: ") + *error
                                : QStringLiteral("Exported ") + fileName(path));
}

} // namespace tavo
