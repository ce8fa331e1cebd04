#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace tavo {

// A page's own top-level window whose content can be lent to the workbench once: the content
// then lives in the workbench and the window keeps an empty view of the same size. The page
// addresses its controls directly, never through the window, so it keeps working either way.
class EmbeddablePageWindow {
public:
    EmbeddablePageWindow(const QString& title, QSize contentSize);
    ~EmbeddablePageWindow();
    EmbeddablePageWindow(const EmbeddablePageWindow&) = delete;
    EmbeddablePageWindow& operator=(const EmbeddablePageWindow&) = delete;

    QWidget* window() const { return window_.get(); }
    // The page content, wherever it lives now.
    QWidget* content() const { return content_; }
    // Takes the content out of the window the first time; the same view on later calls.
    QWidget* takeContentView();
    bool isContentTaken() const { return taken_; }

    // Shows the window centred on its screen, in front and active.
    void showCentred();

private:
    std::unique_ptr<QWidget> window_;
    QPointer<QWidget> content_;
    bool taken_ = false;
};

} // namespace tavo
