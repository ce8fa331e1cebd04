#pragma once

#include <QFont>

// Text sizes are given in points of the design, where 1 pt is one logical pixel: a 13 pt label
// is 13 px tall at any DPI, and half points (12.5, 9.5) are kept.
namespace tavo::TavoFont {

// The interface face (Inter when its Medium and SemiBold faces are installed, else the
// desktop's font) at `size` design points.
QFont system(qreal size, QFont::Weight weight = QFont::Normal);
// The monospaced face (JetBrains Mono, else the desktop's fixed font), for digits that must not jump.
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
// `font` resized to `size` design points.
QFont sized(QFont font, qreal size);
// The design size of `font` (the inverse of sized()).
qreal designSize(const QFont& font);

// Whether the preferred faces were found (the start-up check).
bool hasInterface();
bool hasMonospaced();

} // namespace tavo::TavoFont
