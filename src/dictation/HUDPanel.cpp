/*
 * Shows the dictation overlay: one window whose widgets are built once and then shown or hidden
 * for a message, a transcript, a voice halo or a signal meter. Each show method goes through
 * present(), which switches the widgets when the presentation changes, then fills them in and
 * calls moveTo() to size, place and reveal the window. The window is larger than the visible card
 * by a shadow margin on each side, so positions are converted between the two. hide() forgets the
 * presentation, so the next show sets everything up again.
 */
#include "dictation/HUDPanel.h"

#include "core/Settings.h"
#include "dictation/HUDLayout.h"
#include "dictation/HUDWindow.h"
#include "dictation/HeadTruncatingLabel.h"
#include "dictation/OverlayPlacement.h"
#include "dictation/TavoSignalMeterView.h"
#include "dictation/TavoVoiceHaloView.h"
#include "dictation/VoiceLevelMeter.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoPalette.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

constexpr int margin = HUDWindow::shadowMargin;

// The dark appearance's label colours.
const QColor& labelColor() { return TavoPalette::primaryText(); }
const QColor& secondaryLabelColor() { return TavoPalette::secondaryText(); }

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

// The widgets are created without a parent; adding them to the layouts hands them to the window,
// which then owns them. The raw pointers kept here are therefore valid as long as window_ is.
// Nothing is shown yet.
HUDPanel::HUDPanel(const OverlayArtwork& artwork, QObject* parent)
    : QObject(parent), window_(std::make_unique<HUDWindow>()) {
    auto* row = new QHBoxLayout(window_.get());
    // The shadow margin is added on every side so that the content stays inside the card, with 12
    // more pixels at its left and right.
    row->setContentsMargins(margin + 12, margin, margin + 12, margin);
    row->setSpacing(10);
    // Keeps the layout from imposing its own size limits on the window, whose size is set through
    // the card size in moveTo().
    row->setSizeConstraint(QLayout::SetNoConstraint);

    logoView_ = new TavoDecorativeImageView;
    logoView_->setObjectName(QStringLiteral("tavo.overlay.logo"));
    logoView_->setFixedSize(34, 34);
    // Remembered because present() hides the logo for the level displays and must know whether to
    // bring it back, and because it widens a message.
    hasLogo_ = !artwork.logo.isNull();
    if (hasLogo_) logoView_->setImage(QPixmap::fromImage(artwork.logo));
    logoView_->setVisible(hasLogo_);

    textStack_ = new QWidget;
    auto* column = new QVBoxLayout(textStack_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName(QStringLiteral("tavo.overlay.status"));
    statusLabel_->setFont(systemFont(12, QFont::DemiBold));
    statusLabel_->setTextFormat(Qt::PlainText);
    setTextColor(statusLabel_, secondaryLabelColor());
    transcriptLabel_ = new HeadTruncatingLabel;
    transcriptLabel_->setObjectName(QStringLiteral("tavo.overlay.transcript"));
    transcriptLabel_->setFont(systemFont(13, QFont::Medium));
    // A fixed size keeps a growing transcript from stretching the row.
    transcriptLabel_->setFixedSize(300, transcriptLabel_->fontMetrics().height());
    transcriptLabel_->hide();
    modelProgress_ = new QProgressBar;
    modelProgress_->setObjectName(QStringLiteral("tavo.overlay.progress"));
    modelProgress_->setAccessibleName(QStringLiteral("Model download progress"));
    // A thousand steps let the bar move by a tenth of a percent: a fraction of 0.425 becomes 425.
    modelProgress_->setRange(0, 1000);
    modelProgress_->setTextVisible(false);
    modelProgress_->setFixedSize(285, 6);
    modelProgress_->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                                 "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                      .arg(rgba(TavoPalette::strongStroke()), rgba(TavoPalette::accentText())));
    modelProgress_->hide();
    column->addWidget(statusLabel_);
    column->addWidget(transcriptLabel_);
    column->addWidget(modelProgress_);

    voiceHaloView_ = new TavoVoiceHaloView(artwork.mark);
    voiceHaloView_->setObjectName(QStringLiteral("tavo.overlay.halo"));
    voiceHaloView_->hide();
    signalMeterView_ = new TavoSignalMeterView;
    signalMeterView_->setObjectName(QStringLiteral("tavo.overlay.meter"));
    signalMeterView_->hide();

    row->addWidget(logoView_, 0, Qt::AlignVCenter);
    row->addWidget(textStack_, 0, Qt::AlignVCenter);
    row->addWidget(voiceHaloView_, 0, Qt::AlignVCenter);
    row->addWidget(signalMeterView_, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the visible widgets stay together at the left.
    row->addStretch(1);
}

HUDPanel::~HUDPanel() = default;

void HUDPanel::setCaretLocator(CaretLocator locator) { caretLocator_ = std::move(locator); }

void HUDPanel::setReducedMotionPreference(std::function<bool()> preference) { reducedMotion_ = std::move(preference); }

// Optional: without a window system the card is not clipped, the window is not kept on every
// desktop, and reduced motion is off unless a preference function says otherwise.
void HUDPanel::setWindowSystem(std::shared_ptr<OverlayWindowSystem> windowSystem) {
    windowSystem_ = std::move(windowSystem);
}

QWidget* HUDPanel::window() const { return window_.get(); }

// The text is set before its width is measured, since the card's size follows from the label's
// size hint. The colour is set each time because transcripts and model status use the same label.
void HUDPanel::show(const QString& message) {
    present(Presentation::message);
    statusLabel_->setText(message);
    setTextColor(statusLabel_, labelColor());
    transcriptLabel_->hide();
    modelProgress_->hide();
    const QSizeF size = HUDLayout::messageSize(statusLabel_->sizeHint().width(), hasLogo_);
    // Rounded up so that a fractional width does not cut off the end of the text.
    moveTo(QSize(int(std::ceil(size.width())), int(size.height())));
}

// Uses the message presentation, so switching between a message and the model status changes only
// the contents and size. Setting the bar's value before showing it avoids revealing the previous
// download's progress.
void HUDPanel::showModelPreparation(const ModelPreparationStatus& status) {
    present(Presentation::message);
    const HUDLayout::ModelStatusLine line = HUDLayout::modelStatusLine(status);
    statusLabel_->setText(line.title);
    setTextColor(statusLabel_, TavoPalette::primaryText());
    transcriptLabel_->hide();
    if (line.showsProgress) {
        modelProgress_->setValue(int(std::lround(line.progress * modelProgress_->maximum())));
        modelProgress_->setAccessibleDescription(line.accessibleValue);
    }
    modelProgress_->setVisible(line.showsProgress);
    moveTo(line.size.toSize());
}

void HUDPanel::showListening(const std::optional<QString>& transcript) {
    // Both are read before showText(), because present() overwrites presentation_ and the
    // comparison would then find no change.
    const bool wasVisible = window_->isVisible();
    const bool changed = presentation_ != Presentation::transcript;
    showText(QStringLiteral("Listening"), TavoPalette::accentText(), transcript, true);
    // Placed only when it appears or takes over from another presentation. Updates of the
    // transcript leave it where it is, so it does not follow the pointer or caret while the user
    // speaks.
    if (changed || !wasVisible) moveTo(HUDLayout::transcriptSize.toSize());
}

// Unlike showListening(), places the overlay on every call, so the caret or pointer position is
// read afresh.
void HUDPanel::showTranscribing(const std::optional<QString>& transcript) {
    showText(QStringLiteral("Transcribing…"), secondaryLabelColor(), transcript, false);
    moveTo(HUDLayout::transcriptSize.toSize());
}

void HUDPanel::showText(const QString& status, const QColor& statusColor, const std::optional<QString>& transcript,
                        bool listening) {
    present(Presentation::transcript);
    statusLabel_->setText(status);
    setTextColor(statusLabel_, statusColor);
    const bool hasTranscript = transcript.has_value();
    // The hint tells the user to speak and how to stop: only while listening. Once the words are
    // in, an empty line beats an instruction that no longer holds.
    transcriptLabel_->setText(
        hasTranscript || listening
            ? HUDLayout::transcriptDisplayText(transcript, Settings::dictationShortcut().displayString())
            : QString());
    transcriptLabel_->setTextColor(hasTranscript ? labelColor() : secondaryLabelColor());
    // An empty second line would still take its height and push the status to the pill's top.
    transcriptLabel_->setVisible(!transcriptLabel_->text().isEmpty());
    modelProgress_->hide();
}

// The samples are reduced to a single level for the halo, while the signal meter below receives
// them unreduced. A reset comes before the new samples are fed, so that they are the first ones of
// the new run.
void HUDPanel::showWaveform(std::span<const float> samples, bool reset) {
    if (reset) voiceHaloView_->reset();
    const bool wasVisible = window_->isVisible();
    const bool changed = presentation_ != Presentation::waveform;
    present(Presentation::waveform);
    voiceHaloView_->feed(VoiceLevelMeter::normalizedLevel(samples));
    // Samples arrive again and again, so the window is moved only when it appears or changes its
    // presentation.
    if (changed || !wasVisible) moveTo(HUDLayout::waveformSize.toSize());
}

void HUDPanel::showSignalMeter(std::span<const float> samples, bool reset) {
    if (reset) signalMeterView_->reset();
    const bool wasVisible = window_->isVisible();
    const bool changed = presentation_ != Presentation::signalMeter;
    present(Presentation::signalMeter);
    signalMeterView_->feed(samples);
    if (changed || !wasVisible) moveTo(HUDLayout::signalMeterSize.toSize());
}

// Clearing the presentation makes the next show method run present() in full, and resetting both
// level views keeps old levels from returning with it.
void HUDPanel::hide() {
    presentation_.reset();
    voiceHaloView_->reset();
    signalMeterView_->reset();
    window_->hide();
}

void HUDPanel::present(Presentation presentation) {
    // Repeated calls for the same presentation end here, so feeding levels does not reset the view
    // or ask for the motion preference each time.
    if (presentation_ == presentation) return;
    presentation_ = presentation;
    const bool levels = presentation == Presentation::waveform || presentation == Presentation::signalMeter;
    logoView_->setVisible(!levels && hasLogo_);
    textStack_->setVisible(!levels);
    // A level view that is not about to be shown is emptied, so it starts afresh when its turn
    // comes.
    if (presentation != Presentation::waveform) voiceHaloView_->reset();
    voiceHaloView_->setVisible(presentation == Presentation::waveform);
    if (presentation != Presentation::signalMeter) signalMeterView_->reset();
    signalMeterView_->setVisible(presentation == Presentation::signalMeter);
    // The halo floats alone; everything else sits on a dark card.
    window_->setCardVisible(presentation != Presentation::waveform);
    if (levels) {
        // The preference function, when set, decides alone; otherwise the window system is asked.
        // The answer is read on each switch to a level display, so a changed preference applies
        // from the next switch.
        const bool reduce = reducedMotion_ ? reducedMotion_() : windowSystem_ && windowSystem_->prefersReducedMotion();
        voiceHaloView_->setReduceMotion(reduce);
        signalMeterView_->setReduceMotion(reduce);
    }
}

// Sizes and places the card, and shows the window if it is hidden. The size is that of the card
// alone; the shadow margin is added around it. Everything is settled before show(), so the window
// does not first appear at its old size or place.
void HUDPanel::moveTo(QSize size) {
    window_->setCardSize(size);
    // Where translucent windows are not blended, the area around the card could not be seen
    // through, so the window is clipped to the card.
    window_->setClipToCard(windowSystem_ && !windowSystem_->blendsTranslucentWindows());
    // Applies the new arrangement at once instead of waiting for the event loop.
    window_->layout()->activate();
    window_->move(placement(size).topLeft() - QPoint(margin, margin));
    window_->setWindowOpacity(1);
    if (window_->isVisible()) {
        // Windows opened since it appeared may have covered it.
        window_->raise();
    } else {
        // Asking for winId() creates the native window if there is none yet, so it can be set up
        // before it is first shown.
        if (windowSystem_) windowSystem_->keepOnEveryDesktop(window_->winId());
        window_->show();
    }
    window_->update();
}

// Collects the screens, the pointer and, where wanted, the caret into a request for overlayFrame()
// and returns the card's rectangle on the desktop, without the shadow margin. All positions go
// through the same coordinate conversion, and the result is converted back at the end.
QRect HUDPanel::placement(QSize size) const {
    QList<QScreen*> screens = QGuiApplication::screens();
    // The primary screen goes first in the request; the others keep their order.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    // The lowest edge of all screens: with one ending at 1080 and another at 1440, the conversion
    // is based on 1440.
    double bottom = 0;
    for (QScreen* screen : screens)
        bottom = std::max(bottom, double(screen->geometry().y() + screen->geometry().height()));
    const DesktopCoordinates coordinates(bottom);

    PlacementRequest request;
    request.position = Settings::listeningDisplayPosition();
    request.size = QSizeF(size);
    for (QScreen* screen : screens)
        request.screens.push_back({coordinates.toPlacement(QRectF(screen->geometry())),
                                   coordinates.toPlacement(QRectF(screen->availableGeometry()))});
    request.pointer = coordinates.toPlacement(QPointF(QCursor::pos()));
    // The locator is asked only when the position depends on it. If it finds no caret, the request
    // goes out without one.
    if (request.position == ListeningDisplayPosition::nearTargetWindow && caretLocator_)
        if (std::optional<QRect> caret = caretLocator_())
            request.caretCentre = coordinates.toPlacement(QRectF(*caret).center());

    // Dictating into one of Tavo's own windows (the Checkup's practice): the field and the buttons
    // beside it that finish the dictation stay in sight. Another application's layout is not known.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && focused->isActiveWindow() && !focused->isWindow()) {
        // The field's parent is taken so that its neighbours are covered too, unless the parent is
        // the whole window: keeping all of that clear would leave little room, so the field alone
        // is used.
        const QWidget* group =
            focused->parentWidget() && !focused->parentWidget()->isWindow() ? focused->parentWidget() : focused;
        request.keepClear = coordinates.toPlacement(QRectF(QRect(group->mapToGlobal(QPoint(0, 0)), group->size())));
    }

    const QRectF frame = coordinates.toDesktop(overlayFrame(request));
    // Only the position is rounded; the size is returned exactly as given, so it matches the card.
    return {int(std::lround(frame.x())), int(std::lround(frame.y())), size.width(), size.height()};
}

// Places a visible overlay again at its present size, for example after the screens have changed.
// A hidden one needs nothing, since it is placed when shown.
void HUDPanel::refreshPlacement() {
    if (!presentation_ || !window_->isVisible()) return;
    window_->move(placement(window_->cardSize()).topLeft() - QPoint(margin, margin));
}

// Undoes the shift made in moveTo(), giving the card's rectangle without the shadow margin.
QRect HUDPanel::frame() const { return {window_->pos() + QPoint(margin, margin), window_->cardSize()}; }

// A window can count as visible to Qt and still lie outside every screen, so the card must also
// overlap some screen's available area. The shadow alone does not count.
bool HUDPanel::isVisibleOnScreen() const {
    if (!window_->isVisible()) return false;
    const QRect panel = frame();
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](QScreen* screen) { return screen->availableGeometry().intersects(panel); });
}

} // namespace tavo
