#include "ui/TavoSymbol.h"

#include "ui/BundleResources.h"
#include "ui/TavoPalette.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace tavo::TavoSymbol {
namespace {

QString pathOf(const QString& name) { return QStringLiteral(":/tavo/symbols/%1.svg").arg(name); }

void ensureResources() { (void)BundleResources::builtIn(QStringLiteral("MenuBarIcon")); }

bool isPlainName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.'))) return false;
    return true;
}

} // namespace

bool exists(const QString& name) {
    ensureResources();
    return isPlainName(name) && QFile::exists(pathOf(name));
}

QStringList names() {
    ensureResources();
    QStringList list;
    for (const QString& file : QDir(QStringLiteral(":/tavo/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        list << file.chopped(4);
    list.sort();
    return list;
}

QImage image(const QString& name, QSizeF size, const QColor& color, qreal devicePixelRatio) {
    if (!exists(name) || size.isEmpty()) return {};
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid()) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing keeps its square grid, centred in the requested size.
        const qreal side = std::min(pixels.width(), pixels.height());
        renderer.render(&painter, QRectF((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side));
        // Tint: keep the drawing's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QIcon icon(const QString& name, QSizeF size) {
    if (!exists(name)) return {};
    namespace P = TavoPalette;
    QIcon result;
    const std::pair<QIcon::Mode, QColor> tints[] = {{QIcon::Normal, P::primaryText()},
                                                    {QIcon::Disabled, P::tertiaryText()},
                                                    {QIcon::Active, P::onAccentText()},
                                                    {QIcon::Selected, P::onAccentText()}};
    for (const auto& [mode, color] : tints)
        for (const qreal ratio : {1.0, 2.0})
            result.addPixmap(QPixmap::fromImage(image(name, size, color, ratio)), mode);
    return result;
}

} // namespace tavo::TavoSymbol
