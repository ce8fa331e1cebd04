#pragma once

#include "XClientThread.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

struct _XDisplay;

// Looks at the X server the way a user's eyes and mouse would: finds a popped-up menu, clicks,
// and takes a picture of the screen. A connection of the test's own.
class X11Probe {
public:
    X11Probe();
    ~X11Probe();

    bool isAvailable() const { return display_ != nullptr; }
    // The screen rectangle of a popped-up menu, if one is shown.
    std::optional<QRect> popupMenu();
    // The screen rectangle of a shown top-level window with the title `title`, if there is one.
    std::optional<QRect> windowTitled(const QString& title);
    void click(QPoint at, int button = 1);
    QImage screenshot();
    // Saves the screen as <folder>/<name>.png (the folder is TAVO_ARTIFACTS_DIR, or the
    // scratch folder); returns the path.
    QString saveScreenshot(const QString& name);

private:
    _XDisplay* display_ = nullptr;
};

// Every window the X server maps from its making on, by title: also one shown for a moment and
// hidden again before any look at the screen could see it. A client of the test's own.
class MappedWindows {
public:
    MappedWindows();

    struct Mapped {
        QString title;
        QRect geometry; // as mapped, in its parent
    };

    bool isWatching() const { return client_.display() != nullptr; }
    // The windows mapped so far, in order; a window mapped twice is there twice.
    std::vector<Mapped> windows() const;
    QStringList titles() const;

private:
    void handle(_XDisplay* display, const _XEvent& event);

    mutable std::mutex mutex_;
    std::vector<Mapped> windows_;
    XClientThread client_;
};
