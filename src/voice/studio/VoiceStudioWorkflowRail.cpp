/*
 * Builds a row of four step cards, each with a round badge, a title and a status line. A change
 * enters through a step's update, which selects the card while its step is current, sets the
 * status text and hands the state on to the badge. The badge keeps the disc colour for its next
 * paint and puts the glyph in a child label above the disc. The rail sets no states itself; its
 * step pointers are public so that its holder can.
 */
#include "voice/studio/VoiceStudioWorkflowRail.h"

#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavo {

namespace P = TavoPalette;

VoiceStudioStepBadgeView::VoiceStudioStepBadgeView(int number, QWidget* parent)
    : QWidget(parent), contentLabel_(new QLabel(this)) {
    setFixedSize(22, 22);
    setAccessibleName({});
    contentLabel_->setObjectName(QStringLiteral("tavo.voice.workflow.badge.glyph"));
    contentLabel_->setFont(TavoFont::monospaced(11, QFont::Bold));
    contentLabel_->setAlignment(Qt::AlignCenter);
    contentLabel_->setGeometry(0, 0, 22, 22);
    // Gives fill_ its first valid colour, which paintEvent relies on.
    update(number, VoiceStudioStepState::upcoming);
}

void VoiceStudioStepBadgeView::update(int number, VoiceStudioStepState state) {
    QColor glyph;
    // There is no default, so a new state needs a case here and in the step's own switch; without
    // one the old text and fill would stay and glyph would be an invalid colour.
    switch (state) {
    case VoiceStudioStepState::complete:
        contentLabel_->setText(QStringLiteral("✓"));
        glyph = P::accentText();
        fill_ = P::elevatedSurface();
        break;
    case VoiceStudioStepState::current:
        contentLabel_->setText(QString::number(number));
        glyph = P::onAccentText();
        fill_ = P::accent();
        break;
    case VoiceStudioStepState::upcoming:
        contentLabel_->setText(QString::number(number));
        glyph = P::tertiaryText();
        fill_ = P::elevatedSurface();
        break;
    }
    QPalette palette = contentLabel_->palette();
    palette.setColor(QPalette::WindowText, glyph);
    contentLabel_->setPalette(palette);
    // This class's update hides the inherited one, hence the qualified call. The disc is drawn
    // from fill_ in paintEvent, so a new colour shows only after a repaint.
    QWidget::update();
}

void VoiceStudioStepBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(P::strongStroke(), 1));
    painter.setBrush(fill_);
    // The one-pixel pen is centred on the outline, so half a pixel is taken off each side: in the
    // 22-pixel badge the ellipse spans 0.5 to 21.5 and its stroke ends at the edge instead of
    // being clipped.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

VoiceStudioWorkflowStep::VoiceStudioWorkflowStep(int number, const QString& title, const QString& identifier,
                                                 QWidget* parent)
    : TavoCardView(parent), badge_(new VoiceStudioStepBadgeView(number)),
      titleLabel_(new TavoLabel(title, TavoLabel::Mode::singleLine)),
      statusLabel_(new TavoLabel({}, TavoLabel::Mode::singleLine)), stepNumber_(number) {
    setUsesHardwareDepth(true);
    setCardCornerRadius(8);
    const QString base = QStringLiteral("tavo.voice.workflow.") + identifier;
    setObjectName(base);
    badge_->setObjectName(base + QStringLiteral(".badge"));
    titleLabel_->setFont(TavoFont::system(12.5, QFont::DemiBold));
    titleLabel_->setTextColor(P::primaryText());
    statusLabel_->setFont(TavoFont::system(10.5, QFont::DemiBold));
    statusLabel_->setTextColor(P::tertiaryText());

    auto* copy = new QWidget;
    copy->setObjectName(base + QStringLiteral(".copy"));
    auto* copyLayout = new QVBoxLayout(copy);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->setSpacing(2);
    copyLayout->addWidget(titleLabel_);
    copyLayout->addWidget(statusLabel_);

    // The badge and the text column were created without a parent; adding them to this layout
    // makes the card their owner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(9);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(copy, 1, Qt::AlignVCenter);
    // Reads "Step 1, Record voice" for the first step. The name stays fixed, while update changes
    // the accessible description along with the status.
    setAccessibleName(QStringLiteral("Step %1, %2").arg(number).arg(title));
}

void VoiceStudioWorkflowStep::update(VoiceStudioStepState state, const QString& status) {
    state_ = state;
    setSelected(state == VoiceStudioStepState::current);
    // The number goes along each time because the badge does not store it and must show it again
    // when a step leaves the complete state.
    badge_->update(stepNumber_, state);
    statusLabel_->setText(status);
    setAccessibleDescription(status);
    switch (state) {
    case VoiceStudioStepState::complete: statusLabel_->setTextColor(P::accentText()); break;
    case VoiceStudioStepState::current: statusLabel_->setTextColor(P::khaki()); break;
    case VoiceStudioStepState::upcoming: statusLabel_->setTextColor(P::tertiaryText()); break;
    }
}

VoiceStudioWorkflowRail::VoiceStudioWorkflowRail(QWidget* parent)
    : QWidget(parent),
      voiceStep(new VoiceStudioWorkflowStep(1, QStringLiteral("Record voice"), QStringLiteral("record"))),
      engineStep(new VoiceStudioWorkflowStep(2, QStringLiteral("Install engine"), QStringLiteral("engine"))),
      createStep(new VoiceStudioWorkflowStep(3, QStringLiteral("Create audio"), QStringLiteral("create"))),
      outputStep(new VoiceStudioWorkflowStep(4, QStringLiteral("Review & export"), QStringLiteral("output"))) {
    setObjectName(QStringLiteral("tavo.voice.workflow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The list order is the order from left to right, and equal stretch factors share out the
    // width evenly.
    for (VoiceStudioWorkflowStep* step : {voiceStep, engineStep, createStep, outputStep})
        layout->addWidget(step, 1);
}

} // namespace tavo
