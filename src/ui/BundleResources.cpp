/*
 * Finds images among the resources compiled into the program. image() asks an installed lookup if
 * there is one and otherwise builtIn(), which registers the resources, then tries the exact
 * picture and, for a png, a drawing of the same name.
 */
#include "ui/BundleResources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>
#include <utility>

// The resources live in a static library; nothing else references them, so they are registered
// by hand before the first lookup.
static void registerBundleResources() { Q_INIT_RESOURCE(tavo); }

namespace tavo::BundleResources {
namespace {

Lookup& installedLookup() {
    static Lookup lookup;
    return lookup;
}

QImage renderDrawing(const QString& path) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) return {};
    // A new QImage has undefined pixels, so it is cleared before the drawing is painted over it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

} // namespace

void registerResources() {
    static std::once_flag registered;
    std::call_once(registered, registerBundleResources);
}

QImage builtIn(const QString& name, const QString& type) {
    registerResources();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/'))) return {};
    // Both places are filled in one call, so a "%2" inside the name is not replaced by the type.
    const QString picture = QStringLiteral(":/tavo/%1.%2").arg(name, type);
    if (QFile::exists(picture)) return QImage(picture);
    const QString drawing = QStringLiteral(":/tavo/%1.svg").arg(name);
    if (type == QLatin1String("png") && QFile::exists(drawing)) return renderDrawing(drawing);
    return {};
}

QImage image(const QString& name, const QString& type) {
    // The installed lookup's answer is final: a null image from it does not fall back to
    // builtIn(), which lets a caller simulate a missing picture.
    if (installedLookup()) return installedLookup()(name, type);
    return builtIn(name, type);
}

void setLookup(Lookup lookup) { installedLookup() = std::move(lookup); }

} // namespace tavo::BundleResources
