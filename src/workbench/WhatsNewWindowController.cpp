/*
 * Shows a fixed-size window that presents the release: artwork on the left, and on the right a
 * headline, three feature cards and two buttons. The constructor builds it all once, with the
 * version text read at that moment, and nothing is refreshed later. Both buttons close the window,
 * and the primary one then calls onExplore, which leaves it to the owner to open the Checkup. The
 * sizes are fixed and depend on each other, so a change to one width, margin or gap has to be
 * checked against the rest.
 */
#include "workbench/WhatsNewWindowController.h"

#include "ui/BundleInformation.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchPageParts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

namespace {

// The icon is asked for at the size of the artwork view. If there is no icon either, the image is
// null and the view paints nothing.
QImage splashImage() {
    QImage image = BundleResources::image(QStringLiteral("SplashArtwork"));
    if (!image.isNull()) return image;
    // Without the artwork the application's icon stands in.
    return QApplication::windowIcon().pixmap(340, 340).toImage();
}

} // namespace

SplashArtworkView::SplashArtworkView(const QImage& image, QWidget* parent) : QLabel(parent), image_(image) {
    setFixedSize(340, 340);
}

// Fits the whole image into the square and centres it, without cropping. An image of 680 by 340
// becomes 340 by 170 and starts 85 down. The rounded clip follows the view, not the image, so the
// corners are cut where the image reaches them.
void SplashArtworkView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 30, 30);
    painter.setClipPath(clip);
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}

// Gives the eyebrow something to show after its prefix even when the bundle carries no version.
QString WhatsNewWindowController::version(const BundleInformation& information) {
    return information.version.isEmpty() ? QStringLiteral("New") : information.version;
}

// Returns a card without a parent; the layout it is added to takes it over.
TavoCardView* WhatsNewWindowController::featureRow(const QString& symbol, const QString& title, const QString& detail,
                                                   const QColor& tint) {
    auto* card = new TavoCardView;
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(label(title, 14.5, QFont::DemiBold, P::primaryText()));
    auto* detailLabel = label(detail, 11.5, QFont::Normal, P::secondaryText());
    // The card's height is set by the list, not by its text, so a longer detail must not claim a
    // third line.
    detailLabel->setMaximumLines(2);
    text->addWidget(detailLabel);
    auto* row = new QHBoxLayout(card);
    // Two lines of detail fit a third of the 240-point list.
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    row->addWidget(WorkbenchPageParts::symbolView(symbol, 26, tint, title), 0, Qt::AlignVCenter);
    // The text takes the width left over beside the symbol.
    row->addLayout(text, 1);
    return card;
}

WhatsNewWindowController::WhatsNewWindowController() : window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(QStringLiteral("What’s New in Tavo"));
    window_->setObjectName(QStringLiteral("tavo.whats-new.window"));
    window_->setFixedSize(1040, 620);
    buildContent();
}

WhatsNewWindowController::~WhatsNewWindowController() = default;

void WhatsNewWindowController::buildContent() {
    WorkbenchPageParts::addBackdrop(window_.get());

    auto* artwork = new SplashArtworkView(splashImage());
    artwork->setObjectName(QStringLiteral("tavo.whats-new.splash-artwork"));

    auto* eyebrow =
        label(QStringLiteral("NEW IN ") + version(BundleInformation::current()), 11, QFont::DemiBold, P::accentText());
    // The font is changed on a copy and set back, since font() gives no way to alter the label's
    // font in place.
    QFont eyebrowFont = eyebrow->font();
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    eyebrow->setFont(eyebrowFont);
    eyebrow->setObjectName(QStringLiteral("tavo.whats-new.eyebrow"));
    auto* summary = label(QStringLiteral("A safer, more confident release with guided setup, reversible dictation, and "
                                         "private local insights."),
                          14, QFont::Normal, P::secondaryText());
    summary->setMaximumLines(2);
    summary->setFixedWidth(500);

    // Equal stretch shares the height evenly. Two gaps of 10 leave 220 of the list's 240, so a
    // card gets about 73 at most, and its vertical margins take 20 of that.
    auto* features = new QVBoxLayout;
    features->setSpacing(10);
    features->addWidget(featureRow(QStringLiteral("checkmark.shield"), QStringLiteral("Know Tavo is ready"),
                                   QStringLiteral("Tavo Checkup verifies your microphone, live input, permissions, "
                                                  "model, shortcut, and first real insertion."),
                                   P::accentText()),
                        1);
    features->addWidget(featureRow(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo, retry, or go private"),
                                   QStringLiteral("Reverse only Tavo’s exact last insertion, retry from memory, or "
                                                  "pause every optional trace with Private Session."),
                                   P::violet()),
                        1);
    features->addWidget(featureRow(QStringLiteral("footprint"), QStringLiteral("Useful without being invasive"),
                                   QStringLiteral("Read selected text in your voice and optionally see aggregate-only "
                                                  "Footprints that never include Private Sessions."),
                                   P::magenta()),
                        1);
    QWidget* featureList = WorkbenchPageParts::wrap(features);
    featureList->setFixedSize(530, 240);

    auto* explore = new TavoActionButton(QStringLiteral("Run Tavo Checkup"), TavoActionButton::Kind::primary);
    explore->setObjectName(QStringLiteral("tavo.whats-new.explore"));
    explore->setMinimumWidth(210);
    connect(explore, &QAbstractButton::clicked, this, &WhatsNewWindowController::explorePressed);
    auto* later = new TavoActionButton(QStringLiteral("Not now"), TavoActionButton::Kind::quiet);
    later->setObjectName(QStringLiteral("tavo.whats-new.close"));
    connect(later, &QAbstractButton::clicked, this, &WhatsNewWindowController::closePressed);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(explore, 0, Qt::AlignVCenter);
    buttons->addWidget(later, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    auto* copy = new QVBoxLayout;
    copy->setSpacing(10);
    copy->addWidget(eyebrow);
    // The layout already puts 10 between neighbours, so the wanted gap is written less 10: 12 - 10
    // adds 2, and 22 - 10 further down adds 12. A change to the spacing above has to be repeated
    // in these terms.
    copy->addSpacing(12 - 10);
    copy->addWidget(label(QStringLiteral("Tavo is ready for the real world."), 30, QFont::Bold, P::primaryText()));
    copy->addSpacing(8 - 10);
    copy->addWidget(summary);
    copy->addSpacing(22 - 10);
    copy->addWidget(featureList);
    copy->addSpacing(24 - 10);
    copy->addLayout(buttons);
    QWidget* copyColumn = WorkbenchPageParts::wrap(copy);
    copyColumn->setObjectName(QStringLiteral("tavo.whats-new.copy"));
    copyColumn->setFixedWidth(530);

    // Margins of 48 on both sides, the artwork's 340, the gap of 44 and the column's 530 come to
    // 1010 of the window's 1040. The two stretches share the remaining 30 and centre the pair.
    auto* outer = new QHBoxLayout(window_.get());
    outer->setContentsMargins(48, 38, 48, 38);
    outer->setSpacing(44);
    outer->addStretch(1);
    outer->addWidget(artwork, 0, Qt::AlignVCenter);
    outer->addWidget(copyColumn, 0, Qt::AlignVCenter);
    outer->addStretch(1);
}

// The window closes first, so what onExplore opens does not come up behind it.
void WhatsNewWindowController::explorePressed() {
    window_->close();
    if (onExplore) onExplore();
}

// Closing calls no callback, and window_ still owns the widget afterwards.
void WhatsNewWindowController::closePressed() { window_->close(); }

} // namespace tavo
