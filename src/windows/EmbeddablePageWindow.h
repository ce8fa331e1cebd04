#pragma once

#include "ui/OwnedPage.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace tavo {

// A page's own top-level window whose content can be lent to the workbench: while it is lent the
// window keeps an empty view of the same size, and the content comes back when the workbench
// gives it back or the window is shown. The page addresses its controls directly, never through
// the window, so it keeps working either way.
class EmbeddablePageWindow {
public:
    EmbeddablePageWindow(const QString& title, QSize contentSize);
    ~EmbeddablePageWindow();
    EmbeddablePageWindow(const EmbeddablePageWindow&) = delete;
    EmbeddablePageWindow& operator=(const EmbeddablePageWindow&) = delete;

    QWidget* window() const { return window_.get(); }
    // The page content, wherever it lives now.
    QWidget* content() const { return content_; }
    // Lends the content out of the window; the same view on every call.
    QWidget* takeContentView();
    bool isContentTaken() const { return content_.isLent(); }

    // Shows the window, with its content back in it, centred on its screen, in front and active.
    void showCentred();

private:
    void putContentHome();

    std::unique_ptr<QWidget> window_;
    QPointer<QWidget> placeholder_;
    // After the window, so the content goes first, wherever it is.
    OwnedPage content_;
};

} // namespace tavo
