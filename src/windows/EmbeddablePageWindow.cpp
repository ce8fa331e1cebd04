#include "windows/EmbeddablePageWindow.h"

#include "ui/WindowPlacement.h"

#include <QVBoxLayout>

namespace tavo {

EmbeddablePageWindow::EmbeddablePageWindow(const QString& title, QSize contentSize)
    : window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(title);
    // Closing hides the window; the page stays alive for the next showing.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(contentSize);
    // The page is laid out for this size; a smaller window would squeeze its views over one another.
    window_->setMinimumSize(contentSize);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* content = new QWidget;
    content->resize(contentSize);
    layout->addWidget(content);
    content_.adopt(content, [this](QWidget*) { putContentHome(); });
}

EmbeddablePageWindow::~EmbeddablePageWindow() = default;

QWidget* EmbeddablePageWindow::takeContentView() {
    if (content_->parentWidget() == window_.get()) {
        auto* placeholder = new QWidget;
        placeholder->resize(content_->size());
        delete window_->layout()->replaceWidget(content_, placeholder);
        placeholder_ = placeholder;
    }
    return content_.lend();
}

void EmbeddablePageWindow::putContentHome() {
    if (!content_ || content_->parentWidget() == window_.get()) return;
    if (placeholder_) {
        delete window_->layout()->replaceWidget(placeholder_, content_);
        delete placeholder_.data();
    } else {
        window_->layout()->addWidget(content_);
    }
    content_->show();
}

void EmbeddablePageWindow::showCentred() {
    content_.reclaim();
    putContentHome();
    WindowPlacement::showCentred(*window_);
}

} // namespace tavo
