#pragma once

#include "core/NativePath.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace tavo {

class TavoAudioFileStackVisual;
class TavoLabel;

// The dashed drop area of the file page: it accepts one dragged audio or video file and hands
// it over; anything else is refused and never highlighted.
class FileDropView : public QWidget {
    Q_OBJECT
public:
    explicit FileDropView(QWidget* parent = nullptr);

    // Called with the path of an accepted dropped file.
    std::function<void(const QString&)> onFile;

    bool isInputEnabled() const { return inputEnabled_; }
    // "Drop an audio file here" and full opacity, or "Transcription in progress" and dimmed.
    void setInputEnabled(bool enabled);
    bool isDropTargetActive() const { return active_; }

    TavoLabel* label() const { return label_; }
    TavoLabel* detailLabel() const { return detailLabel_; }
    TavoAudioFileStackVisual* fileStack() const { return fileStack_; }

    // The local file a drag carries when it is audio or video by its content; nothing otherwise.
    // A name that a QString cannot hold is reached through a link while the result lives.
    static std::optional<NativePath> acceptedFile(const QMimeData* data);
    static bool isAudioOrVideo(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setActive(bool active);

    TavoLabel* label_;
    TavoLabel* detailLabel_;
    TavoAudioFileStackVisual* fileStack_;
    bool active_ = false;
    bool inputEnabled_ = true;
    // The links to the dropped files whose names a QString cannot hold, kept while the page is.
    std::vector<NativePath> links_;
};

} // namespace tavo
