/*
 * Builds the Voice Studio page, owns its state and keeps the controls in line with that state. The
 * constructor creates the window and the widgets before the first refresh, because apply writes to
 * them without checking. After that, an action changes members such as profile_ or
 * generationFeedback_ and calls refreshState, which gathers facts, lets presentVoiceStudio decide
 * and applies the result. The same page can sit in its own window or be lent to a host, so one set
 * of widgets and one state serve both places.
 */
#include "voice/studio/VoiceStudioWindowController.h"

#include "core/SerialQueue.h"
#include "core/TranscriptionModel.h"
#include "platform/AudioFileLoader.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "ui/BundleResources.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/SherpaOnnxVoiceRuntime.h"
#include "voice/VoiceAudioExport.h"
#include "voice/VoiceModelDownload.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWidgets.h"
#include "voice/studio/VoiceStudioWorkflowRail.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tavo {

namespace P = TavoPalette;
using VoiceStudioWidgets::makeBar;

// Defined here, where the recorder's full type is known: destroying or replacing a unique_ptr to
// it needs the complete class.
VoiceStudioServices::VoiceStudioServices() = default;
VoiceStudioServices::~VoiceStudioServices() = default;
VoiceStudioServices::VoiceStudioServices(VoiceStudioServices&&) noexcept = default;
VoiceStudioServices& VoiceStudioServices::operator=(VoiceStudioServices&&) noexcept = default;

// Wires the page to the real runtime, sound server and model store. The controller takes these as
// a value, so it can be built with others instead.
VoiceStudioServices VoiceStudioServices::forThisComputer() {
    VoiceStudioServices services;
    services.runtime = std::make_shared<SherpaOnnxVoiceRuntime>();
    services.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    services.modelHub = defaultModelHub();
    services.manifest = VoiceModelStore::files();
    // The file is loaded as mono at the export rate and the player is told the same rate. The two
    // must agree, or audio would play at the wrong speed and pitch. The controller catches a
    // TavoError thrown from here and shows it.
    services.openPlayer = [](const QString& path) {
        return SoundServer::makePlayer(AudioFileLoader::loadMono(path, VoiceAudioExport::sampleRate),
                                       VoiceAudioExport::sampleRate);
    };
    return services;
}

// Deletion waits for the event loop, so an object can be let go while one of its own signals or
// events is still being handled. Null is accepted.
void VoiceStudioWindowController::DeleteLater::operator()(QObject* object) const {
    if (object) object->deleteLater();
}

// The standalone window: asks the page before it closes.
class VoiceStudioWindowController::Window : public QWidget {
public:
    // Keeps a plain reference, which holds because the page owns this window through window_ and
    // so outlives it.
    explicit Window(VoiceStudioWindowController& page) : page_(page) {}

protected:
    // An ignored close event leaves the window open; the page has by then written the reason into
    // its quality line.
    void closeEvent(QCloseEvent* event) override {
        if (page_.windowShouldClose())
            event->accept();
        else
            event->ignore();
    }

private:
    VoiceStudioWindowController& page_;
};

namespace {

// Makes a label without a parent. The layout it is added to gives it one, and with that an owner,
// so a label made here has to go into a layout.
TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& colour, int maximumLines = 0) {
    auto* view = new TavoLabel(text, TavoLabel::Mode::wrapping);
    view->setFont(TavoFont::system(size, weight));
    view->setTextColor(colour);
    view->setMaximumLines(maximumLines);
    return view;
}

// The presenter names tones rather than colours, which keeps the palette out of its rules; this is
// where a tone becomes a colour.
QColor toneColour(VoiceStudioTone tone) {
    return tone == VoiceStudioTone::accent ? P::accentText() : P::secondaryText();
}

// Passing the card to the layout installs it there, and a widget can have one layout, so call this
// once per card.
QVBoxLayout* stackIn(QWidget* card, int left, int top, int right, int bottom, int spacing) {
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The parameter is moved into services_, so the later initialisers must read the member, not the
// emptied parameter. This relies on services_ being initialised before the engine that takes its
// runtime and manifest. The saved voice is loaded here too, so the first refresh already knows it.
VoiceStudioWindowController::VoiceStudioWindowController(VoiceStudioServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      synthesisEngine_(std::make_unique<LocalVoiceSynthesisEngine>(services_.runtime, services_.manifest)),
      exportQueue_(std::make_unique<SerialQueue>(QStringLiteral("tavo.voice-export"))),
      profile_(VoiceProfileStore::load()) {
    // Services handed in without a recorder get the real one. The recording code and the
    // destructor use the recorder without a null check.
    if (!services_.recorder) services_.recorder = std::make_unique<AudioRecorder>(SoundServer::makeCapture());
    // Five ticks a second keep the whole-second clock current and end an overlong take within
    // about 0.2 s of its limit.
    recordingTimer_.setInterval(200);
    connect(&recordingTimer_, &QTimer::timeout, this, &VoiceStudioWindowController::updateRecordingTimer);
    // Only the interval is set here. The timer's handler is connected by startPlaybackTimer when a
    // playback begins.
    playbackTimer_.setInterval(100);

    window_ = std::make_unique<Window>(*this);
    window_->setWindowTitle(QStringLiteral("Tavo Voice Studio"));
    window_->resize(pageWidth, 930);
    window_->setMinimumSize(1020, 930);
    // The order matters: buildContent creates the labels and buttons,
    // updateEnrollmentModePresentation fills the passage into one of them, and refreshState then
    // writes to the rest.
    buildContent();
    updateEnrollmentModePresentation();
    refreshState();
}

VoiceStudioWindowController::~VoiceStudioWindowController() {
    // Nothing may reach back into a page being destroyed.
    if (content_) content_->removeEventFilter(this);
    // The handler goes before the recorder is stopped, so no further block posts a level for this
    // page. Samples of a running take are thrown away.
    services_.recorder->setSamplesHandler(nullptr);
    if (recordingStartedAt_) (void)services_.recorder->stop();
    // A running synthesis is asked to cancel, and the download and verification tasks are released
    // while the other members still exist.
    if (synthesisJob_) synthesisJob_->cancel();
    downloadTask_.reset();
    verificationTask_.reset();
}

// Opens the page in its own window. The voice is read from the store again, so a change made there
// since the last display appears. Without a prefilled text the editor keeps what it holds.
void VoiceStudioWindowController::show(const std::optional<QString>& prefilledText) {
    profile_ = VoiceProfileStore::load();
    selectedEnrollmentMode_ = VoiceEnrollmentMode::quick;
    updateEnrollmentModePresentation();
    if (prefilledText) prefillEditor(*prefilledText);
    // Comes after prefillEditor, which leaves its message in generationFeedback_ and relies on
    // this refresh to show it and to update the Generate button.
    refreshState();
    // Content that was hosted elsewhere comes back into the window.
    content_.reclaim();
    // If the content was not lent out it may already be in the scroll area, and then there is
    // nothing to set.
    if (windowScroll_->widget() != content_) windowScroll_->setWidget(content_);
    WindowPlacement::showCentred(*window_);
}

// Hands the page to a host. takeWidget releases it from the scroll area without deleting it,
// whereas leaving it there would tie it to the window. When the page is not in the window, that
// step is skipped.
QWidget* VoiceStudioWindowController::takeContentForEmbedding() {
    if (windowScroll_->widget() == content_) windowScroll_->takeWidget();
    return content_.lend();
}

// Refreshes the page as show does, but leaves the content where it is and opens no window.
void VoiceStudioWindowController::prepareForEmbeddedDisplay(const std::optional<QString>& prefilledText) {
    profile_ = VoiceProfileStore::load();
    selectedEnrollmentMode_ = VoiceEnrollmentMode::quick;
    updateEnrollmentModePresentation();
    if (prefilledText) prefillEditor(*prefilledText);
    refreshState();
}

// Sets the mode to quick and lays out the passage afresh, one text block per line of the script.
void VoiceStudioWindowController::updateEnrollmentModePresentation() {
    selectedEnrollmentMode_ = VoiceEnrollmentMode::quick;
    enrollmentModeDetailLabel_->setText(
        QStringLiteral("Read all three sentences exactly as written. It takes about 10–15 seconds."));
    const QString& passage = selectedEnrollmentMode_ == VoiceEnrollmentMode::quick
                                 ? VoiceProfileStore::quickEnrollmentScript()
                                 : VoiceProfileStore::fullEnrollmentScript();
    // Clearing leaves one empty block, which the first paragraph fills.
    scriptView_->clear();
    QTextCursor cursor(scriptView_->document());
    QTextBlockFormat block;
    block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(8);
    QTextCharFormat characters;
    characters.setFont(TavoFont::system(15));
    characters.setForeground(P::primaryText());
    // That existing block is formatted directly, since insertBlock formats only the blocks it
    // adds.
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(characters);
    const QStringList paragraphs = passage.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Skipped for the first paragraph, or the passage would open with an empty line. Three
        // paragraphs need two new blocks.
        if (i > 0) cursor.insertBlock(block, characters);
        cursor.insertText(paragraphs[i], characters);
    }
    // Brings the view back to the first sentence, wherever it was scrolled before.
    scriptView_->moveCursor(QTextCursor::Start);
    scriptView_->verticalScrollBar()->setValue(0);
}

// Puts text into the editor on behalf of the program. The caller must refresh afterwards; both
// show and prepareForEmbeddedDisplay do.
void VoiceStudioWindowController::prefillEditor(const QString& text) {
    // With signals on, setPlainText would run textDidChange, which clears the feedback and
    // refreshes the page before the new message is set. The character count therefore has to be
    // updated by hand below.
    editor_->blockSignals(true);
    editor_->setPlainText(text);
    editor_->blockSignals(false);
    editor_->moveCursor(QTextCursor::Start);
    editor_->verticalScrollBar()->setValue(0);
    characterCountLabel_->setText(VoiceStudioTexts::characterCount(text));
    generationFeedback_ = QStringLiteral("Selection added. Review or edit it, then choose Generate in My Voice.");
}

// Feedback belongs to the text it was given for, so an edit drops it and the stock line returns.
// The refresh also switches Generate when the text becomes blank or stops being so.
void VoiceStudioWindowController::textDidChange() {
    characterCountLabel_->setText(VoiceStudioTexts::characterCount(editor_->toPlainText()));
    generationFeedback_.reset();
    refreshState();
}

// Applies the same rule as the presenter's recordEnabled, consent or a saved voice, without a full
// refresh. Keep the two in step, or the button would change at the next refresh.
void VoiceStudioWindowController::consentChanged() {
    recordButton_->setEnabled(consentCheckbox_->isChecked() || profile_.has_value());
}

// Closing is refused only during a recording. A take waiting to be saved does not hold the window
// open.
bool VoiceStudioWindowController::windowShouldClose() {
    if (!recordingStartedAt_) return true;
    qualityLabel_->setText(QStringLiteral("Stop the voice recording before closing Voice Studio."));
    return false;
}

// Copies the state into one plain value, so the presenter works without widgets or stores of the
// page. A new condition for the page starts here, as a new fact.
VoiceStudioFacts VoiceStudioWindowController::facts() const {
    VoiceStudioFacts f;
    f.profile = profile_;
    // The store is asked on each refresh instead of keeping a flag, so files added or removed
    // meanwhile are noticed.
    f.engineInstalled = VoiceModelStore::isInstalled(services_.manifest);
    // The task's existence is the installing flag: the page shows an installation until
    // downloadTask_ is released.
    f.installing = downloadTask_ != nullptr;
    f.generating = generating_;
    f.recording = recordingStartedAt_.has_value();
    f.takePending = recordingSamples_.has_value();
    f.hasOutput = generatedAudioURL_.has_value();
    // Spaces and line breaks alone count as no text, so they do not enable Generate.
    f.hasText = !editor_->toPlainText().trimmed().isEmpty();
    f.consentChecked = consentCheckbox_->isChecked();
    f.selectedMode = selectedEnrollmentMode_;
    f.voiceFeedback = voiceFeedback_;
    f.modelFeedback = modelFeedback_;
    f.generationFeedback = generationFeedback_;
    return f;
}

// Call this after changing a member that facts reads. Repeating it with unchanged facts does no
// harm, since the controls receive the same values.
void VoiceStudioWindowController::refreshState() { apply(presentVoiceStudio(facts())); }

// Copies a presentation onto the widgets and takes no decisions of its own. Optional texts are
// written only when present; the plain fields are written on each pass. The two progress bars, the
// Cancel button and the character count are not covered, so the code that changes them must look
// after them.
void VoiceStudioWindowController::apply(const VoiceStudioPresentation& p) {
    // Voice card.
    profileStatusLabel_->setText(p.profileStatus);
    profileStatusLabel_->setTextColor(toneColour(p.profileStatusTone));
    if (p.voiceName) voiceNameField_->setText(*p.voiceName);
    voiceNameField_->setEnabled(p.nameEditable);
    if (p.quality) qualityLabel_->setText(*p.quality);
    qualityLabel_->setTextColor(toneColour(p.qualityTone));
    // The box is checked here but not unchecked, so after a voice is deleted consent stays given
    // and the user may clear it. Checking it emits toggled and runs consentChanged, which agrees
    // with the value set below because a voice is saved.
    if (p.consentForcedOn) consentCheckbox_->setChecked(true);
    consentCheckbox_->setEnabled(!p.consentForcedOn);
    for (QWidget* view : {static_cast<QWidget*>(enrollmentModeDetailLabel_), static_cast<QWidget*>(scriptView_)}) {
        view->setProperty("tavoOpacity", p.scriptOpacity);
        QPalette palette = view->palette();
        // Starts from the palette's colour, not from the view's present one. Otherwise repeated
        // refreshes would multiply the alpha: 0.7, then 0.49, and so on.
        const QColor text = P::withAlpha(view == scriptView_ ? P::primaryText() : P::secondaryText(), p.scriptOpacity);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        view->setPalette(palette);
    }
    if (p.recordTitle) recordButton_->setTitle(*p.recordTitle);
    recordButton_->setEnabled(p.recordEnabled);
    saveVoiceButton_->setVisible(p.saveVisible);
    playReferenceButton_->setVisible(p.previewVisible);
    deleteVoiceButton_->setVisible(p.deleteVisible);

    // Engine card.
    if (p.modelStatus) modelStatusLabel_->setText(*p.modelStatus);
    modelButton_->setTitle(p.modelButtonTitle);
    modelButton_->setEnabled(p.modelButtonEnabled);
    // Written even while the section is hidden, so the list is complete when it appears.
    engineFilesLabel_->setText(VoiceStudioTexts::engineFiles(services_.manifest, VoiceModelStore::directory()));
    engineFiles_->setVisible(p.engineFilesVisible);

    // Rail.
    workflowRail_->voiceStep->update(p.recordStep.state, p.recordStep.status);
    workflowRail_->engineStep->update(p.engineStep.state, p.engineStep.status);
    workflowRail_->createStep->update(p.createStep.state, p.createStep.status);
    workflowRail_->outputStep->update(p.outputStep.state, p.outputStep.status);

    // Generation card and output.
    generateButton_->setEnabled(p.generateEnabled);
    // The tone is applied only together with a text. During a generation the presenter leaves the
    // text unset and the tone at its default, and applying that alone would turn the accented line
    // grey.
    if (p.setupStatus) {
        setupStatusLabel_->setText(*p.setupStatus);
        setupStatusLabel_->setTextColor(toneColour(p.setupTone));
    }
    if (p.generateTitle) generateButton_->setTitle(*p.generateTitle);
    if (p.generationStatus) generationStatusLabel_->setText(*p.generationStatus);
    // Play, export and reveal need the same thing, an existing output, so one switch serves the
    // three.
    playOutputButton_->setEnabled(p.outputActionsEnabled);
    exportButton_->setEnabled(p.outputActionsEnabled);
    revealButton_->setEnabled(p.outputActionsEnabled);
}

// Assembles the page and puts it into the standalone window. The make functions also store the
// widgets they create in members, so each has to run before the first refresh, even if its card is
// to look empty.
void VoiceStudioWindowController::buildContent() {
    // The page is laid out for 1080 × 1080; the standalone window scrolls it, as the
    // workbench's scroll document does.
    auto* backdrop = new TavoBackdropView;
    backdrop->setObjectName(QStringLiteral("tavo.voice.page"));
    // As narrow as its cards allow: the workbench hosts it in viewports narrower than the
    // standalone window.
    backdrop->setMinimumHeight(pageHeight);
    // From top to bottom the page holds the hero, the rail and a row that takes the remaining
    // height.
    auto* page = stackIn(backdrop, 24, 32, 24, 24, 12);
    workflowRail_ = new VoiceStudioWorkflowRail;
    workflowRail_->setFixedHeight(72);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    QWidget* engineCard = makeModelCard();
    engineCard->setFixedHeight(144);
    column->addWidget(engineCard);
    column->addWidget(makeEngineFiles());
    // The stretch gives the generation card the spare height. The engine card is fixed at 144, and
    // the files section between them takes no room while hidden.
    column->addWidget(makeGenerationCard(), 1);
    // Equal stretch splits the width evenly between the voice card on the left and the column on
    // the right.
    row->addWidget(makeVoiceCard(), 1);
    row->addLayout(column, 1);
    page->addWidget(makeHero());
    page->addWidget(workflowRail_);
    page->addLayout(row, 1);
    // The callback puts the page back into the window's scroll area. It reads windowScroll_ when
    // it runs, and that member is set just below, so it must not be called before then.
    content_.adopt(backdrop, [this](QWidget* page) { windowScroll_->setWidget(page); });
    // The page hears when it leaves the screen, in its own window or in the workbench.
    backdrop->installEventFilter(this);

    auto* scroll = new TavoScrollView;
    windowScroll_ = scroll;
    scroll->setFillsBackground(false);
    // Lets the page follow the viewport's width, so it fits without a horizontal bar, which is
    // switched off. The minimum height set above is what makes it scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(backdrop);
    auto* frame = new QVBoxLayout(window_.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    // The scroll view paints no background, so the window itself fills the canvas colour behind
    // the page.
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, P::canvas());
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

// Makes the banner at the top. Artwork and copy are plain children of the card, placed by a small
// helper instead of a Qt layout, because the artwork's width depends on what the copy leaves over.
QWidget* VoiceStudioWindowController::makeHero() {
    auto* hero = new TavoCardView;
    hero->setObjectName(QStringLiteral("tavo.voice.studio-hero"));
    hero->setFixedHeight(225);
    auto* artwork = new TavoDecorativeImageView(hero);
    artwork->setObjectName(QStringLiteral("tavo.voice.studio-hero-artwork"));
    const QImage image = BundleResources::image(QStringLiteral("VoiceStudioHero"), QStringLiteral("png"));
    // Without the image the banner still appears, with its copy and an empty artwork area.
    if (!image.isNull()) artwork->setImage(QPixmap::fromImage(image));
    artwork->setScaling(TavoDecorativeImageView::Scaling::proportionallyUpOrDown);

    auto* copy = new QWidget(hero);
    copy->setObjectName(QStringLiteral("tavo.voice.studio-hero-copy"));
    auto* copyLayout = stackIn(copy, 0, 0, 0, 0, 7);
    TavoLabel* eyebrow = label(QStringLiteral("VOICE STUDIO · FULLY LOCAL"), 10, QFont::Bold, P::accentText());
    TavoLabel* title = label(QStringLiteral("Record, shape, and create"), 27, QFont::Bold, P::primaryText());
    TavoLabel* subtitle = label(
        QStringLiteral("Professional voice recording with local intelligence. Everything stays on this computer."), 13,
        QFont::Normal, P::secondaryText());
    // A fixed width makes the subtitle wrap within the copy's 320 pixels instead of widening it
    // and pushing the artwork aside.
    subtitle->setFixedWidth(310);
    copyLayout->addWidget(eyebrow);
    copyLayout->addWidget(title);
    copyLayout->addWidget(subtitle);

    // Artwork pinned to the top right, the copy centred on the left; both follow the hero's size.
    class HeroLayout : public QObject {
    public:
        // Being a child of the hero, the helper lives as long as the three widgets it points to
        // and needs no other owner.
        HeroLayout(QWidget* hero, QWidget* artwork, QWidget* copy)
            : QObject(hero), hero_(hero), artwork_(artwork), copy_(copy) {
            hero->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place();
            // Returning false lets the hero handle its own resize and show events as well.
            return false;
        }
        void place() {
            const QSize size = hero_->size();
            const QSize copySize = copy_->sizeHint();
            // The copy gets at least 320 pixels, and more if its size hint asks for it.
            const int copyWidth = std::max(copySize.width(), 320);
            copy_->setGeometry(24, (size.height() - copySize.height()) / 2, copyWidth, copySize.height());
            // In a narrower page the artwork gives way to the copy rather than run under it.
            const int artworkWidth = std::clamp(size.width() - 24 - (24 + copyWidth + 16), 0, 610);
            // With a copy of 320, a hero 1032 wide leaves 648, capped at 610, so the artwork
            // starts at 398. At 700 wide it gets 316 and starts at 360, 16 pixels after the copy.
            // If nothing is left its width is 0.
            artwork_->setGeometry(size.width() - 24 - artworkWidth, 0, artworkWidth, std::max(225, size.height()));
        }

    private:
        QWidget* hero_;
        QWidget* artwork_;
        QWidget* copy_;
    };
    auto* layout = new HeroLayout(hero, artwork, copy);
    // Gives both children a position at once, before the first resize or show event arrives.
    layout->place();
    return hero;
}

// Builds step 1. Labels that start empty, here and in the other cards, receive their text from the
// first refresh.
QWidget* VoiceStudioWindowController::makeVoiceCard() {
    auto* card = new TavoCardView;
    card->setObjectName(QStringLiteral("tavo.voice.voice-card"));
    auto* stack = stackIn(card, 20, 20, 20, 18, 8);
    stack->addWidget(label(QStringLiteral("1. Record your voice"), 18, QFont::Bold, P::primaryText()));
    profileStatusLabel_ = label({}, 12.5, QFont::Normal, P::secondaryText(), 3);
    profileStatusLabel_->setObjectName(QStringLiteral("tavo.voice.profile-status"));
    stack->addWidget(profileStatusLabel_);

    // The default name is what gets saved if the user leaves the field alone. Once a voice is
    // saved, apply shows its name and locks the field.
    voiceNameField_ = new QLineEdit(QStringLiteral("My Voice"));
    voiceNameField_->setObjectName(QStringLiteral("tavo.voice.name"));
    voiceNameField_->setPlaceholderText(QStringLiteral("Voice name"));
    voiceNameField_->setAccessibleName(QStringLiteral("Voice name"));
    voiceNameField_->setFont(TavoFont::system(13.5, QFont::Medium));
    voiceNameField_->setMinimumHeight(30);
    // HexArgb keeps a colour's alpha in the style sheet; the shorter form would make translucent
    // palette colours opaque.
    voiceNameField_->setStyleSheet(
        QStringLiteral(
            "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 0 8px; "
            "selection-background-color: %4; } QLineEdit:disabled { color: %5; }")
            .arg(P::elevatedSurface().name(QColor::HexArgb), P::primaryText().name(QColor::HexArgb),
                 P::strongStroke().name(QColor::HexArgb), P::selectionTint().name(QColor::HexArgb),
                 P::secondaryText().name(QColor::HexArgb)));
    stack->addWidget(voiceNameField_);

    enrollmentModeDetailLabel_ = label({}, 11.5, QFont::Medium, P::secondaryText(), 3);
    enrollmentModeDetailLabel_->setObjectName(QStringLiteral("tavo.voice.enrollment-explanation"));
    stack->addWidget(enrollmentModeDetailLabel_);

    auto* panel = new TavoInsetPanelView;
    panel->setObjectName(QStringLiteral("tavo.voice.enrollment-panel"));
    // The height is fixed, so a longer passage scrolls inside the panel and does not push the
    // buttons down.
    panel->setFixedHeight(126);
    scriptView_ = new QTextEdit;
    scriptView_->setObjectName(QStringLiteral("tavo.voice.enrollment-script"));
    scriptView_->setReadOnly(true);
    scriptView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scriptView_->setFrameShape(QFrame::NoFrame);
    // Viewport and style sheet are both made transparent so that the inset panel shows through.
    // The document margin is zero because the padding in the style sheet does that work.
    scriptView_->viewport()->setAutoFillBackground(false);
    scriptView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; padding: 10px 12px; }"));
    scriptView_->document()->setDocumentMargin(0);
    scriptView_->setAccessibleName(QStringLiteral("Voice enrollment passage"));
    TavoScrollView::makeScrollBarsTransient(*scriptView_);
    auto* panelLayout = stackIn(panel, 0, 0, 0, 0, 0);
    panelLayout->addWidget(scriptView_);
    stack->addWidget(panel);

    auto* consent = new VoiceStudioWidgets::WrappingCheckBox(
        QStringLiteral("I’m using my own voice and want Tavo to keep this recording private on this computer."));
    consent->setFont(TavoFont::system(11.5));
    consent->setObjectName(QStringLiteral("tavo.voice.consent"));
    consentCheckbox_ = consent;
    // toggled also fires when the program checks the box, not just on a click, so consentChanged
    // must cope with calls from within apply.
    connect(consentCheckbox_, &QCheckBox::toggled, this, &VoiceStudioWindowController::consentChanged);
    stack->addWidget(consentCheckbox_);

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(10);
    recordingTimeLabel_ = new TavoLabel(QStringLiteral("00:00"), TavoLabel::Mode::singleLine);
    recordingTimeLabel_->setObjectName(QStringLiteral("tavo.voice.recording-time"));
    recordingTimeLabel_->setFont(TavoFont::monospaced(14, QFont::DemiBold));
    recordingTimeLabel_->setTextColor(P::secondaryText());
    recordingMeter_ = makeBar();
    recordingMeter_->setAccessibleName(QStringLiteral("Recording level"));
    recordingMeter_->setObjectName(QStringLiteral("tavo.voice.recording-meter"));
    recordingMeter_->setMinimumWidth(220);
    levelRow->addWidget(recordingTimeLabel_);
    levelRow->addWidget(recordingMeter_, 1);
    stack->addLayout(levelRow);

    qualityLabel_ = label(QStringLiteral("Read all three sentences exactly as written in a quiet room."), 11.5,
                          QFont::Normal, P::secondaryText(), 2);
    qualityLabel_->setObjectName(QStringLiteral("tavo.voice.quality"));
    stack->addWidget(qualityLabel_);

    using Kind = TavoActionButton::Kind;
    recordButton_ = new TavoActionButton(QStringLiteral("Start Recording"), Kind::primary);
    recordButton_->setObjectName(QStringLiteral("tavo.voice.record"));
    saveVoiceButton_ = new TavoActionButton(QStringLiteral("Save Voice"), Kind::primary);
    saveVoiceButton_->setObjectName(QStringLiteral("tavo.voice.save"));
    playReferenceButton_ = new TavoActionButton(QStringLiteral("Play Preview"), Kind::secondary);
    playReferenceButton_->setObjectName(QStringLiteral("tavo.voice.preview"));
    deleteVoiceButton_ = new TavoActionButton(QStringLiteral("Delete Voice"), Kind::secondary);
    deleteVoiceButton_->setObjectName(QStringLiteral("tavo.voice.delete"));
    // Hidden until there is something to save or play. Afterwards both the refresh and the
    // recording code change their visibility, since a take starts and ends without a refresh.
    saveVoiceButton_->hide();
    playReferenceButton_->hide();
    connect(recordButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::toggleRecording);
    connect(saveVoiceButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::saveVoice);
    connect(playReferenceButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::playReference);
    connect(deleteVoiceButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::deleteVoice);
    stack->addWidget(recordButton_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(saveVoiceButton_);
    buttons->addWidget(playReferenceButton_);
    buttons->addWidget(deleteVoiceButton_);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // Takes up spare height at the bottom, keeping the controls together at the top of a tall
    // card.
    stack->addStretch(1);
    return card;
}

// Builds step 2, the engine's status, progress and single button.
QWidget* VoiceStudioWindowController::makeModelCard() {
    auto* card = new TavoCardView;
    card->setObjectName(QStringLiteral("tavo.voice.engine-card"));
    auto* stack = stackIn(card, 18, 16, 18, 14, 7);
    stack->addWidget(label(QStringLiteral("2. Install the voice engine"), 16, QFont::DemiBold, P::primaryText()));
    modelStatusLabel_ = label({}, 11.5, QFont::Normal, P::secondaryText(), 2);
    modelStatusLabel_->setObjectName(QStringLiteral("tavo.voice.engine-status"));
    stack->addWidget(modelStatusLabel_);
    modelProgress_ = makeBar();
    modelProgress_->setAccessibleName(QStringLiteral("Voice engine download progress"));
    modelProgress_->setObjectName(QStringLiteral("tavo.voice.engine-progress"));
    // Starts hidden, and apply does not touch its visibility.
    modelProgress_->hide();
    stack->addWidget(modelProgress_);
    stack->addStretch(1);
    modelButton_ = new TavoActionButton(VoiceModelStore::installButtonTitle(), TavoActionButton::Kind::secondary);
    modelButton_->setObjectName(QStringLiteral("tavo.voice.engine-button"));
    // One slot serves the button under its install, cancel and remove titles, so the title alone
    // does not tell which action a click will take.
    connect(modelButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::toggleModelDownload);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(modelButton_);
    row->addStretch(1);
    stack->addLayout(row);
    return card;
}

QWidget* VoiceStudioWindowController::makeEngineFiles() {
    // Offline, the engine's files can be fetched on another computer and put in place by hand;
    // the installation then checks them as it checks a download.
    engineFiles_ = new QWidget;
    engineFiles_->setObjectName(QStringLiteral("tavo.voice.engine-files-section"));
    auto* stack = new QVBoxLayout(engineFiles_);
    stack->setContentsMargins(4, 0, 4, 0);
    stack->setSpacing(6);
    // No line limit is given, because the text lists the manifest's files with their sizes. It can
    // be selected, so a name can be copied from it.
    engineFilesLabel_ = label({}, 11.5, QFont::Normal, P::secondaryText());
    engineFilesLabel_->setObjectName(QStringLiteral("tavo.voice.engine-files"));
    engineFilesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(engineFilesLabel_);
    auto* copy = new TavoActionButton(QStringLiteral("Copy Folder Path"), TavoActionButton::Kind::hardware);
    copy->setObjectName(QStringLiteral("tavo.voice.engine-copy-folder"));
    // A copy shows nothing by itself: the line below the button says what went to the clipboard.
    auto* copied = label({}, 11.5, QFont::Normal, P::secondaryText());
    copied->setObjectName(QStringLiteral("tavo.voice.engine-copy-folder.confirmation"));
    copied->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copied->hide();
    // The confirmation label is captured as a plain pointer. It sits in the same section as the
    // button that emits the signal, so both are destroyed together.
    connect(copy, &QAbstractButton::clicked, this, [copied] {
        // The folder is read at the click and used for both the clipboard and the message, so the
        // line shows exactly what was copied.
        const QString folder = VoiceModelStore::directory();
        QGuiApplication::clipboard()->setText(folder);
        copied->setText(QStringLiteral("Copied to the clipboard: ") + folder);
        copied->show();
    });
    stack->addWidget(copy, 0, Qt::AlignLeft);
    stack->addWidget(copied);
    return engineFiles_;
}

// Builds step 3 and nests the output card inside it, so the finished audio stands directly under
// the text it came from.
QWidget* VoiceStudioWindowController::makeGenerationCard() {
    auto* card = new TavoCardView;
    card->setObjectName(QStringLiteral("tavo.voice.generation-card"));
    auto* stack = stackIn(card, 20, 20, 20, 18, 9);
    stack->addWidget(label(QStringLiteral("3. Write and generate"), 18, QFont::Bold, P::primaryText()));
    stack->addWidget(label(QStringLiteral("Write, paste, or edit a script. Tavo keeps normal-length text in one "
                                          "continuous take."),
                           12, QFont::Normal, P::secondaryText()));
    setupStatusLabel_ = label({}, 12.5, QFont::DemiBold, P::secondaryText(), 2);
    setupStatusLabel_->setObjectName(QStringLiteral("tavo.voice.setup-status"));
    stack->addWidget(setupStatusLabel_);

    // A plain text editor drops the formatting of pasted text, leaving just the characters that
    // are counted and read aloud.
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("tavo.voice.generation-editor"));
    editor_->setFont(TavoFont::system(15));
    editor_->setMinimumHeight(132);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->document()->setDocumentMargin(16);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 8px; selection-background-color: %4; }")
                               .arg(P::withAlpha(P::canvas(), 0.52).name(QColor::HexArgb),
                                    P::primaryText().name(QColor::HexArgb), P::stroke().name(QColor::HexArgb),
                                    P::selectionTint().name(QColor::HexArgb)));
    editor_->setAccessibleName(QStringLiteral("Text to read in your voice"));
    TavoScrollView::makeScrollBarsTransient(*editor_);
    // Typing and pasting arrive here; prefillEditor blocks this signal on purpose.
    connect(editor_, &QPlainTextEdit::textChanged, this, &VoiceStudioWindowController::textDidChange);
    stack->addWidget(editor_, 1);

    using Kind = TavoActionButton::Kind;
    generateButton_ = new TavoActionButton(QStringLiteral("Generate in My Voice"), Kind::primary);
    generateButton_->setObjectName(QStringLiteral("tavo.voice.generate"));
    cancelButton_ = new TavoActionButton(QStringLiteral("Cancel"), Kind::secondary);
    cancelButton_->setObjectName(QStringLiteral("tavo.voice.cancel"));
    // Cancel and the progress bar below start hidden and are left alone by apply, so a refresh in
    // the middle of a generation does not hide them.
    cancelButton_->hide();
    connect(generateButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::generateSpeech);
    connect(cancelButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::cancelGeneration);
    // Starts at zero to match the empty editor; later values come from textDidChange and
    // prefillEditor.
    characterCountLabel_ = new TavoLabel(QStringLiteral("0 characters"), TavoLabel::Mode::singleLine);
    characterCountLabel_->setObjectName(QStringLiteral("tavo.voice.character-count"));
    characterCountLabel_->setFont(TavoFont::monospaced(11));
    characterCountLabel_->setTextColor(P::tertiaryText());
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(generateButton_);
    row->addWidget(cancelButton_);
    row->addStretch(1);
    row->addWidget(characterCountLabel_);
    stack->addLayout(row);

    generationProgress_ = makeBar();
    generationProgress_->setAccessibleName(QStringLiteral("Reading progress"));
    generationProgress_->setObjectName(QStringLiteral("tavo.voice.generation-progress"));
    generationProgress_->hide();
    stack->addWidget(generationProgress_);
    generationStatusLabel_ = label(QStringLiteral("Type or paste anything for Tavo to read in your voice."), 12,
                                   QFont::Normal, P::secondaryText(), 2);
    generationStatusLabel_->setObjectName(QStringLiteral("tavo.voice.generation-status"));
    stack->addWidget(generationStatusLabel_);
    stack->addWidget(makeOutputCard());
    TavoLabel* footnote =
        label(QStringLiteral("Private by design · Voice, text, and generated audio stay on this computer."), 11,
              QFont::Normal, P::tertiaryText());
    stack->addWidget(footnote);
    TavoLabel* credit = label(VoiceModelStore::attribution(), 10, QFont::Normal, P::tertiaryText(), 2);
    credit->setObjectName(QStringLiteral("tavo.voice.model-credit"));
    stack->addWidget(credit);
    return card;
}

// Builds step 4. The card keeps its fixed height with or without audio, so the cards around it do
// not move when a generation ends.
QWidget* VoiceStudioWindowController::makeOutputCard() {
    auto* card = new TavoCardView;
    card->setObjectName(QStringLiteral("tavo.voice.output-card"));
    card->setFixedHeight(130);
    auto* stack = stackIn(card, 16, 14, 16, 14, 9);
    stack->addWidget(label(QStringLiteral("4. Review and export"), 13.5, QFont::DemiBold, P::primaryText()));
    playbackLabel_ = new TavoLabel(QStringLiteral("No audio generated yet"), TavoLabel::Mode::singleLine);
    playbackLabel_->setObjectName(QStringLiteral("tavo.voice.playback-label"));
    playbackLabel_->setFont(TavoFont::system(11.5));
    playbackLabel_->setTextColor(P::secondaryText());
    stack->addWidget(playbackLabel_);
    // Moved by the playback timer, and only for output; a voice preview leaves it where it is.
    playbackProgress_ = makeBar();
    playbackProgress_->setAccessibleName(QStringLiteral("Playback progress"));
    playbackProgress_->setObjectName(QStringLiteral("tavo.voice.playback-progress"));
    stack->addWidget(playbackProgress_);

    using Kind = TavoActionButton::Kind;
    playOutputButton_ = new TavoActionButton(QStringLiteral("Play"), Kind::secondary);
    playOutputButton_->setObjectName(QStringLiteral("tavo.voice.play-output"));
    exportButton_ = new TavoActionButton(QStringLiteral("Export Audio"), Kind::primary);
    exportButton_->setObjectName(QStringLiteral("tavo.voice.export"));
    // The format can be chosen before there is audio, since apply switches the buttons beside it
    // but not this box.
    exportFormatPopup_ = new QComboBox;
    exportFormatPopup_->setObjectName(QStringLiteral("tavo.voice.export-format"));
    exportFormatPopup_->addItems({QStringLiteral("WAV"), QStringLiteral("M4A")});
    exportFormatPopup_->setAccessibleName(QStringLiteral("Export format"));
    exportFormatPopup_->setMinimumHeight(34);
    exportFormatPopup_->setFont(TavoFont::system(13, QFont::Medium));
    exportFormatPopup_->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; "
                       "padding: 0 10px; } QComboBox:disabled { color: %4; }")
            .arg(P::elevatedSurface().name(QColor::HexArgb), P::primaryText().name(QColor::HexArgb),
                 P::strongStroke().name(QColor::HexArgb), P::tertiaryText().name(QColor::HexArgb)));
    revealButton_ = new TavoActionButton(QStringLiteral("Show in Folder"), Kind::quiet);
    revealButton_->setObjectName(QStringLiteral("tavo.voice.reveal"));
    connect(playOutputButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::toggleOutputPlayback);
    connect(exportButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::exportAudio);
    connect(revealButton_, &QAbstractButton::clicked, this, &VoiceStudioWindowController::revealAudio);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(playOutputButton_);
    row->addWidget(exportButton_);
    row->addWidget(exportFormatPopup_);
    row->addWidget(revealButton_);
    row->addStretch(1);
    stack->addLayout(row);
    return card;
}

} // namespace tavo
