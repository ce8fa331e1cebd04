/*
 * Defines the interface's colours as fractions of full intensity and maps them onto the roles of a
 * Qt palette. Each table row expands to one accessor that owns its colour, and callers share that
 * object by const reference. applicationPalette() reads the accessors and builds a new palette on
 * each call, so a changed row reaches both custom painting and standard controls.
 */
#include "ui/TavoPalette.h"

namespace tavo::TavoPalette {
namespace {

// Components run from 0 to 1, so 0.4 is 102 of 255. Leaving out the fourth value gives an opaque
// colour.
QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

// Function-local statics give a thread-safe one-time initialisation.
#define TAVO_COLOR(name, ...)                                                                                          \
    const QColor& name() {                                                                                             \
        static const QColor color = rgb(__VA_ARGS__);                                                                  \
        return color;                                                                                                  \
    }

// A row of three numbers is opaque; a fourth is the alpha, so cardTopTint is white at 2.5 %. Some
// names hold equal values, such as elevatedSurface and selectionSurface, but each has its own
// object and can change alone. A new row also needs its declaration in the header.
TAVO_COLOR(canvas, 0.1, 0.104, 0.116)
TAVO_COLOR(sidebar, 0.082, 0.086, 0.096)
TAVO_COLOR(surface, 0.122, 0.127, 0.141)
TAVO_COLOR(elevatedSurface, 0.157, 0.163, 0.18)
TAVO_COLOR(selectionSurface, 0.157, 0.163, 0.18)
TAVO_COLOR(cardTopTint, 1, 1, 1, 0.025)
TAVO_COLOR(cardBottomShade, 0, 0, 0, 0.1)
TAVO_COLOR(cardInnerStroke, 1, 1, 1, 0.035)
TAVO_COLOR(stroke, 0.19, 0.198, 0.218)
TAVO_COLOR(strongStroke, 0.239, 0.249, 0.274)
TAVO_COLOR(primaryText, 0.949, 0.953, 0.961)
TAVO_COLOR(secondaryText, 0.694, 0.71, 0.741)
TAVO_COLOR(tertiaryText, 0.506, 0.525, 0.561)
TAVO_COLOR(accent, 0.322, 0.4, 0.239)
TAVO_COLOR(accentText, 0.655, 0.753, 0.502)
TAVO_COLOR(onAccentText, 0.906, 0.871, 0.784)
TAVO_COLOR(selectionTint, 0.655, 0.753, 0.502, 0.1)
TAVO_COLOR(hardwareControl, 0.114, 0.118, 0.129)
TAVO_COLOR(hardwareControlText, 0.949, 0.953, 0.961)
TAVO_COLOR(hardwareButtonSurface, 0.157, 0.163, 0.18)
TAVO_COLOR(hardwareButtonBorder, 0.239, 0.249, 0.274)
TAVO_COLOR(meterTrack, 0.114, 0.118, 0.129)
TAVO_COLOR(meterAccent, 0.655, 0.753, 0.502)
TAVO_COLOR(khaki, 0.671, 0.648, 0.502)
TAVO_COLOR(violet, 0.671, 0.648, 0.502)
TAVO_COLOR(magenta, 0.565, 0.606, 0.52)
TAVO_COLOR(success, 0.295, 0.76, 0.565)

#undef TAVO_COLOR

// The palette of the standard Qt controls (line edits, menus, headers) on the dark look.
QPalette applicationPalette() {
    QPalette palette;
    // Writes the colour to the active, inactive and disabled groups at once.
    const auto set = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, canvas());
    set(QPalette::WindowText, primaryText());
    set(QPalette::Base, hardwareControl());
    set(QPalette::AlternateBase, surface());
    set(QPalette::ToolTipBase, elevatedSurface());
    set(QPalette::ToolTipText, primaryText());
    set(QPalette::PlaceholderText, tertiaryText());
    set(QPalette::Text, primaryText());
    set(QPalette::Button, elevatedSurface());
    set(QPalette::ButtonText, primaryText());
    set(QPalette::BrightText, onAccentText());
    set(QPalette::Light, strongStroke());
    set(QPalette::Midlight, stroke());
    set(QPalette::Mid, surface());
    set(QPalette::Dark, sidebar());
    set(QPalette::Shadow, QColor(0, 0, 0));
    set(QPalette::Highlight, accent());
    set(QPalette::HighlightedText, onAccentText());
    set(QPalette::Link, accentText());
    set(QPalette::LinkVisited, khaki());

    // The disabled overrides must come after the calls above, since setting a role for all groups
    // would overwrite them. Roles not named here look the same disabled as enabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(QPalette::Disabled, role, tertiaryText());
    palette.setColor(QPalette::Disabled, QPalette::Button, surface());
    // A selection in a disabled control turns from the green accent to a neutral grey.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, strongStroke());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, secondaryText());
    return palette;
}

// Works on a copy, so the shared palette colour stays as it is. The alpha is replaced, not
// multiplied: selectionTint (0.1) with 0.5 gives 0.5.
QColor withAlpha(const QColor& color, double alpha) {
    QColor result = color;
    result.setAlphaF(float(alpha));
    return result;
}

} // namespace tavo::TavoPalette
