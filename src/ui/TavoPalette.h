#pragma once

#include <QColor>
#include <QPalette>

namespace tavo {

// The one colour vocabulary of the interface (dark only). Each colour is built once and the
// same object is returned on every read; derive variants with withAlpha().
namespace TavoPalette {
const QColor& canvas();
const QColor& sidebar();
const QColor& surface();
const QColor& elevatedSurface();
const QColor& selectionSurface();
const QColor& cardTopTint();
const QColor& cardBottomShade();
const QColor& cardInnerStroke();
const QColor& stroke();
const QColor& strongStroke();
const QColor& primaryText();
const QColor& secondaryText();
const QColor& tertiaryText();
const QColor& accent();
const QColor& accentText();
const QColor& onAccentText();
const QColor& selectionTint();
const QColor& hardwareControl();
const QColor& hardwareControlText();
const QColor& hardwareButtonSurface();
const QColor& hardwareButtonBorder();
const QColor& meterTrack();
const QColor& meterAccent();
const QColor& khaki();
const QColor& violet();
const QColor& magenta();
const QColor& success();

QColor withAlpha(const QColor& color, double alpha);
// The palette the standard Qt controls take on the dark look (set on the application).
QPalette applicationPalette();
} // namespace TavoPalette

} // namespace tavo
