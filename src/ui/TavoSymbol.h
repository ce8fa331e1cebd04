#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Tavo's own monoline symbols ("info.circle", "waveform", "house" ...), drawn on an 18 × 18
// grid and tinted when drawn.
namespace tavo::TavoSymbol {

// The symbol `name` at `size` logical pixels in `color`, for a screen of `devicePixelRatio`.
// An unknown name gives a null image.
QImage image(const QString& name, QSizeF size, const QColor& color, qreal devicePixelRatio = 1.0);
bool exists(const QString& name);
// The symbol as an icon that follows the text it stands beside, like a template image: the
// primary text colour, dimmed when disabled and the on-accent colour on a highlighted item. A
// null icon for an unknown name.
QIcon icon(const QString& name, QSizeF size);
QStringList names();

} // namespace tavo::TavoSymbol
