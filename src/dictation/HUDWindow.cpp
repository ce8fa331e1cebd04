/*
 * Paints the overlay's background in a frameless window that takes no input: a rounded card over a
 * blurred shadow, a plain disc, or nothing. The card's size, its visibility and the clipping flag
 * decide both the painting and the window's mask, and each setter ignores an unchanged value and
 * otherwise renews the mask, so the two stay in step. The shadow is costly to blur, so it is made
 * when first painted and kept until the size changes.
 */
#include "dictation/HUDWindow.h"

#include "ui/TavoPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include <vector>

namespace tavo {
namespace {

constexpr double cornerRadius = 9;
constexpr double shadowOpacity = 0.18;
constexpr int shadowRadius = 16;
constexpr int shadowDrop = 3; // the light comes from above

QPainterPath cardPath(const QRectF& card) {
    QPainterPath path;
    path.addRoundedRect(card, cornerRadius, cornerRadius);
    return path;
}

// Three box blurs of a third of the radius each come close to a Gaussian blur.
void boxBlurAlpha(QImage& image, int radius) {
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    auto blurLine = [&](auto get, auto set, int length) {
        // The line is copied first because set() overwrites pixels whose old values the sliding
        // sum still has to subtract: with radius 5, moving on from pixel 8 takes out pixel 3,
        // already written, and adds pixel 14.
        line.assign(length, 0);
        for (int i = 0; i < length; ++i)
            line[i] = get(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            set(i, sum / (2 * radius + 1));
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[out];
            if (in < length) sum += line[in];
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* row = image.scanLine(y);
            blurLine([&](int x) { return int(row[x]); }, [&](int x, int v) { row[x] = uchar(v); }, w);
        }
        for (int x = 0; x < w; ++x)
            blurLine([&](int y) { return int(image.scanLine(y)[x]); },
                     [&](int y, int v) { image.scanLine(y)[x] = uchar(v); }, h);
    }
}

} // namespace

HUDWindow::HUDWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tavo Live Transcription"));
    setAccessibleName(QStringLiteral("Tavo Live Transcription"));
    setObjectName(QStringLiteral("tavo.overlay"));
    // The size starts as Qt's invalid QSize, so this first call is not taken for an unchanged one;
    // it makes the window 260 by 88.
    setCardSize(QSize(220, 48));
}

void HUDWindow::setCardVisible(bool visible) {
    if (visible == cardVisible_) return;
    cardVisible_ = visible;
    updateClip();
    update();
}

void HUDWindow::setCardSize(QSize cardSize) {
    if (cardSize == cardSize_) return;
    cardSize_ = cardSize;
    // The cached shadow has the window's old size; an empty image makes shadow() draw it anew.
    shadow_ = {};
    setFixedSize(cardSize + QSize(2 * shadowMargin, 2 * shadowMargin));
    updateClip();
}

QRect HUDWindow::cardRect() const { return {QPoint(shadowMargin, shadowMargin), cardSize_}; }

void HUDWindow::setClipToCard(bool clip) {
    if (clip == clipToCard_) return;
    clipToCard_ = clip;
    updateClip();
}

void HUDWindow::updateClip() {
    if (!clipToCard_) {
        clearMask();
        return;
    }
    const QRect card = cardRect();
    if (cardVisible_) {
        setMask(QRegion(cardPath(card).toFillPolygon().toPolygon()));
        return;
    }
    // The halo's outer ring never reaches beyond 29 from its centre.
    const QPoint centre = card.center();
    setMask(QRegion(centre.x() - 30, centre.y() - 30, 61, 61, QRegion::Ellipse));
}

const QImage& HUDWindow::shadow() {
    if (!shadow_.isNull()) return shadow_;
    QImage alpha(size(), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The inner scope ends this painter before the blur writes to the same pixels.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(cardPath(QRectF(cardRect()).translated(0, shadowDrop)), QColor(0, 0, 0, 255));
    }
    // 16 / 3 gives radius 5, so three passes spread the edge by 15 pixels. With the drop of 3 the
    // shadow reaches 18 below the card, inside the margin of 20.
    boxBlurAlpha(alpha, shadowRadius / 3);
    shadow_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    shadow_.fill(Qt::transparent);
    QPainter painter(&shadow_);
    painter.setOpacity(shadowOpacity);
    painter.drawImage(0, 0, alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return shadow_;
}

void HUDWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!cardVisible_) {
        // Unblended, the clear background would show black: give the halo a disc of its own.
        if (clipToCard_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(TavoPalette::canvas());
            painter.drawEllipse(QRectF(cardRect()).center(), 30.0, 30.0);
        }
        return;
    }
    // A clipped window has no room outside the card, so the shadow would be cut away anyway.
    if (!clipToCard_) painter.drawImage(0, 0, shadow());
    const QRectF card(cardRect());
    painter.fillPath(cardPath(card), TavoPalette::withAlpha(TavoPalette::elevatedSurface(), 0.98));
    painter.setPen(QPen(TavoPalette::strongStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the one-pixel stroke fills whole pixels inside the card instead of
    // straddling its edge.
    painter.drawPath(cardPath(card.adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace tavo
