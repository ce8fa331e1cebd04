/*
 * Places a line of text above a clickable logo by hand, without a layout object. Height follows
 * from width: logoRect() and heightForWidth() add up the same margins, label height and logo
 * height, so a change to one sum belongs in the other too. The constructor and each resize run
 * layoutParts(), and a click on the logo ends in openMaker().
 */
#include "ui/CorvantleTechnologiesProductFooterView.h"

#include "ui/BundleResources.h"
#include "ui/ButtonKeys.h"
#include "ui/TavoFont.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavo {
namespace {

namespace P = TavoPalette;

// The logo as a button: the picture scaled into its rectangle, no frame, no focus ring of
// the platform.
class LogoButton : public QAbstractButton {
public:
    explicit LogoButton(QWidget* parent) : QAbstractButton(parent) {
        // Fetched once, so a lookup installed later does not change a footer that already exists.
        image_ = BundleResources::image(QStringLiteral("CorvantleTechnologies"));
        setCursor(Qt::PointingHandCursor);
        // The Tab key can reach the logo, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }
    const QImage& image() const { return image_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Keys not taken here go on to the base class, which handles Space.
        if (!ButtonKeys::pressOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = image_.size();
        // Rounding the button to whole pixels can change its proportions slightly. A 300 by 64
        // picture in a 138 by 29 button is drawn about 135.9 by 29 and centred, not stretched.
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        painter.drawImage(
            QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()), image_);
    }

private:
    QImage image_;
};

struct Metrics {
    qreal top = 8;
    qreal side;
    qreal gap = 14;
    qreal bottom;
};

Metrics metricsFor(CorvantleTechnologiesProductFooterView::Placement placement) {
    using Placement = CorvantleTechnologiesProductFooterView::Placement;
    // Filled by position: top, side, gap, bottom. Only the side and bottom margins differ between
    // the placements.
    return placement == Placement::about ? Metrics{8, 24, 14, 24} : Metrics{8, 8, 14, 10};
}

} // namespace

CorvantleTechnologiesProductFooterView::CorvantleTechnologiesProductFooterView(Placement placement,
                                                                               const QUrl& makerUrl, QWidget* parent)
    : QWidget(parent), placement_(placement), makerUrl_(makerUrl),
      label_(new TavoLabel({}, TavoLabel::Mode::singleLine, this)), logo_(new LogoButton(this)) {
    const bool about = placement == Placement::about;
    const QString base =
        about ? QStringLiteral("tavo.workbench.about.corvantle") : QStringLiteral("tavo.workbench.sidebar.corvantle");
    setObjectName(base + QStringLiteral("-footer"));
    setAttribute(Qt::WA_TranslucentBackground);
    label_->setObjectName(base + QStringLiteral("-product-label"));
    label_->setText(about ? QStringLiteral("A Corvantle Technologies Product")
                          : QStringLiteral("Tavo is a Corvantle Technologies product."));
    label_->setFont(TavoFont::system(about ? 12 : 9.5));
    label_->setTextColor(P::secondaryText());
    label_->setAlignment(Qt::AlignCenter);
    logo_->setObjectName(base + QStringLiteral("-logo"));
    logo_->setAccessibleName(QStringLiteral("Open the Corvantle Technologies website"));
    // An address without a host, such as an empty one, gets a tooltip with the maker's name alone.
    const QString host = makerUrl_.host();
    logo_->setToolTip(host.isEmpty() ? QStringLiteral("Corvantle Technologies") : QStringLiteral("Visit ") + host);
    connect(logo_, &QAbstractButton::clicked, this, &CorvantleTechnologiesProductFooterView::openMaker);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last because the label's size hint, which sets the logo's position, depends on the
    // text and font given above.
    layoutParts();
}

QUrl CorvantleTechnologiesProductFooterView::buildMakerUrl() {
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it, and
    // openMaker() ignores an invalid one.
    return QUrl(QStringLiteral(TAVO_MAKER_URL), QUrl::StrictMode);
}

qreal CorvantleTechnologiesProductFooterView::logoWidth(Placement placement, qreal footerWidth) {
    if (placement == Placement::sidebar) return 138;
    // A footer of 700 gives 238, and one of 1000 gives 340, cut to 285. At 240 the preferred 220
    // exceeds the 192 left beside the margins, so 192 is used. The 48 is twice the about side
    // margin in metricsFor() and must change with it.
    const qreal preferred = std::clamp(0.34 * footerWidth, 220.0, 285.0);
    return std::max(0.0, std::min(preferred, footerWidth - 48));
}

QRectF CorvantleTechnologiesProductFooterView::logoRect() const {
    const Metrics m = metricsFor(placement_);
    const qreal w = logoWidth(placement_, width());
    const qreal h = logoHeight(w);
    const qreal labelHeight = label_->sizeHint().height();
    return {(width() - w) / 2, m.top + labelHeight + m.gap, w, h};
}

int CorvantleTechnologiesProductFooterView::heightForWidth(int width) const {
    const Metrics m = metricsFor(placement_);
    // Rounded up so that the last fraction of a pixel still fits: in the sidebar the logo is 29.44
    // high, so the total is the label's height plus 61.44, which becomes 62.
    return int(
        std::ceil(m.top + label_->sizeHint().height() + m.gap + logoHeight(logoWidth(placement_, width)) + m.bottom));
}

QSize CorvantleTechnologiesProductFooterView::sizeHint() const {
    const int width = placement_ == Placement::about ? 640 : 220;
    return {width, heightForWidth(width)};
}

QSize CorvantleTechnologiesProductFooterView::minimumSizeHint() const {
    // 154 is the sidebar logo's 138 plus a margin of 8 on either side. On the about page, 120
    // leaves the logo 72.
    const int width = placement_ == Placement::about ? 120 : 154;
    return {width, heightForWidth(width)};
}

void CorvantleTechnologiesProductFooterView::layoutParts() {
    const Metrics m = metricsFor(placement_);
    // A footer narrower than its two margins gives the label a width of zero, not a negative one.
    label_->setGeometry(
        QRect(int(m.side), int(m.top), std::max(0, int(width() - 2 * m.side)), label_->sizeHint().height()));
    // The nearest whole pixels: rounding outwards would make the logo a pixel wider than its
    // measure whenever it is centred on a half pixel.
    const QRectF logo = logoRect();
    logo_->setGeometry(QRect(qRound(logo.x()), qRound(logo.y()), qRound(logo.width()), qRound(logo.height())));
}

void CorvantleTechnologiesProductFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void CorvantleTechnologiesProductFooterView::openMaker() {
    // Addresses with another scheme, such as http or file, are ignored, so a click then does
    // nothing.
    if (!makerUrl_.isValid() || makerUrl_.isEmpty() || makerUrl_.scheme() != QLatin1String("https")) return;
    TavoHooks::openUrl(makerUrl_);
}

} // namespace tavo
