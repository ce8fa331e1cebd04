/*
 * Builds the start page from a hero, four workflow cards and a list of setup checks, and fills it
 * from a checkup snapshot. The constructor makes the widgets and wires each button to a small
 * method that passes the click to an optional callback. update() then derives every status text,
 * colour and row from the snapshot and the settings, hiding checks that have passed. Cards and
 * rows are addressed by position, so their order must agree between construction, wiring and
 * update(). Resizing switches the hero's artwork on or off and keeps the column centred.
 */
#include "workbench/GuidedWorkbenchHomeView.h"

#include "core/Settings.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoMetrics.h"
#include "ui/TavoPalette.h"
#include "workbench/WorkbenchPageParts.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

namespace tavo {

namespace P = TavoPalette;
using WorkbenchPageParts::label;

namespace {

// Its colour tells passed (accent) from open (khaki).
using WorkbenchPageParts::Dot;

} // namespace

// One workflow card: a glyph and title, a short description, and a footer with a status and a
// button. The parts that change are public so that the page can connect the button; status changes
// go through updateStatus().
class GuidedWorkbenchCapabilityCard : public TavoCardView {
public:
    GuidedWorkbenchCapabilityCard(TavoCapabilityVisualKind kind, const QString& title, const QString& detail,
                                  const QString& actionTitle, TavoActionButton::Kind buttonKind, const QString& id) {
        // Set first, because the names of the parts below are derived from it. An id of "meeting"
        // gives the card "tavo.workbench.home.capability.meeting", its status the same name plus
        // ".status", and the button "tavo.workbench.home.meeting".
        setObjectName(QStringLiteral("tavo.workbench.home.capability.%1").arg(id));
        // Wraps in a narrow card rather than lose its end.
        statusLabel = label({}, 10.5, QFont::DemiBold, P::secondaryText());
        statusLabel->setObjectName(objectName() + QStringLiteral(".status"));
        statusDot = new Dot(6, P::accentText());
        statusDot->setObjectName(objectName() + QStringLiteral(".status-dot"));
        actionButton = new TavoActionButton(actionTitle, buttonKind);
        actionButton->setObjectName(QStringLiteral("tavo.workbench.home.%1").arg(id));
        actionButton->setTitleFont(TavoFont::system(12.5, QFont::DemiBold));
        actionButton->setFixedHeight(34);

        auto* glyph = new TavoCapabilityGlyphView(kind);
        glyph->setObjectName(objectName() + QStringLiteral(".visual"));
        auto* header = new QHBoxLayout;
        header->setSpacing(9);
        header->addWidget(glyph, 0, Qt::AlignVCenter);
        header->addWidget(label(title, 15.5, QFont::DemiBold, P::primaryText(), TavoLabel::Mode::singleLine), 1,
                          Qt::AlignVCenter);
        auto* detailLabel = label(detail, 11.5, QFont::Normal, P::secondaryText());
        // The card's height is fixed, so a long description must not grow and push the footer out.
        detailLabel->setMaximumLines(2);
        auto* footer = new QHBoxLayout;
        footer->setSpacing(8);
        auto* status = new QHBoxLayout;
        status->setSpacing(7);
        status->addWidget(statusDot, 0, Qt::AlignVCenter);
        status->addWidget(statusLabel, 1, Qt::AlignVCenter);
        // The status takes the width the button leaves, so in a narrow card its text wraps and the
        // button keeps its size.
        footer->addLayout(status, 1);
        footer->addWidget(actionButton, 0, Qt::AlignVCenter);
        auto* body = new QVBoxLayout(this);
        body->setContentsMargins(16, 15, 16, 14);
        body->setSpacing(8);
        body->addLayout(header);
        body->addWidget(detailLabel);
        // Pushes the footer to the bottom edge, so the buttons of neighbouring cards line up
        // whatever the length of their descriptions.
        body->addStretch(1);
        body->addLayout(footer);
        setFixedHeight(148);
    }

    // Sets text and dot together in one colour, accent for ready and khaki otherwise, so the two
    // cannot disagree. The label and the dot start in different colours, and the first call brings
    // them into line.
    void updateStatus(const QString& text, bool ready) {
        const QColor& color = ready ? P::accentText() : P::khaki();
        statusLabel->setText(text);
        statusLabel->setTextColor(color);
        statusDot->setColor(color);
    }

    TavoLabel* statusLabel = nullptr;
    Dot* statusDot = nullptr;
    TavoActionButton* actionButton = nullptr;
};

// One setup check in a line: dot, title, value and button, in columns of fixed width so that the
// rows align with each other. The page sets onActivate for the click and calls show() whenever the
// check's result changes.
class GuidedWorkbenchReadinessRow : public QWidget {
public:
    GuidedWorkbenchReadinessRow(const QString& title, const QString& id) : title_(title) {
        setObjectName(QStringLiteral("tavo.workbench.home.readiness.%1").arg(id));
        dot = new Dot(8, P::accentText());
        auto* titleLabel = label(title, 12.5, QFont::Medium, P::primaryText(), TavoLabel::Mode::singleLine);
        titleLabel->setObjectName(objectName() + QStringLiteral(".title"));
        // The value column is wide enough for "Downloading · 100%" in the interface font.
        titleLabel->setFixedWidth(120);
        valueLabel =
            label(QStringLiteral("Not checked"), 11.5, QFont::Normal, P::secondaryText(), TavoLabel::Mode::singleLine);
        valueLabel->setObjectName(objectName() + QStringLiteral(".value"));
        valueLabel->setFixedWidth(120);
        actionButton = new TavoActionButton(QStringLiteral("Open"), TavoActionButton::Kind::hardware);
        actionButton->setObjectName(objectName() + QStringLiteral(".action"));
        // onActivate is looked up at the click, so the page can set it after the row is built. The
        // button is a child of the row, so the connection goes away with the row that the lambda
        // points to.
        QObject::connect(actionButton, &QAbstractButton::clicked, actionButton, [this] {
            if (onActivate) onActivate();
        });
        // The container stays visible when the button is hidden and so keeps its place in the row.
        // A hidden widget placed directly in the layout would give up its space.
        auto* container = new QWidget;
        container->setFixedSize(104, 30);
        auto* pin = new QVBoxLayout(container);
        pin->setContentsMargins(0, 0, 0, 0);
        // Every row button is 104 × 30 whatever its title.
        actionButton->setFixedSize(104, 30);
        pin->addWidget(actionButton);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addWidget(titleLabel, 0, Qt::AlignVCenter);
        row->addWidget(valueLabel, 0, Qt::AlignVCenter);
        row->addWidget(container, 0, Qt::AlignVCenter);
        row->addStretch(1);
        setFixedHeight(32);
    }

    // Shows one state: the dot's colour, the value and the button (hidden when `button` is empty).
    // Several rows' buttons read the same ("Test", "Fix"): a screen reader tells them apart by
    // what they check, `subject` when given, else the row's title.
    void show(bool passed, const QString& value, const QString& button, const QString& subject = {}) {
        // A passed check disappears from the list. Its dot, value and button are still set below,
        // so the row is up to date if it comes back.
        setVisible(!passed);
        dot->setColor(passed ? P::accentText() : P::khaki());
        valueLabel->setText(value);
        // An empty title means "no button": the old title stays on the button, which the next line
        // hides.
        if (!button.isEmpty()) actionButton->setTitle(button);
        actionButton->setVisible(!button.isEmpty());
        actionButton->setAccessibleDescription(subject.isEmpty() ? title_ : subject);
    }

    std::function<void()> onActivate;
    Dot* dot = nullptr;
    TavoLabel* valueLabel = nullptr;
    TavoActionButton* actionButton = nullptr;

private:
    QString title_;
};

// The order of the steps matters. The labels, the readiness card and its rows are made first
// because the make functions place them; the first layout and status calls come last because they
// need what the make functions create.
GuidedWorkbenchHomeView::GuidedWorkbenchHomeView() {
    setObjectName(QStringLiteral("tavo.workbench.home"));
    homeTitleLabel_ = label(QStringLiteral("Your voice, ready to work."), 31, QFont::Bold, P::primaryText());
    homeTitleLabel_->setObjectName(QStringLiteral("tavo.workbench.home.title"));
    shortcutHelpLabel_ = label({}, 11.5, QFont::Normal, P::secondaryText());
    shortcutHelpLabel_->setObjectName(QStringLiteral("tavo.workbench.home.shortcut-help"));
    readinessDetailLabel_ =
        label(QStringLiteral("Only unfinished checks appear here."), 12, QFont::Normal, P::secondaryText());
    readinessCard_ = new TavoCardView;
    // The position in this list is the row's index in the handlers below and in update(), so a
    // reordering has to be made in all three places.
    const std::array<std::pair<QString, QString>, 5> rowSpecs{{
        {QStringLiteral("Microphone"), QStringLiteral("microphone")},
        {QStringLiteral("Accessibility"), QStringLiteral("accessibility")},
        {QStringLiteral("Local model"), QStringLiteral("model")},
        {QStringLiteral("Dictation shortcut"), QStringLiteral("shortcut")},
        {QStringLiteral("First dictation"), QStringLiteral("first-dictation")},
    }};
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i] = new GuidedWorkbenchReadinessRow(rowSpecs[i].first, rowSpecs[i].second);

    WorkbenchPageParts::addBackdrop(this);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(makeHero());
    column->addWidget(makeCapabilities());
    column->addWidget(makeReadinessCard());
    column->addStretch(1);
    // The column is centred and never wider than 1180.
    pageLayout_ = new QHBoxLayout(this);
    pageLayout_->setContentsMargins(TavoMetrics::pageInsets);
    // Has no alignment, so the column fills the space between the side margins. It is those
    // margins, set again in resizeEvent(), that limit its width.
    pageLayout_->addWidget(WorkbenchPageParts::wrap(column), 1);

    // The handlers are stored in the rows, so they hold a guarded pointer that turns null once the
    // page is destroyed; an activation after that does nothing.
    const QPointer<GuidedWorkbenchHomeView> self(this);
    rows_[0]->onActivate = [self] {
        if (self) self->openCheckup();
    };
    rows_[1]->onActivate = [self] {
        if (!self) return;
        // Without a direct way to fix the permission, the click leads to the checkup instead of
        // going nowhere.
        if (self->onFixAccessibility)
            self->onFixAccessibility();
        else
            self->openCheckup();
    };
    rows_[2]->onActivate = [self] {
        if (self && self->onOpenModels) self->onOpenModels();
    };
    rows_[3]->onActivate = [self] {
        if (self) self->openCheckup();
    };
    rows_[4]->onActivate = [self] {
        if (self) self->startDictation();
    };

    // Needs the artwork and row that makeHero() stored. This first call hides the artwork, and a
    // resize event with enough width brings it back.
    updateHeroLayout(true);
    // Until the owner passes a real snapshot, the page shows a default one that reports the model
    // chosen in the settings as unavailable.
    TavoCheckupSnapshot initial;
    initial.modelStatus = ModelPreparationStatus::unavailable(Settings::transcriptionModel());
    // Must come after the layouts are in place: update() makes rows and the readiness card
    // visible, and a widget without a parent would open as a window of its own.
    update(initial);
}

// Nothing is deleted by hand, because the cards and rows are widgets in the page's layouts and Qt
// destroys them with their parent.
GuidedWorkbenchHomeView::~GuidedWorkbenchHomeView() = default;

// Places the title and shortcut labels that the constructor has already made, and stores the
// artwork view and the row for updateHeroLayout().
QWidget* GuidedWorkbenchHomeView::makeHero() {
    auto* copy = new QVBoxLayout;
    copy->setSpacing(7);
    copy->addWidget(label(QStringLiteral("TAVO · FULLY LOCAL"), 10, QFont::Bold, P::accentText()));
    copy->addWidget(homeTitleLabel_);
    copy->addWidget(
        label(QStringLiteral("Choose a workflow. Tavo keeps your voice, recordings, and words on this computer."), 14,
              QFont::Normal, P::secondaryText()));
    copy->addWidget(shortcutHelpLabel_);

    heroArtworkView_ = new TavoDecorativeImageView;
    heroArtworkView_->setObjectName(QStringLiteral("tavo.workbench.home.hero"));
    heroArtworkView_->setScaling(TavoDecorativeImageView::Scaling::proportionallyUpOrDown);
    const QImage artwork = BundleResources::image(QStringLiteral("VoiceStudioHero"));
    // If the image is missing, the view stays blank and still takes its share of the row.
    if (!artwork.isNull()) heroArtworkView_->setImage(QPixmap::fromImage(artwork));
    // With an ignored width the picture's own size has no say, so a large image cannot force the
    // page to be wide. The equal stretch factors alone divide the row: a card 842 wide has 842 -
    // 24 - 18 = 800 left, 400 for each side.
    heroArtworkView_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    auto* card = new TavoCardView;
    card->setObjectName(QStringLiteral("tavo.workbench.home.hero-card"));
    card->setFixedHeight(176);
    auto* row = new QHBoxLayout(card);
    heroRow_ = row;
    // The right margin of 0 lets the artwork run to the card's edge; the compact layout changes
    // it.
    row->setContentsMargins(24, 0, 0, 0);
    row->setSpacing(18);
    auto* copyHolder = WorkbenchPageParts::wrap(copy);
    row->addWidget(copyHolder, 1, Qt::AlignVCenter);
    // The artwork takes the card's right half, top to bottom.
    row->addWidget(heroArtworkView_, 1);
    return card;
}

// Creates the four cards and puts them in a grid of two by two. The index of a card is also what
// the connections below and update() go by.
QWidget* GuidedWorkbenchHomeView::makeCapabilities() {
    using K = TavoActionButton::Kind;
    capabilities_[0] = new GuidedWorkbenchCapabilityCard(
        TavoCapabilityVisualKind::dictation, QStringLiteral("Dictate anywhere"),
        QStringLiteral("Speak into any app. Tavo transcribes and inserts your words locally."),
        QStringLiteral("Try Dictation"), K::primary, QStringLiteral("dictation"));
    capabilities_[1] = new GuidedWorkbenchCapabilityCard(
        TavoCapabilityVisualKind::meeting, QStringLiteral("Capture a meeting"),
        QStringLiteral("Record microphone and system audio, then review, edit, and export the result."),
        QStringLiteral("Capture Meeting"), K::hardware, QStringLiteral("meeting"));
    capabilities_[2] = new GuidedWorkbenchCapabilityCard(
        TavoCapabilityVisualKind::audioFile, QStringLiteral("Transcribe a recording"),
        QStringLiteral("Open an audio file, refine its local transcript, and export clean text."),
        QStringLiteral("Transcribe Audio"), K::hardware, QStringLiteral("audio"));
    capabilities_[3] = new GuidedWorkbenchCapabilityCard(
        TavoCapabilityVisualKind::voiceStudio, QStringLiteral("Create in your voice"),
        QStringLiteral("Record a private voice sample and turn written text into speech on this computer."),
        QStringLiteral("Open Voice Studio"), K::hardware, QStringLiteral("voice"));
    connect(capabilities_[0]->actionButton, &QAbstractButton::clicked, this, &GuidedWorkbenchHomeView::startDictation);
    connect(capabilities_[1]->actionButton, &QAbstractButton::clicked, this, &GuidedWorkbenchHomeView::openMeeting);
    connect(capabilities_[2]->actionButton, &QAbstractButton::clicked, this, &GuidedWorkbenchHomeView::openAudioFile);
    connect(capabilities_[3]->actionButton, &QAbstractButton::clicked, this, &GuidedWorkbenchHomeView::openVoiceStudio);

    auto* grid = new QVBoxLayout;
    grid->setSpacing(14);
    for (int r = 0; r < 2; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        // Row 0 takes cards 0 and 1, row 1 takes cards 2 and 3. Equal stretch factors give both
        // cards in a row the same width.
        row->addWidget(capabilities_[2 * r], 1, Qt::AlignTop);
        row->addWidget(capabilities_[2 * r + 1], 1, Qt::AlignTop);
        grid->addLayout(row);
    }
    QWidget* holder = WorkbenchPageParts::wrap(grid);
    holder->setObjectName(QStringLiteral("tavo.workbench.home.capabilities"));
    return holder;
}

// Fills the card the constructor made. Its height is left free, because hidden rows take no space
// and the card should shrink as checks pass.
QWidget* GuidedWorkbenchHomeView::makeReadinessCard() {
    readinessCard_->setObjectName(QStringLiteral("tavo.workbench.home.readiness-card"));
    auto* copy = new QVBoxLayout;
    copy->setSpacing(5);
    copy->addWidget(label(QStringLiteral("Finish setup"), 16, QFont::DemiBold, P::primaryText()));
    copy->addWidget(readinessDetailLabel_);
    QWidget* copyHolder = WorkbenchPageParts::wrap(copy);
    copyHolder->setObjectName(QStringLiteral("tavo.workbench.home.readiness-copy"));
    auto* list = new QVBoxLayout;
    list->setSpacing(4);
    for (GuidedWorkbenchReadinessRow* row : rows_)
        list->addWidget(row);
    QWidget* listHolder = WorkbenchPageParts::wrap(list);
    listHolder->setObjectName(QStringLiteral("tavo.workbench.home.readiness-list"));
    // Exactly one row's width: 8 for the dot, 120 for the title, 120 for the value, 104 for the
    // button and three gaps of 8 make 376. A change to a column in the row has to be carried over
    // to this number.
    listHolder->setFixedWidth(376);
    auto* body = new QVBoxLayout(readinessCard_);
    body->setContentsMargins(18, 16, 18, 14);
    body->setSpacing(10);
    body->addWidget(copyHolder);
    body->addWidget(listHolder, 0, Qt::AlignLeft);
    return readinessCard_;
}

// Replaces the whole status display from one snapshot, so calls need no particular order and
// nothing of an earlier result remains visible. It hides QWidget::update(), so a repaint of the
// page has to name the base class. The shortcut and its help text are read from the settings each
// time, which means a changed shortcut shows at the next call.
void GuidedWorkbenchHomeView::update(const TavoCheckupSnapshot& snapshot) {
    const DictationShortcut shortcut = Settings::dictationShortcut();
    shortcutHelpLabel_->setText(QStringLiteral("In any text field: ") +
                                configuredInstruction(Settings::activationMode(), shortcut));
    // Permission alone is not enough; the input must also have responded. The microphone row below
    // tells these two cases apart.
    const bool microphoneReady = snapshot.microphoneAuthorized && snapshot.inputResponding;
    const bool modelReady = snapshot.modelStatus.isReady();
    const bool allPassed = snapshot.allPassed();
    readinessCard_->setVisible(!allPassed);

    // Each card is judged by what its status text speaks of: dictation by the complete checkup,
    // meetings by the microphone, recordings by the model. With a working microphone and no model,
    // the meeting card shows ready while the recording card asks for a model.
    capabilities_[0]->updateStatus(allPassed ? QStringLiteral("Ready · ") + shortcut.displayString()
                                             : QStringLiteral("Checkup incomplete"),
                                   allPassed);
    capabilities_[1]->updateStatus(microphoneReady ? QStringLiteral("Microphone ready")
                                                   : QStringLiteral("Microphone setup needed"),
                                   microphoneReady);
    capabilities_[2]->updateStatus(
        modelReady ? QStringLiteral("Local model ready") : QStringLiteral("Choose a local model"), modelReady);
    // Depends on nothing in the snapshot, so this card always shows the ready colour.
    capabilities_[3]->updateStatus(QStringLiteral("Private and fully local"), true);

    const QString ready = QStringLiteral("Ready");
    // Three outcomes: ready hides the row; permission without a responding input shows "Test
    // input" with "Test"; no permission shows "Permission needed" with "Fix", whatever the input
    // reports.
    rows_[0]->show(microphoneReady,
                   microphoneReady                 ? ready
                   : snapshot.microphoneAuthorized ? QStringLiteral("Test input")
                                                   : QStringLiteral("Permission needed"),
                   microphoneReady                 ? QString()
                   : snapshot.microphoneAuthorized ? QStringLiteral("Test")
                                                   : QStringLiteral("Fix"));
    rows_[1]->show(snapshot.accessibilityAuthorized,
                   snapshot.accessibilityAuthorized ? ready : QStringLiteral("Permission needed"),
                   snapshot.accessibilityAuthorized ? QString() : QStringLiteral("Fix"));
    // While the model is not ready, the model status supplies the wording, so this row can show
    // progress as well as a plain failure.
    rows_[2]->show(modelReady, modelReady ? ready : snapshot.modelStatus.checkupDetail(),
                   modelReady ? QString() : QStringLiteral("Models"));
    // The last argument adds the configured keys to the button's accessible description, so a
    // screen reader also says which shortcut is to be tested.
    rows_[3]->show(snapshot.shortcutVerified,
                   snapshot.shortcutVerified ? shortcut.displayString() : QStringLiteral("Needs test"),
                   snapshot.shortcutVerified ? QString() : QStringLiteral("Test"),
                   QStringLiteral("Dictation shortcut ") + shortcut.displayString());
    // The first dictation starts from the dictation card's button, never from this row.
    rows_[4]->show(snapshot.firstDictationCompleted,
                   snapshot.firstDictationCompleted ? QStringLiteral("Completed") : QStringLiteral("Not completed"),
                   {});
}

void GuidedWorkbenchHomeView::updateHeroLayout(bool compact) {
    // An empty optional equals neither value, so the constructor's call always goes through; later
    // calls with an unchanged layout stop here.
    if (usesCompactHero_ == compact) return;
    usesCompactHero_ = compact;
    heroArtworkView_->setVisible(!compact);
    // Without the artwork the copy keeps 24 from the card's trailing edge.
    heroRow_->setContentsMargins(24, 0, compact ? 24 : 0, 0);
}

void GuidedWorkbenchHomeView::resizeEvent(QResizeEvent* event) {
    updateHeroLayout(event->size().width() < compactBelowWidth);
    // The column is centred and never wider than 1180.
    const int side = std::max(24, (event->size().width() - maximumColumnWidth) / 2);
    pageLayout_->setContentsMargins(side, 24, side, 24);
    QWidget::resizeEvent(event);
}

// The methods from here on are the page's outgoing actions. Each does nothing while its callback
// is unset, since calling an empty std::function would throw.
void GuidedWorkbenchHomeView::startDictation() {
    if (onStartDictation) onStartDictation();
}
void GuidedWorkbenchHomeView::openMeeting() {
    if (onOpenMeeting) onOpenMeeting();
}
void GuidedWorkbenchHomeView::openVoiceStudio() {
    if (onOpenVoiceStudio) onOpenVoiceStudio();
}
void GuidedWorkbenchHomeView::openAudioFile() {
    if (onOpenAudioFile) onOpenAudioFile();
}
// Shared by the microphone and shortcut rows, and by the accessibility row when it has no fix
// callback of its own.
void GuidedWorkbenchHomeView::openCheckup() {
    if (onOpenCheckup) onOpenCheckup();
}

} // namespace tavo
