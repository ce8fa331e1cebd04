/*
 * Draws the dashed drop area and decides whether a drag carries one usable recording. The enter
 * event examines the file and keeps the verdict in active_, which the move events and the painting
 * read, so hovering does not inspect the file again. The drop examines it afresh, because the
 * enter check keeps only its verdict, and passes the path to onFile. While input is disabled,
 * drags and drops are refused whatever they carry.
 */
#include "meetings/pages/FileDropView.h"

#include "meetings/pages/PageWidgets.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoPalette.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavo {

namespace P = TavoPalette;

FileDropView::FileDropView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tavo.file-transcript.drop-target"));
    setAccessibleName(QStringLiteral("Drop an audio file here"));
    setAcceptDrops(true);
    label_ = PageWidgets::label(QStringLiteral("Drop an audio file here"), 14.5, QFont::DemiBold, P::primaryText(),
                                TavoLabel::Mode::singleLine);
    detailLabel_ = PageWidgets::label(QStringLiteral("WAV · MP3 · M4A · AIFF"), 10.5, QFont::Medium, P::tertiaryText(),
                                      TavoLabel::Mode::singleLine);
    label_->setAlignment(Qt::AlignHCenter);
    detailLabel_->setAlignment(Qt::AlignHCenter);
    fileStack_ = new TavoAudioFileStackVisual;
    fileStack_->setObjectName(QStringLiteral("tavo.file-transcript.file-stack"));
    fileStack_->setFixedSize(88, 50);

    // The labels and the stack were made without a parent; adding them to this layout makes them
    // children of the view, which then deletes them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(5);
    outer->addStretch(1);
    outer->addWidget(fileStack_, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label_, 0, Qt::AlignHCenter);
    texts->addWidget(detailLabel_, 0, Qt::AlignHCenter);
    outer->addLayout(texts);
    outer->addStretch(1);
}

void FileDropView::setInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    label_->setText(enabled ? QStringLiteral("Drop an audio file here") : QStringLiteral("Transcription in progress"));
    update();
}

bool FileDropView::isAudioOrVideo(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    // By content first (a recording renamed .txt is still audio), the name only as a tie-breaker.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchDefault);
    // The type's own name is checked along with the types it inherits from, so a format registered
    // under another prefix still counts when an ancestor is audio/ or video/.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/"))) return true;
    }
    return false;
}

std::optional<NativePath> FileDropView::acceptedFile(const QMimeData* data) {
    // A drag of two files is refused as a whole; the first one is not picked out.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) return std::nullopt;
    // The URL keeps the name's bytes ("%FF"); toLocalFile() would decode them into another name.
    NativePath path(NativePath::bytesOf(url));
    if (!isAudioOrVideo(path.path())) return std::nullopt;
    return path;
}

void FileDropView::setActive(bool active) {
    active_ = active;
    update();
}

void FileDropView::dragEnterEvent(QDragEnterEvent* event) {
    if (!inputEnabled_) {
        event->ignore();
        return;
    }
    const bool hasFile = acceptedFile(event->mimeData()).has_value();
    setActive(hasFile);
    if (hasFile) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FileDropView::dragMoveEvent(QDragMoveEvent* event) {
    // active_ alone is not enough: setInputEnabled() can switch input off in the middle of a drag
    // and leaves active_ as it was.
    if (active_ && inputEnabled_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FileDropView::dragLeaveEvent(QDragLeaveEvent* event) {
    setActive(false);
    event->accept();
}

void FileDropView::dropEvent(QDropEvent* event) {
    std::optional<NativePath> file = inputEnabled_ ? acceptedFile(event->mimeData()) : std::nullopt;
    if (!file) {
        event->ignore();
        return;
    }
    setActive(false);
    // Reported as a copy, so that the drag's source does not take it for a move and remove the
    // original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The path is read before the move below empties `file`. The link is stored before onFile
    // runs, because the path leads through it and must still work after this method returns.
    const QString path = file->path();
    if (file->linked()) links_.push_back(std::move(*file));
    if (onFile) onFile(path);
}

void FileDropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!inputEnabled_) painter.setOpacity(0.55);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
    painter.fillPath(outline, P::withAlpha(P::accent(), active_ ? 0.18 : 0.07));
    QPen pen(P::withAlpha(P::accentText(), active_ ? 0.88 : 0.48), active_ ? 1.7 : 1.2);
    // Qt measures dashes in pen widths, so dividing keeps them 6 long and 5 apart at both widths:
    // at 1.2 the pattern is 5 and about 4.17, at 1.7 about 3.53 and 2.94.
    pen.setDashPattern({6 / pen.widthF(), 5 / pen.widthF()});
    painter.setPen(pen);
    painter.drawPath(outline);
}

} // namespace tavo
