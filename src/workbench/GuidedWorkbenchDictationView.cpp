/*
 * Shows the dictation controls and a summary of the current settings, and keeps both in step with
 * the application. The constructor builds the widgets once; afterwards update() sets the buttons
 * and illustration from the dictation state, while refreshBehavior() rereads the settings into the
 * labels. Clicks go out through the public callbacks, so the page starts and stops nothing itself.
 * Resizing only decides whether the illustration is visible.
 */
#include "workbench/GuidedWorkbenchDictationView.h"

#include "core/NotificationCenter.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "ui/TavoVoiceStateVisual.h"
#include "workbench/WorkbenchPageParts.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

namespace {

// Shared by the constructor and update(), so the label reads the same before and after a state
// change.
const QString handsFreeText =
    QStringLiteral("Hands-free toggle: press Ctrl+Alt+D to start; press it again to stop and insert.");

QString displayModeTitle(ListeningDisplayMode mode) {
    switch (mode) {
    case ListeningDisplayMode::fullTranscript: return QStringLiteral("Full Transcript");
    case ListeningDisplayMode::waveform: return QStringLiteral("Voice Halo");
    case ListeningDisplayMode::signalMeter: return QStringLiteral("Signal Meter");
    case ListeningDisplayMode::hidden: return QStringLiteral("Hidden");
    }
    // Reached only by a value that none of the cases names; its row then shows an empty value.
    return {};
}

QString positionTitle(ListeningDisplayPosition position) {
    using Pos = ListeningDisplayPosition;
    switch (position) {
    case Pos::bottom: return QStringLiteral("Bottom of Screen");
    case Pos::top: return QStringLiteral("Top of Screen");
    case Pos::topLeft: return QStringLiteral("Top Left");
    case Pos::topRight: return QStringLiteral("Top Right");
    case Pos::bottomLeft: return QStringLiteral("Bottom Left");
    case Pos::bottomRight: return QStringLiteral("Bottom Right");
    case Pos::nearTargetWindow: return QStringLiteral("Hover Near Target Window");
    }
    return {};
}

QString speechStyleTitle(SpeechProfile profile) {
    switch (profile) {
    case SpeechProfile::disfluencyAssist: return QStringLiteral("Polished Speech");
    case SpeechProfile::verbatim: return QStringLiteral("Every Word");
    case SpeechProfile::softSpeech: return QStringLiteral("Quiet Voice");
    // Leaves the switch for the return below, so a profile without a case of its own also reads
    // "Standard".
    case SpeechProfile::standard: break;
    }
    return QStringLiteral("Standard");
}

// Puts a finished column into a new card. The card's layout takes over `stack`, and with it the
// widgets inside, so the column must not belong to another layout already. The stretch keeps the
// content at the top when the card is made taller than it needs.
TavoCardView* cardWith(QVBoxLayout* stack) {
    auto* card = new TavoCardView;
    auto* pin = new QVBoxLayout(card);
    pin->setContentsMargins(TavoMetrics::cardInsets);
    pin->addLayout(stack);
    pin->addStretch(1);
    return card;
}

} // namespace

// The number of rows must match the label pairs the constructor makes. refreshBehavior() writes
// row i to labels 2 * i and 2 * i + 1, so a fifth row here would index past the end of
// behaviorValues_ unless the constructor's loop grows too.
QList<std::pair<QString, QString>> GuidedWorkbenchDictationView::behaviorRows() {
    return {
        {QStringLiteral("Listening display"), displayModeTitle(Settings::listeningDisplayMode())},
        {QStringLiteral("Position"), positionTitle(Settings::listeningDisplayPosition())},
        {QStringLiteral("Speech style"), speechStyleTitle(Settings::speechProfile())},
        {QStringLiteral("System audio"),
         Settings::silenceSystemAudioWhileRecording() ? QStringLiteral("Muted") : QStringLiteral("Not muted")},
    };
}

// Labels and buttons that change later are made first and kept in members; the rest is built in
// place and reached only through the layouts. The first refresh and update come last because they
// write to nearly all of those members.
GuidedWorkbenchDictationView::GuidedWorkbenchDictationView() {
    setObjectName(QStringLiteral("tavo.workbench.dictation"));
    configuredShortcutLabel_ = label({}, 14, QFont::DemiBold, P::khaki());
    configuredShortcutLabel_->setObjectName(QStringLiteral("tavo.workbench.dictation.configured-shortcut"));
    handsFreeShortcutLabel_ = label(handsFreeText, 12.5, QFont::Normal, P::secondaryText());
    handsFreeShortcutLabel_->setObjectName(QStringLiteral("tavo.workbench.dictation.hands-free-shortcut"));
    heroCard_ = new TavoCardView;
    heroCard_->setObjectName(QStringLiteral("tavo.workbench.dictation.hero"));
    voiceVisual_ = new TavoVoiceStateVisual;
    voiceVisual_->setObjectName(QStringLiteral("tavo.workbench.dictation.voice-visual"));

    toggleButton_ = new TavoActionButton(QStringLiteral("Try Dictation"), TavoActionButton::Kind::primary);
    toggleButton_->setObjectName(QStringLiteral("tavo.workbench.dictation.toggle"));
    retryButton_ = new TavoActionButton(QStringLiteral("Retry Last Dictation"), TavoActionButton::Kind::hardware);
    retryButton_->setObjectName(QStringLiteral("tavo.workbench.dictation.retry"));
    privateButton_ = new TavoActionButton(QStringLiteral("Start Private Session"), TavoActionButton::Kind::hardware);
    privateButton_->setObjectName(QStringLiteral("tavo.workbench.dictation.private"));
    connect(toggleButton_, &QAbstractButton::clicked, this, &GuidedWorkbenchDictationView::toggle);
    connect(retryButton_, &QAbstractButton::clicked, this, &GuidedWorkbenchDictationView::retry);
    connect(privateButton_, &QAbstractButton::clicked, this, &GuidedWorkbenchDictationView::togglePrivate);

    WorkbenchPageParts::addBackdrop(this);

    // Hero: the copy on the left, the illustration on the right while the page is wide.
    auto* copy = new QVBoxLayout;
    copy->setSpacing(8);
    copy->addWidget(label(QStringLiteral("DICTATE ANYWHERE"), 10, QFont::Bold, P::accentText()));
    copy->addWidget(label(QStringLiteral("Speak. Review. Insert."), 31, QFont::Bold, P::primaryText()));
    copy->addWidget(label(QStringLiteral("Use your shortcut in any text field. Tavo listens locally, shows live "
                                         "feedback, then inserts the finished text."),
                          14, QFont::Normal, P::secondaryText()));
    // Added to the layout's spacing of 8, this makes the gap 16; the 18 - 8 further down makes 18
    // in the same way.
    copy->addSpacing(16 - 8);
    copy->addWidget(configuredShortcutLabel_);
    copy->addWidget(handsFreeShortcutLabel_);
    copy->addSpacing(18 - 8);
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the hero.
    copy->addWidget(toggleButton_, 0, Qt::AlignLeft);
    copy->addStretch(1);
    auto* heroRow = new QHBoxLayout(heroCard_);
    heroRow->setContentsMargins(22, 20, 28, 20);
    heroRow->setSpacing(18);
    heroRow->addLayout(copy, 1);
    voiceVisual_->setFixedSize(182, 182);
    // No stretch factor: the illustration keeps its 182 and the copy takes the rest, or the whole
    // row once the illustration is hidden.
    heroRow->addWidget(voiceVisual_, 0, Qt::AlignVCenter);
    // The height is the same with and without the illustration, so switching the hero layout never
    // moves the cards below. Less the margins of 20 above and below, 215 remain for the
    // illustration's 182.
    heroCard_->setFixedHeight(255);

    auto* behavior = new QVBoxLayout;
    behavior->setSpacing(11);
    behavior->addWidget(label(QStringLiteral("Current behavior"), 18, QFont::DemiBold, P::primaryText()));
    // One pass for each entry of behaviorRows(). Texts stay empty until refreshBehavior() fills
    // them in.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        auto* name = label({}, 12.5, QFont::Medium, P::primaryText(), TavoLabel::Mode::singleLine);
        auto* value = label({}, 11.5, QFont::Normal, P::secondaryText(), TavoLabel::Mode::singleLine);
        name->setObjectName(QStringLiteral("tavo.workbench.dictation.behavior.%1.label").arg(i));
        value->setObjectName(QStringLiteral("tavo.workbench.dictation.behavior.%1.value").arg(i));
        row->addWidget(name);
        row->addStretch(1);
        row->addWidget(value);
        behavior->addLayout(row);
        // Label and value alternate in the list, so row 1 has its label at index 2 and its value
        // at index 3.
        behaviorValues_ << name << value;
    }
    auto* recovery = new QVBoxLayout;
    recovery->setSpacing(9);
    recovery->addWidget(label(QStringLiteral("Recovery & privacy"), 18, QFont::DemiBold, P::primaryText()));
    recovery->addWidget(label(QStringLiteral("These actions operate on Tavo’s exact last insertion."), 12,
                              QFont::Normal, P::secondaryText()));
    // No undo here: pressing a button brings this window to the front, and the text can only be
    // taken back from the field it went into, with that window in front (the tray menu's item).
    for (TavoActionButton* button : {retryButton_, privateButton_}) {
        button->setFixedWidth(190);
        recovery->addWidget(button, 0, Qt::AlignLeft);
    }
    TavoCardView* behaviorCard = cardWith(behavior);
    behaviorCard->setObjectName(QStringLiteral("tavo.workbench.dictation.behavior"));
    TavoCardView* recoveryCard = cardWith(recovery);
    recoveryCard->setObjectName(QStringLiteral("tavo.workbench.dictation.recovery"));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    for (TavoCardView* card : {behaviorCard, recoveryCard}) {
        // Equal height and equal stretch make the two cards a matching pair: 800 of width less the
        // 14 between them gives each 393.
        card->setFixedHeight(245);
        cards->addWidget(card, 1, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(TavoMetrics::pageInsets);
    column->setSpacing(14);
    column->addWidget(heroCard_);
    column->addLayout(cards);
    column->addStretch(1);

    // Has to follow the loop above, since it writes to the labels made there.
    refreshBehavior();
    // A change made in Settings shows here at once.
    NotificationCenter::shared().observe(Notification::settingsDidChange, this,
                                         [this](QObject*) { refreshBehavior(); });
    // usesCompactHero_ is still empty here, so this first call always takes effect. The
    // illustration stays hidden until a resize event reports a width of at least
    // compactBelowWidth.
    updateHeroLayout(true);
    // The page starts as idle with nothing to retry, until its owner reports the real state.
    update(DictationState::idle, false);
}

// Reads the settings afresh and touches only the shortcut line and the behavior rows. It does not
// depend on the dictation state, so it can run at any time once the constructor has made the
// labels.
void GuidedWorkbenchDictationView::refreshBehavior() {
    configuredShortcutLabel_->setText(QStringLiteral("Configured shortcut: ") +
                                      configuredInstruction(Settings::activationMode(), Settings::dictationShortcut()));
    const auto rows = behaviorRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        behaviorValues_[2 * i]->setText(rows[i].first);
        behaviorValues_[2 * i + 1]->setText(rows[i].second);
    }
}

// Hides QWidget::update(), so a plain repaint of this page has to be asked for as
// QWidget::update(). The state is not stored: everything that depends on it is set here, and the
// owner must call again whenever the state or the retry option changes.
void GuidedWorkbenchDictationView::update(DictationState state, bool canRetry) {
    handsFreeShortcutLabel_->setText(handsFreeText);
    // The summary follows changes made in Settings since the page was built.
    refreshBehavior();
    retryButton_->setEnabled(canRetry);
    // The session is looked up only here, so this title follows a session's start or end at the
    // next update(), not at a settings change.
    privateButton_->setTitle(PrivateSessionController::shared().isActive() ? QStringLiteral("End Private Session")
                                                                           : QStringLiteral("Start Private Session"));
    // These defaults describe a page that is ready to dictate; each case below changes only what
    // differs. Idle sets just the title, and recording leaves the button enabled because the same
    // button stops it.
    TavoVoiceVisualState visual = TavoVoiceVisualState::ready;
    QString title;
    bool enabled = true;
    switch (state) {
    case DictationState::noModel:
        visual = TavoVoiceVisualState::unavailable;
        title = QStringLiteral("Open Models");
        enabled = false;
        break;
    case DictationState::loadingModel:
        visual = TavoVoiceVisualState::loading;
        title = QStringLiteral("Loading…");
        enabled = false;
        break;
    case DictationState::idle: title = QStringLiteral("Try Dictation"); break;
    case DictationState::recording:
        visual = TavoVoiceVisualState::listening;
        title = QStringLiteral("Stop & Insert");
        break;
    case DictationState::transcribing:
        visual = TavoVoiceVisualState::transcribing;
        // With zero-wait chaining on, the button stays usable and offers another dictation while
        // this one is transcribed. With it off, the button is disabled and its title only reports
        // progress.
        enabled = Settings::enableZeroWaitChaining();
        title = enabled ? QStringLiteral("Try Another Dictation") : QStringLiteral("Transcribing…");
        break;
    }
    voiceVisual_->setVisualState(visual);
    toggleButton_->setTitle(title);
    toggleButton_->setEnabled(enabled);
}

void GuidedWorkbenchDictationView::updateHeroLayout(bool compact) {
    // An empty optional equals neither true nor false, so the first call passes. Later calls go on
    // only when the layout really changes, which spares the repeated work while a window is being
    // dragged.
    if (usesCompactHero_ == compact) return;
    usesCompactHero_ = compact;
    voiceVisual_->setVisible(!compact);
}

void GuidedWorkbenchDictationView::resizeEvent(QResizeEvent* event) {
    // Uses the event's new size: 819 is compact, 820 is not.
    updateHeroLayout(event->size().width() < compactBelowWidth);
    QWidget::resizeEvent(event);
}

void GuidedWorkbenchDictationView::showEvent(QShowEvent* event) {
    // A page that comes back into view rereads the settings, whoever changed them in the meantime.
    refreshBehavior();
    QWidget::showEvent(event);
}

// The three actions below can also be called directly, and then the enabled state of the buttons
// is not consulted. An unset callback makes an action do nothing, where calling an empty
// std::function would throw.
void GuidedWorkbenchDictationView::toggle() {
    if (onToggleDictation) onToggleDictation();
}
void GuidedWorkbenchDictationView::retry() {
    if (onRetry) onRetry();
}
void GuidedWorkbenchDictationView::togglePrivate() {
    if (onPrivateSession) onPrivateSession();
}

} // namespace tavo
