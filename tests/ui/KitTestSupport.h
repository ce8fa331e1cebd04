#pragma once

#include "ui/TavoApplication.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <optional>

namespace tavo::test {

// Sets an environment variable for the life of the object and restores the old value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// The widget as it paints itself (shown off screen first when it never was), one image pixel
// per logical pixel.
inline QImage render(QWidget& widget) {
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether two colours differ by at most `tolerance` (0-255) in every channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Gives `widget` the focus as a Tab press would, for a check or a screenshot that cannot press
// the key where the focus is.
inline void focusByTab(QWidget* widget) {
    const QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    const CurrentEvent::Scope byKeyboard(&tab);
    widget->setFocus(Qt::TabFocusReason);
}

} // namespace tavo::test
