#pragma once

#include "core/TavoError.h"
#include "meetings/FileTranscriptionRequestGate.h"
#include "meetings/pages/PageDialogs.h"
#include "ui/OwnedPage.h"

#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QComboBox;
class QPlainTextEdit;
class QWidget;

namespace tavo {

class FileDropView;
class SerialQueue;
class TavoActionButton;
class TavoActivityIndicatorView;
class TavoCardView;
class TavoEmptyStateView;
class TavoLabel;

// The file transcription page: one dropped or chosen audio or video file at a time becomes
// editable text, which can be copied or exported as text, Markdown, RTF or PDF. The same button
// that chooses a file cancels the running transcription. The page never calls the engine: its
// host sets onTranscribe. Main thread.
class FileTranscriptionWindowController : public QObject {
    Q_OBJECT
public:
    // A finished transcription: the text (possibly empty) and how many damaged stretches of
    // the file the decoder had to skip.
    struct Transcription {
        QString text;
        int damagedFrames = 0;
    };
    using Result = std::variant<Transcription, TavoError>;

    explicit FileTranscriptionWindowController(QObject* parent = nullptr);
    ~FileTranscriptionWindowController() override;

    // Transcribes the file; answers once, on the main thread.
    std::function<void(const QString& path, std::function<void(Result)>)> onTranscribe;
    // Asks the transcription under way to stop early; it still answers (its answer is then
    // dropped). Without it the page only waits for the answer.
    std::function<void()> onCancel;
    // The display name of the selected model, for the finished status line.
    std::function<QString()> modelName;
    PageDialogs dialogs = PageDialogs::desktop();

    QWidget* window() const { return window_.get(); }
    QWidget* contentView() const { return content_; }
    // Takes the page out of its window's scroll area for hosting elsewhere: left inside, the
    // scroll area would go on sizing the page to its own viewport. The page comes back when
    // the window is shown or the workbench gives it back.
    QWidget* takeContentForEmbedding();

    // Shows a finished transcript without transcribing (the preview).
    void showPreview(const QString& transcription, const QString& sourcePath);
    // Starts a transcription of `path` as a drop or the open dialog would.
    void startTranscription(const QString& path);
    // The share of the file (0 to 1) the running transcription has done, shown in its status
    // line; nothing once it is cancelled or answered.
    void transcriptionProgressed(double share);

    void chooseFile();
    void copyText();
    void exportText();

    FileDropView* dropView() const { return dropView_; }
    TavoLabel* statusLabel() const { return statusLabel_; }
    TavoLabel* damageNote() const { return damageNote_; }
    TavoActivityIndicatorView* progressIndicator() const { return progressIndicator_; }
    QPlainTextEdit* textView() const { return textView_; }
    TavoActionButton* chooseButton() const { return chooseButton_; }
    TavoActionButton* copyButton() const { return copyButton_; }
    QComboBox* exportFormatPopup() const { return exportFormatPopup_; }
    TavoActionButton* exportButton() const { return exportButton_; }
    TavoEmptyStateView* outputEmptyState() const { return outputEmptyState_; }
    const std::optional<QString>& sourcePath() const { return sourcePath_; }

private:
    void buildContent();
    void transcriptionAnswered(const QUuid& id, const QString& path, Result result);
    void finishTranscriptionUI(bool showDropTarget);
    void setOutputActions(bool enabled);
    void exportWritten(const QString& path, const std::optional<QString>& error);

    std::unique_ptr<QWidget> window_;
    // The page, ours for the window's whole life; the workbench only borrows it.
    OwnedPage content_;
    QPointer<QScrollArea> windowScroll_;
    FileDropView* dropView_ = nullptr;
    TavoLabel* statusLabel_ = nullptr;
    TavoLabel* damageNote_ = nullptr;
    TavoActivityIndicatorView* progressIndicator_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    TavoActionButton* chooseButton_ = nullptr;
    TavoActionButton* copyButton_ = nullptr;
    QComboBox* exportFormatPopup_ = nullptr;
    TavoActionButton* exportButton_ = nullptr;
    TavoEmptyStateView* outputEmptyState_ = nullptr;
    std::optional<QString> sourcePath_;
    std::optional<QUuid> activeRequestID_;
    FileTranscriptionRequestGate requestGate_;
    bool exporting_ = false;
    // Lays out and writes the exports (a PDF of an hour's transcript takes a while); made on
    // first use. Going, it finishes the file being written.
    std::unique_ptr<SerialQueue> exportWrites_;
};

} // namespace tavo
