/*
 * Draws the card of one model and turns its button into a request to use the model or to cancel
 * its download. refresh(), update() and showError() each work out a ModelCardState, and apply()
 * stores it in state_ and copies it to the widgets. The next status is laid over that stored
 * state, and useModel() reads it to decide what a click means. A helper object places the parts by
 * hand when the card resizes, when its contents ask for a new layout and when apply() finishes.
 */
#include "windows/ModelCardView.h"

#include "core/Settings.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoFont.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>

namespace tavo {
namespace {

// The failure red of the platform, used for failed preparations only.
QColor failureRed() { return QColor(0xFF, 0x45, 0x3A); }

constexpr int bayWidth = 72;
// The bar counts in whole numbers; a thousand steps move it by tenths of a percent.
constexpr int progressSteps = 1000;

class ModelCardDivider : public QWidget {
public:
    explicit ModelCardDivider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tavo.model.divider"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, TavoPalette::stroke());
        setPalette(p);
    }
};

// The parts of the card that follow its size: the bay and divider on the left, the button and
// meter on the right, the text between them.
class ModelCardLayout : public QObject {
public:
    // Being a child of the card, it is deleted with it. The widgets it places are the card's
    // children too, so it owns none of them.
    ModelCardLayout(QWidget* card, int minimumHeight, QWidget* bay, QWidget* divider, QWidget* text, QWidget* button,
                    QWidget* meter)
        : QObject(card), card_(card), minimumHeight_(minimumHeight), bay_(bay), divider_(divider), text_(text),
          button_(button), meter_(meter) {
        card->installEventFilter(this);
    }

    void place() {
        const int w = card_->width();
        const int h = card_->height();
        bay_->setGeometry(0, 0, bayWidth, h);
        divider_->setGeometry(bayWidth, 1, 1, std::max(0, h - 2));
        button_->setGeometry(w - 22 - button_->width(), 22, button_->width(), button_->sizeHint().height());
        meter_->setGeometry(w - 11 - 100, h - 8 - 34, 100, 34);
        const int left = bayWidth + 1 + 15;
        // The text fills the room up to 10 before the button, but keeps at least 158. In a card
        // 500 wide with a button of 101, the button starts at 377 and the text, from 88, is 279
        // wide.
        const int textWidth = std::max(158, button_->x() - 10 - left);
        const int hfw = text_->heightForWidth(textWidth);
        // heightForWidth() answers -1 when the height of the contents does not depend on their
        // width; the size hint is used then.
        const int textHeight = hfw >= 0 ? hfw : text_->sizeHint().height();
        text_->setGeometry(left, 22, textWidth, textHeight);
        // Names that wrap, and the download bar under the status line, make the card taller
        // rather than cut its text off.
        const int needed = std::max(minimumHeight_, 22 + textHeight + 5);
        // Resizing brings place() back through the event filter. The needed height depends on the
        // width and the text but not on the height, so the second pass finds both equal and stops.
        if (needed != h) card_->setFixedHeight(needed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == card_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) place();
        return false;
    }

private:
    QWidget* card_;
    int minimumHeight_;
    QWidget* bay_;
    QWidget* divider_;
    QWidget* text_;
    QWidget* button_;
    QWidget* meter_;
};

} // namespace

ModelCardView::ModelCardView(TranscriptionModelID model, InstalledCheck installed, QWidget* parent)
    : TavoCardView(parent), model_(model), installed_(std::move(installed)) {
    // A steady clock in seconds: a change of the system time cannot distort how long a download
    // has been watched.
    clock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    setUsesSelectionFill(false);
    setUsesSelectionBorder(false);
    setCardCornerRadius(5);
    setObjectName(QStringLiteral("tavo.model.card.") + rawValue(model));
    setFixedHeight(modelCardHeight(model));

    bay_ = new QWidget(this);
    bay_->setObjectName(QStringLiteral("tavo.model.control-bay"));
    auto* divider = new ModelCardDivider(this);
    dial_ = new TavoHardwareDialView;
    dial_->setFixedSize(42, 42);
    activeLabel_ = new TavoLabel(QStringLiteral("ACTIVE"), TavoLabel::Mode::singleLine);
    activeLabel_->setObjectName(QStringLiteral("tavo.model.active-label"));
    activeLabel_->setFont(TavoFont::system(10.5, QFont::DemiBold));
    activeLabel_->setTextColor(TavoPalette::accentText());
    activeLabel_->setAlignment(Qt::AlignHCenter);
    auto* controls = new QWidget(bay_);
    controls->setObjectName(QStringLiteral("tavo.model.control-stack"));
    auto* controlColumn = new QVBoxLayout(controls);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    controlColumn->setSpacing(8);
    controlColumn->addWidget(dial_, 0, Qt::AlignHCenter);
    controlColumn->addWidget(activeLabel_, 0, Qt::AlignHCenter);
    auto* bayLayout = new QVBoxLayout(bay_);
    bayLayout->setContentsMargins(0, 0, 0, 0);
    bayLayout->addWidget(controls, 0, Qt::AlignCenter);

    auto* text = new QWidget(this);
    auto* title = new TavoLabel(displayName(model));
    title->setFont(TavoFont::system(15));
    title->setTextColor(TavoPalette::primaryText());
    auto* description = new TavoLabel(modelCardDescription(model));
    description->setFont(TavoFont::system(11));
    description->setTextColor(TavoPalette::secondaryText());
    description->setMaximumLines(2);
    // A failure's sentence is shown whole: the card grows rather than cut it.
    statusLabel_ = new TavoLabel(QString());
    statusLabel_->setFont(TavoFont::system(11));
    statusLabel_->setMaximumLines(3);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("tavo.model.progress.") + rawValue(model));
    progress_->setAccessibleName(displayName(model) + QStringLiteral(" download progress"));
    progress_->setRange(0, progressSteps);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                       "QProgressBar::chunk { border-radius: 3px; background: %2; }")
            .arg(TavoPalette::meterTrack().name(QColor::HexArgb), TavoPalette::meterAccent().name(QColor::HexArgb)));
    progress_->hide();
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    textColumn->addWidget(title);
    textColumn->addWidget(description);
    textColumn->addWidget(statusLabel_);
    textColumn->addWidget(progress_);

    button_ = new TavoActionButton(QStringLiteral("Use Model"), TavoActionButton::Kind::hardware, this);
    button_->setObjectName(QStringLiteral("tavo.model.action"));
    // Every card's button reads the same ("Download & Use"): a screen reader tells them apart by
    // the model.
    button_->setAccessibleDescription(displayName(model));
    button_->setFixedWidth(modelCardButtonWidth(model));
    connect(button_, &TavoActionButton::clicked, this, &ModelCardView::useModel);

    meter_ = new TavoAnalogMeterView(this);
    meter_->setFixedSize(100, 34);

    auto* layout = new ModelCardLayout(this, modelCardHeight(model), bay_, divider, text, button_, meter_);
    // Needs every part to exist, and refresh() comes last because apply() writes to the widgets
    // and then calls relayout_.
    relayout_ = [layout] { layout->place(); };
    refresh();
}

void ModelCardView::refresh() {
    // A missing check counts as not installed. The state is built anew from base(), so a progress
    // bar, an error or a Cancel button is dropped.
    const bool installed = installed_ && installed_(model_);
    apply(ModelCardState::base(model_, Settings::transcriptionModel(), installed));
}

void ModelCardView::update(const ModelPreparationStatus& status) {
    ModelCardState state = state_.applying(model_, status);
    // The watch belongs to one unbroken download: any other status, another model's included, ends
    // it, and the next downloading status starts a new one.
    if (status.model() != model_ || status.kind() != ModelPreparationStatus::Kind::downloading) {
        downloadSeen_.reset();
    } else {
        const double now = clock ? clock() : 0;
        // The first downloading status fixes the starting point, and later ones are measured from
        // there, not from the one before. First seen at 10 seconds with 0.05, a status at 45
        // seconds gives 35 seconds, past the 30 needed to judge the pace.
        if (!downloadSeen_) downloadSeen_ = std::make_pair(now, status.fraction());
        if (auto slow = ModelCardState::slowDownload(expectedSize(model_), downloadSeen_->second, status.fraction(),
                                                     now - downloadSeen_->first))
            state.status = *slow;
    }
    apply(state);
}

void ModelCardView::showError(const QString& message) { apply(state_.failing(message)); }

// The card does not change its own look on a click; that follows when refresh(), update() or
// showError() is called. Either callback may be unset, and the click then does nothing.
void ModelCardView::useModel() {
    if (state_.buttonCancels) {
        if (onCancel) onCancel();
        return;
    }
    if (onUse) onUse(model_);
}

void ModelCardView::apply(const ModelCardState& state) {
    state_ = state;
    setSelected(state.selected);
    dial_->setActive(state.selected);
    dial_->update();
    activeLabel_->setVisible(state.selected);
    meter_->setVisible(state.selected);

    statusLabel_->setText(state.status);
    switch (state.tone) {
    case ModelCardState::Tone::secondary: statusLabel_->setTextColor(TavoPalette::secondaryText()); break;
    case ModelCardState::Tone::tertiary: statusLabel_->setTextColor(TavoPalette::tertiaryText()); break;
    case ModelCardState::Tone::failure: statusLabel_->setTextColor(failureRed()); break;
    }
    // Adding 0.5 rounds to the nearest step: 0.4567 gives 457 of 1000. The progress is already
    // within 0 and 1.
    progress_->setValue(static_cast<int>(state.progress * progressSteps + 0.5));
    progress_->setVisible(state.progressVisible);

    // The title must be set before the width, because the size hint follows it, and the parts are
    // placed last, because place() measures the button's final width and the new text.
    button_->setTitle(state.buttonTitle);
    button_->setEnabled(state.buttonEnabled);
    // The narrow buttons of the Parakeet cards widen when they must offer a download or a retry.
    button_->setFixedWidth(std::max(modelCardButtonWidth(model_), button_->sizeHint().width()));
    if (relayout_) relayout_();
}

} // namespace tavo
