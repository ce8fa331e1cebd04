#include "ui/TavoSymbol.h"

#include "ui/BundleResources.h"
#include "ui/TavoPalette.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <utility>
#include <vector>

namespace tavo::TavoSymbol {
namespace {

QString pathOf(const QString& name) { return QStringLiteral(":/tavo/symbols/%1.svg").arg(name); }

void ensureResources() { BundleResources::registerResources(); }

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

namespace {

QColor tintOf(QIcon::Mode mode) {
    namespace P = TavoPalette;
    switch (mode) {
    case QIcon::Disabled: return P::tertiaryText();
    case QIcon::Active:
    case QIcon::Selected: return P::onAccentText();
    case QIcon::Normal: break;
    }
    return P::primaryText();
}

// Renders a symbol in the tint of each mode only when that mode is first drawn at a size: a
// menu builds dozens of icons and shows most of them in one mode, at one scale, or never. It
// answers as an icon holding the drawing at 1× and 2× would: the largest that fits the request,
// else the drawing shrunk to fit.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QSizeF size) : name_(std::move(name)), size_(size) {}

    QIconEngine* clone() const override { return new SymbolIconEngine(name_, size_); }
    QString key() const override { return QStringLiteral("tavo.symbol"); }
    QString iconName() override { return name_; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {pixels(1), pixels(2)}; }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitting(size).first; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const auto [pixelSize, ratio] = fitting(size);
        for (const auto& [known, pixmap] : rendered_)
            if (known.mode == mode && known.size == pixelSize) return pixmap;
        QPixmap pixmap = QPixmap::fromImage(image(name_, QSizeF(pixelSize) / ratio, tintOf(mode), ratio));
        rendered_.push_back({{mode, pixelSize}, pixmap});
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QSizeF logical = drawn.deviceIndependentSize();
        painter->drawPixmap(
            QPointF(rect.x() + (rect.width() - logical.width()) / 2, rect.y() + (rect.height() - logical.height()) / 2),
            drawn);
    }

private:
    struct Rendered {
        QIcon::Mode mode;
        QSize size;
    };
    QSize pixels(qreal ratio) const { return (size_ * ratio).toSize(); }
    // The pixel size given for a request of `size` pixels, and the scale it is drawn at.
    std::pair<QSize, qreal> fitting(const QSize& size) const {
        for (const qreal ratio : {2.0, 1.0}) {
            const QSize candidate = pixels(ratio);
            if (candidate.width() <= size.width() && candidate.height() <= size.height()) return {candidate, ratio};
        }
        return {pixels(1).scaled(size, Qt::KeepAspectRatio), 1.0};
    }

    QString name_;
    QSizeF size_;
    std::vector<std::pair<Rendered, QPixmap>> rendered_;
};

} // namespace

QIcon icon(const QString& name, QSizeF size) {
    if (!exists(name) || size.isEmpty()) return {};
    return QIcon(new SymbolIconEngine(name, size));
}

} // namespace tavo::TavoSymbol
