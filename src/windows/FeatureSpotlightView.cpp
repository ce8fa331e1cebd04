/*
 * Places a symbol of 28 by 28 units to the left of three stacked labels, all filled once in the
 * constructor.
 */
#include "windows/FeatureSpotlightView.h"

#include "ui/TavoPalette.h"
#include "ui/TavoSymbol.h"
#include "windows/SettingsCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace tavo {

FeatureSpotlightView::FeatureSpotlightView(const QString& eyebrow, const QString& title, const QString& detail,
                                           const QString& symbol, QWidget* parent)
    : QWidget(parent) {
    auto* image = new QLabel;
    image->setFixedSize(28, 28);
    image->setAccessibleName(title);
    const qreal ratio = devicePixelRatioF();
    QImage picture = TavoSymbol::image(symbol, QSizeF(28, 28), TavoPalette::accentText(), ratio);
    // Without a picture the label stays blank but keeps its fixed size, so the text starts at the
    // same distance from the left.
    if (!picture.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(picture);
        // Tells Qt how many pixels make up one layout unit: at a ratio of 2, 56 pixels cover 28
        // units.
        pixmap.setDevicePixelRatio(ratio);
        image->setPixmap(pixmap);
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(SettingsLayout::label(eyebrow, 10, QFont::Bold, TavoPalette::accentText()));
    text->addWidget(SettingsLayout::label(title, 20, QFont::DemiBold, TavoPalette::primaryText()));
    text->addWidget(SettingsLayout::label(detail, 13, QFont::Normal, TavoPalette::secondaryText()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 6, 2, 8);
    row->setSpacing(14);
    // The symbol is held at the top, level with the eyebrow, however many lines the detail takes.
    row->addWidget(image, 0, Qt::AlignTop);
    row->addLayout(text, 1);
}

} // namespace tavo
