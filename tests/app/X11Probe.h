#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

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
