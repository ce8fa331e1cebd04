/*
 * Builds the interface and monospaced fonts and converts between design sizes and Qt point sizes.
 * Each family is looked up once, on first use, and kept for the rest of the run, so a font
 * installed later is not picked up. The lookups go through Qt's font database and therefore need
 * the application object to exist first.
 */
#include "ui/TavoFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace tavo::TavoFont {
namespace {

// Falls back to 96 when there is no screen or it reports no usable value, so designSize() and
// sized() never divide by zero.
qreal logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

bool hasStyles(const QString& family, std::initializer_list<const char*> styles) {
    if (!QFontDatabase::hasFamily(family)) return false;
    const QStringList present = QFontDatabase::styles(family);
    for (const char* style : styles) {
        bool found = false;
        // Compares only the start of a style name and ignores case, so "Semi" accepts both
        // "SemiBold" and "Semi Bold".
        for (const QString& candidate : present)
            found = found || candidate.startsWith(QLatin1String(style), Qt::CaseInsensitive);
        if (!found) return false;
    }
    return true;
}

const QString& interfaceFamily() {
    static const QString family = hasStyles(QStringLiteral("Inter"), {"Medium", "Semi"})
                                      ? QStringLiteral("Inter")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

const QString& monospacedFamily() {
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("JetBrains Mono"))
                                      ? QStringLiteral("JetBrains Mono")
                                      : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

} // namespace

QFont sized(QFont font, qreal size) {
    // At 96 dpi a size of 13 becomes 13 * 72 / 96 = 9.75 points, which Qt draws 13 pixels tall.
    font.setPointSizeF(size * 72.0 / logicalDpi());
    return font;
}

qreal designSize(const QFont& font) {
    // Qt reports -1 here for a font sized in points, which then takes the conversion below.
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

QFont system(qreal size, QFont::Weight weight) {
    QFont font(interfaceFamily());
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return sized(font, size);
}

QFont monospaced(qreal size, QFont::Weight weight) {
    QFont font(monospacedFamily());
    font.setStyleHint(QFont::Monospace);
    font.setWeight(weight);
    return sized(font, size);
}

bool hasInterface() { return interfaceFamily() == QLatin1String("Inter"); }
bool hasMonospaced() { return monospacedFamily() == QLatin1String("JetBrains Mono"); }

} // namespace tavo::TavoFont
