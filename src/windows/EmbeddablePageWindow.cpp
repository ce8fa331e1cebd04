#include "windows/EmbeddablePageWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tavo {

EmbeddablePageWindow::EmbeddablePageWindow(const QString& title, QSize contentSize)
    : window_(std::make_unique<QWidget>()), content_(new QWidget) {
    window_->setWindowTitle(title);
    // Closing hides the window; the page stays alive for the next showing.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(contentSize);
    // The page is laid out for this size; a smaller window would squeeze its views over one another.
    window_->setMinimumSize(contentSize);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content_->resize(contentSize);
    layout->addWidget(content_);
}

EmbeddablePageWindow::~EmbeddablePageWindow() {
    // A lent content view that no host has adopted is still ours to free.
    if (taken_ && content_ && !content_->parent()) delete content_.data();
}

QWidget* EmbeddablePageWindow::takeContentView() {
    if (taken_) return content_;
    taken_ = true;
    auto* placeholder = new QWidget;
    placeholder->resize(content_->size());
    window_->layout()->replaceWidget(content_, placeholder);
    content_->setParent(nullptr);
    return content_;
}

void EmbeddablePageWindow::showCentred() {
    if (const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tavo
