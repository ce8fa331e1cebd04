// The pages of the Settings window: their controls, what each reload shows and what each
// change writes.
#include "windows/SettingsWindowController.h"

#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/SpeechProfile.h"
#include "platform/AudioInputDevice.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/VerificationStamp.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCheckBox.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "windows/FeatureSpotlightView.h"
#include "windows/ModelCardView.h"
#include "windows/ModelSectionHeaderView.h"
#include "windows/SettingsCard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <exception>
#include <stdexcept>
#include <utility>

namespace tavo {
namespace {

// Captions for the display modes, which can differ from the enumerator: `waveform` reads "Voice
// Halo". The switch has no default, so a compiler that warns about unhandled enumerators can point
// here when a mode is added; a value outside the enum gives an empty string.
QString listeningDisplayTitle(ListeningDisplayMode mode) {
    switch (mode) {
    case ListeningDisplayMode::fullTranscript: return QStringLiteral("Full Transcript");
    case ListeningDisplayMode::waveform: return QStringLiteral("Voice Halo");
    case ListeningDisplayMode::signalMeter: return QStringLiteral("Signal Meter");
    case ListeningDisplayMode::hidden: return QStringLiteral("Hidden");
    }
    return {};
}

// The sentence under the display control. refreshDictationControls sets it from the stored mode,
// so control and sentence change together.
QString listeningDisplayDescription(ListeningDisplayMode mode) {
    switch (mode) {
    case ListeningDisplayMode::fullTranscript:
        return QStringLiteral("Shows Tavo's live words and recording status while you speak.");
    case ListeningDisplayMode::waveform:
        return QStringLiteral("Shows a compact Corvantle halo that responds to your voice.");
    case ListeningDisplayMode::signalMeter:
        return QStringLiteral("Shows seven bottom-anchored bars that reflect your microphone level.");
    case ListeningDisplayMode::hidden:
        return QStringLiteral("Keeps the screen completely clear while Tavo listens and transcribes.");
    }
    return {};
}

// Item texts of the position popup only. What is stored is the enum value found by the item's
// index, so a text can be reworded without touching saved settings.
QString positionTitle(ListeningDisplayPosition position) {
    switch (position) {
    case ListeningDisplayPosition::bottom: return QStringLiteral("Bottom of Screen");
    case ListeningDisplayPosition::top: return QStringLiteral("Top of Screen");
    case ListeningDisplayPosition::topLeft: return QStringLiteral("Top Left");
    case ListeningDisplayPosition::topRight: return QStringLiteral("Top Right");
    case ListeningDisplayPosition::bottomLeft: return QStringLiteral("Bottom Left");
    case ListeningDisplayPosition::bottomRight: return QStringLiteral("Bottom Right");
    case ListeningDisplayPosition::nearTargetWindow: return QStringLiteral("Hover Near Target Window");
    }
    return {};
}

// Used for the popup's items and, in lower case, inside soundChanged's message, so a new title
// must also read well in "Previewing subtle sounds."
QString soundTitle(DictationSoundStyle style) {
    switch (style) {
    case DictationSoundStyle::off: return QStringLiteral("Off");
    case DictationSoundStyle::subtle: return QStringLiteral("Subtle");
    case DictationSoundStyle::classic: return QStringLiteral("Classic");
    }
    return {};
}

// Turns a stored value into a popup or segment index. This works only because the items are added
// in the order of the same container. A value the container does not hold gives 0, so the control
// shows its first entry rather than an empty selection.
template <typename Container, typename Value> int indexOf(const Container& values, Value value) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value) return int(i);
    }
    return 0;
}

void stylePopup(QComboBox* popup, int minimumWidth) {
    popup->setFont(TavoFont::system(12.5, QFont::Medium));
    popup->setMinimumHeight(30);
    // Zero means no minimum of its own: the popup is then as wide as its longest item asks for, as
    // the behavior and speech style popups are.
    if (minimumWidth > 0) popup->setMinimumWidth(minimumWidth);
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// For reloads, which must not look like a user's change. The actions hang on clicked, which
// setChecked does not emit; the blocker also silences toggled for anything else that listens, and
// restores the earlier state when it goes out of scope.
void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

// The label is returned without a parent and takes one when a page puts it into its layout. Its
// text stays empty until a reload or an action sets it.
TavoLabel* statusLine(int maximumLines) {
    auto* label = new TavoLabel;
    label->setFont(TavoFont::system(12));
    label->setTextColor(TavoPalette::secondaryText());
    label->setMaximumLines(maximumLines);
    return label;
}

} // namespace

// Creates the controls without values; refresh fills them in at the end of buildWindow. The
// actions are connected to signals that a user's click or choice sends, not to the ones for any
// change of value, so reloading a check box or a popup does not run its action and write the
// setting back.
void SettingsWindowController::configureControls() {
    // Takes the action as a member function without parameters. Qt changes a check box's state
    // before it emits clicked, so the action can read the new value with isChecked().
    const auto checkbox = [this](const QString& title, void (SettingsWindowController::*action)()) {
        auto* box = new TavoCheckBox(title);
        box->setFont(TavoFont::system(13));
        connect(box, &QCheckBox::clicked, this, action);
        return box;
    };
    launchAtLoginCheckbox_ =
        checkbox(QStringLiteral("Launch Tavo at login"), &SettingsWindowController::launchAtLoginChanged);
    automaticUpdatesCheckbox_ = checkbox(QStringLiteral("Automatically check for new versions"),
                                         &SettingsWindowController::automaticUpdatesChanged);
    automaticUpdatesCheckbox_->setObjectName(QStringLiteral("tavo.settings.automatic-update-checks"));
    automaticDownloadsCheckbox_ = checkbox(QStringLiteral("Download and install updates automatically"),
                                           &SettingsWindowController::automaticDownloadsChanged);
    automaticDownloadsCheckbox_->setObjectName(QStringLiteral("tavo.settings.automatic-update-downloads"));
    // Tavo never downloads or installs a package itself; with no release feed it does not even
    // look, so neither box would do what it says.
    automaticDownloadsCheckbox_->setVisible(false);
    if (!services_.hasReleaseFeed) automaticUpdatesCheckbox_->setVisible(false);
    silenceAudioCheckbox_ = checkbox(QStringLiteral("Mute all system audio while recording"),
                                     &SettingsWindowController::silenceAudioChanged);
    zeroWaitCheckbox_ =
        checkbox(QStringLiteral("Start another dictation immediately"), &SettingsWindowController::zeroWaitChanged);
    continuationsCheckbox_ =
        checkbox(QStringLiteral("Join back-to-back dictations"), &SettingsWindowController::continuationsChanged);
    learningCheckbox_ = checkbox(QStringLiteral("Notice corrections and suggest what Tavo should learn"),
                                 &SettingsWindowController::learningChanged);
    contextCheckbox_ = checkbox(QStringLiteral("Use approved Contacts, Calendar, and project vocabulary"),
                                &SettingsWindowController::contextChanged);
    confidenceCheckbox_ = checkbox(QStringLiteral("Audit results with a background Whisper model"),
                                   &SettingsWindowController::confidenceChanged);
    historyCheckbox_ =
        checkbox(QStringLiteral("Save text-only transcription history"), &SettingsWindowController::historyChanged);

    microphonePopup_ = new QComboBox;
    microphonePopup_->setObjectName(QStringLiteral("tavo.settings.microphone"));
    stylePopup(microphonePopup_, 260);
    // Stays disabled until fillMicrophones receives at least one device, because the listing may
    // still be running when the window first appears.
    microphonePopup_->setEnabled(false);
    connect(microphonePopup_, &QComboBox::activated, this, &SettingsWindowController::microphoneChanged);

    listeningDisplayControl_ = new TavoFocusableSegmentedControl;
    listeningDisplayControl_->setSegmentKind(TavoFocusableSegmentedControl::Segments::choices);
    listeningDisplayControl_->setAccessibleName(QStringLiteral("Listening Display"));
    QStringList segments;
    // Segments follow allListeningDisplayModes, and listeningDisplayChanged uses the segment
    // number as an index into that same list.
    for (ListeningDisplayMode mode : allListeningDisplayModes)
        segments << listeningDisplayTitle(mode);
    listeningDisplayControl_->setSegments(segments);
    listeningDisplayControl_->setFont(TavoFont::system(12.5, QFont::DemiBold));
    listeningDisplayControl_->setMinimumHeight(38);
    // The four segments' widths together (104, 86, 100 and 72); the control may grow to its
    // natural width but never pushes the card wider than the page.
    listeningDisplayControl_->setMinimumWidth(362);
    listeningDisplayControl_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(listeningDisplayControl_, &TavoFocusableSegmentedControl::segmentActivated, this,
            &SettingsWindowController::listeningDisplayChanged);

    listeningPositionPopup_ = new QComboBox;
    listeningPositionPopup_->setObjectName(QStringLiteral("tavo.listening-display-position"));
    // Item number and place in allListeningDisplayPositions must agree, since
    // listeningPositionChanged reads the list by the popup's index.
    for (ListeningDisplayPosition position : allListeningDisplayPositions)
        listeningPositionPopup_->addItem(positionTitle(position));
    stylePopup(listeningPositionPopup_, 230);
    connect(listeningPositionPopup_, &QComboBox::activated, this, &SettingsWindowController::listeningPositionChanged);

    soundPopup_ = new QComboBox;
    soundPopup_->setObjectName(QStringLiteral("tavo.sound-style"));
    for (DictationSoundStyle style : allDictationSoundStyles)
        soundPopup_->addItem(soundTitle(style));
    stylePopup(soundPopup_, 180);
    // activated is also sent when the user picks the entry that is already selected, so choosing
    // the same style again plays its preview once more.
    connect(soundPopup_, &QComboBox::activated, this, &SettingsWindowController::soundChanged);

    modePopup_ = new QComboBox;
    modePopup_->setObjectName(QStringLiteral("tavo.activation-mode"));
    // These two texts are written out by hand, unlike the other popups' items. modeChanged looks
    // up allActivationModes by index, so their order and number must match that list.
    modePopup_->addItems({QStringLiteral("Hold to Dictate"), QStringLiteral("Press to Toggle")});
    stylePopup(modePopup_, 0);
    connect(modePopup_, &QComboBox::activated, this, &SettingsWindowController::modeChanged);

    speechProfilePopup_ = new QComboBox;
    speechProfilePopup_->setObjectName(QStringLiteral("tavo.speech-profile"));
    // Filled from allSpeechProfiles in order, which speechProfileChanged relies on to turn the
    // chosen index back into a profile.
    for (SpeechProfile profile : allSpeechProfiles)
        speechProfilePopup_->addItem(title(profile));
    stylePopup(speechProfilePopup_, 0);
    connect(speechProfilePopup_, &QComboBox::activated, this, &SettingsWindowController::speechProfileChanged);

    shortcutButton_ = new QPushButton;
    shortcutButton_->setObjectName(QStringLiteral("tavo.dictation-shortcut"));
    shortcutButton_->setFont(TavoFont::monospaced(14, QFont::DemiBold));
    shortcutButton_->setMinimumHeight(32);
    // Wide enough for "Press shortcut…", so the row does not jump while recording.
    shortcutButton_->setMinimumWidth(150);
    // Strong focus lets the button be reached with Tab as well as by a click.
    shortcutButton_->setFocusPolicy(Qt::StrongFocus);
    // Return presses it like the page's other buttons (Qt's push button does so only in dialogs).
    shortcutButton_->setAutoDefault(true);
    connect(shortcutButton_, &QPushButton::clicked, this, &SettingsWindowController::beginCapture);

    messageLabel_ = statusLine(0);
    modelFilesLabel_ = statusLine(0);
    modelFilesLabel_->setObjectName(QStringLiteral("tavo.models.files"));
    modelFilesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    placedModelFileLabel_ = statusLine(0);
    placedModelFileLabel_->setObjectName(QStringLiteral("tavo.models.placed-file"));
    placedModelFileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copyModelsFolderButton_ =
        new TavoActionButton(QStringLiteral("Copy Folder Path"), TavoActionButton::Kind::hardware);
    copyModelsFolderButton_->setObjectName(QStringLiteral("tavo.models.copy-folder"));
    // A copy shows nothing by itself: the line beside the button says what went to the clipboard.
    modelsFolderCopiedLabel_ = statusLine(0);
    modelsFolderCopiedLabel_->setObjectName(QStringLiteral("tavo.models.copy-folder.confirmation"));
    modelsFolderCopiedLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    modelsFolderCopiedLabel_->hide();
    connect(copyModelsFolderButton_, &QAbstractButton::clicked, this, [this] {
        // The file is looked up at each press, not once when the page is built, because the chosen
        // model can change while the window lives.
        const PublishedModelFile file = publishedFile(Settings::transcriptionModel());
        // absolutePath() drops the file name: for /data/models/a.bin it gives /data/models, the
        // folder to put the file into.
        const QString folder = QFileInfo(file.destination).absolutePath();
        QGuiApplication::clipboard()->setText(folder);
        modelsFolderCopiedLabel_->setText(QStringLiteral("Copied to the clipboard: ") + folder);
        modelsFolderCopiedLabel_->show();
    });
    secondOpinionProblemLabel_ = statusLine(0);
    secondOpinionProblemLabel_->setObjectName(QStringLiteral("tavo.settings.second-opinion-problem"));
    secondOpinionProblemLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    secondOpinionProblemLabel_->hide(); // until the second opinion cannot run
    startupStatusLabel_ = statusLine(2);
    // Written only by soundChanged, which also makes it visible; a reload leaves its text alone.
    lookAndSoundStatusLabel_ = statusLine(2);
    // Empty until the first sound change; it takes no room until then.
    lookAndSoundStatusLabel_->hide();
    speechProfileDescriptionLabel_ = statusLine(0);
    speechProfileDescriptionLabel_->setFont(TavoFont::system(12.5));
    listeningDisplayDescriptionLabel_ = statusLine(0);
    listeningDisplayDescriptionLabel_->setFont(TavoFont::system(12.5));
}

// Only places controls that configureControls has made, so it must run after it. The first card's
// subtitle is chosen once, here: services_.hasReleaseFeed is not looked at again for it when
// settings are reloaded.
QWidget* SettingsWindowController::makeGeneralPage() {
    return SettingsLayout::page({
        new SettingsCard(
            QStringLiteral("Startup & Updates"),
            services_.hasReleaseFeed
                ? QStringLiteral("Keep Tavo ready and learn when a new version is out.")
                : QStringLiteral("Keep Tavo ready. ") + Installations::updatesLine(services_.installation),
            {launchAtLoginCheckbox_, automaticUpdatesCheckbox_, automaticDownloadsCheckbox_, startupStatusLabel_}),
        new SettingsCard(
            QStringLiteral("Input"),
            QStringLiteral("Choose the microphone Tavo uses for dictation, meetings, and voice recording."),
            {SettingsLayout::labelledRow(QStringLiteral("Microphone"), {microphonePopup_},
                                         QStringLiteral("tavo.settings.microphone-row"))}),
        new SettingsCard(QStringLiteral("Sound"),
                         QStringLiteral("Choose the audio feedback Tavo uses while dictating."),
                         {SettingsLayout::labelledRow(QStringLiteral("Dictation sounds"), {soundPopup_},
                                                      QStringLiteral("tavo.settings.sound-row")),
                          lookAndSoundStatusLabel_}),
    });
}

QWidget* SettingsWindowController::makeDictationPage() {
    auto* restore = new TavoActionButton(QStringLiteral("Restore Default"), TavoActionButton::Kind::secondary);
    restore->setObjectName(QStringLiteral("tavo.settings.restore-shortcut"));
    // Restore Default is a local button with no member of its own; resetShortcut does the work,
    // and the shortcut button beside it shows the result.
    connect(restore, &TavoActionButton::clicked, this, &SettingsWindowController::resetShortcut);
    // The shortcut button becomes part of this page, which is why buildWindow watches both the
    // page and the button, and why the destructor stops watching them together.
    return SettingsLayout::page({
        new SettingsCard(QStringLiteral("Activation"),
                         QStringLiteral("Choose how your configured shortcut behaves. Ctrl+Alt+D is always available "
                                        "as a separate hands-free start/stop toggle."),
                         {SettingsLayout::labelledRow(QStringLiteral("Shortcut"), {shortcutButton_, restore},
                                                      QStringLiteral("tavo.settings.shortcut-row")),
                          SettingsLayout::labelledRow(QStringLiteral("Behavior"), {modePopup_},
                                                      QStringLiteral("tavo.settings.behavior-row")),
                          messageLabel_}),
        new SettingsCard(QStringLiteral("Listening Display"),
                         QStringLiteral("Choose how much Tavo shows while it works. This never changes transcription "
                                        "speed or quality."),
                         {listeningDisplayControl_, listeningDisplayDescriptionLabel_,
                          SettingsLayout::labelledRow(QStringLiteral("Position"), {listeningPositionPopup_},
                                                      QStringLiteral("tavo.settings.listening-position-row"))}),
        new SettingsCard(
            QStringLiteral("Flow"),
            QStringLiteral(
                "Optional conveniences that never change the speed or accuracy of your final transcription."),
            {SettingsLayout::informativeToggle(zeroWaitCheckbox_, QStringLiteral("Start another dictation immediately"),
                                               QStringLiteral("Starts a fresh recording while the previous clip "
                                                              "finishes transcribing. Your first result still pastes "
                                                              "normally.")),
             SettingsLayout::informativeToggle(
                 continuationsCheckbox_, QStringLiteral("Join back-to-back dictations"),
                 QStringLiteral("When you dictate again within a few seconds, Tavo joins the thoughts with natural "
                                "spacing instead of treating them as unrelated."))}),
        new SettingsCard(QStringLiteral("Audio"), QStringLiteral("Protect microphone quality while Tavo is listening."),
                         {silenceAudioCheckbox_}),
        new SettingsCard(QStringLiteral("Speech Style"),
                         QStringLiteral("Choose how closely Tavo should follow your spoken words. This changes text "
                                        "after transcription unless you choose Quiet Voice."),
                         {SettingsLayout::labelledRow(QStringLiteral("Transcription style"), {speechProfilePopup_},
                                                      QStringLiteral("tavo.settings.speech-profile-row")),
                          speechProfileDescriptionLabel_}),
    });
}

QWidget* SettingsWindowController::makeIntelligencePage() {
    auto* open = new TavoActionButton(QStringLiteral("Open Personalization Studio"), TavoActionButton::Kind::primary);
    // This button and "Manage Private Apps" on the Privacy page run the same action, so whoever
    // receives onOpenPersonalization cannot tell which of them was pressed.
    connect(open, &TavoActionButton::clicked, this, &SettingsWindowController::openPersonalization);
    return SettingsLayout::page({
        new FeatureSpotlightView(
            QStringLiteral("PERSONAL, NOT CLOUD"), QStringLiteral("A voice model of you—not a profile about you."),
            QStringLiteral("Tavo notices the corrections, names, phrases, and rhythms that make your writing yours. "
                           "Every rule stays on this computer and remains under your control."),
            QStringLiteral("person.crop.circle.badge.checkmark")),
        new SettingsCard(QStringLiteral("Tavo Learns You"),
                         QStringLiteral("Everything stays on this computer. Suggestions require your approval before "
                                        "becoming permanent."),
                         {learningCheckbox_, contextCheckbox_, open}),
        new SettingsCard(QStringLiteral("Confidence Shadow"),
                         QStringLiteral("The primary result still pastes immediately. If an installed Whisper model "
                                        "strongly disagrees, Tavo saves a private review for later."),
                         {confidenceCheckbox_, secondOpinionProblemLabel_}),
    });
}

// Holds a single setting, the history switch. The second card only leads elsewhere, through the
// same action as the Intelligence page's button.
QWidget* SettingsWindowController::makePrivacyPage() {
    auto* manage = new TavoActionButton(QStringLiteral("Manage Private Apps"), TavoActionButton::Kind::secondary);
    connect(manage, &TavoActionButton::clicked, this, &SettingsWindowController::openPersonalization);
    return SettingsLayout::page({
        new SettingsCard(QStringLiteral("Local History"),
                         QStringLiteral("Tavo stores text only. Microphone audio is never added to dictation history."),
                         {historyCheckbox_}),
        new SettingsCard(QStringLiteral("Private Zones"),
                         QStringLiteral("Secure text fields are always private. Add apps where Tavo should also skip "
                                        "history, learning, and background verification."),
                         {manage}),
    });
}

// Builds one card for each model and, below them, the section for placing a model file by hand. It
// appends to modelCards_, so it is meant to run once; a second run would leave the cards of both
// runs in the list.
QWidget* SettingsWindowController::makeModelsPage() {
    const QPointer<SettingsWindowController> self(this);
    auto parakeetPresent = services_.parakeetModelPresent;
    // Tells a card whether its model is installed. Parakeet models are asked of the service, and
    // without that function they count as not installed; the others are asked of ModelStore. The
    // function is captured as a copy, so the check does not depend on the controller.
    const ModelCardView::InstalledCheck installed = [parakeetPresent](TranscriptionModelID model) {
        if (isParakeet(model)) return parakeetPresent && parakeetPresent(model);
        return ModelStore::isWhisperModelInstalled(model);
    };
    QList<QWidget*> members;
    members << new ModelSectionHeaderView(
        QStringLiteral("Choose speed, range, or a second opinion."),
        QStringLiteral("Parakeet delivers Tavo’s fastest live experience on this computer. Whisper remains "
                       "available for compatibility and optional confidence checks."));
    for (TranscriptionModelID model : allTranscriptionModels) {
        auto* card = new ModelCardView(model, installed);
        // onModelChange is looked up when the button is pressed, not here. The pages are built
        // inside the constructor, before an owner has had a chance to assign the callback, so a
        // copy taken now would be empty.
        card->onUse = [self](TranscriptionModelID chosen) {
            if (self && self->onModelChange) self->onModelChange(chosen);
        };
        card->onCancel = [self] {
            if (self && self->onModelDownloadCancel) self->onModelDownloadCancel();
        };
        // The vector only points at the cards; the page's widgets own them.
        modelCards_.push_back(card);
        members << card;
    }
    // Offline, the chosen model's file can be fetched elsewhere and put in place by hand.
    // Kept short and without a card of its own, so the page still shows all of it at once.
    auto* files = new QWidget;
    files->setObjectName(QStringLiteral("tavo.models.files-section"));
    auto* column = new QVBoxLayout(files);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    column->addWidget(modelFilesLabel_);
    column->addWidget(placedModelFileLabel_);
    auto* copyRow = new QHBoxLayout;
    copyRow->setSpacing(10);
    copyRow->addWidget(copyModelsFolderButton_, 0, Qt::AlignVCenter);
    // The confirmation takes the remaining width, so a long folder path has the rest of the row
    // and the button keeps its size.
    copyRow->addWidget(modelsFolderCopiedLabel_, 1, Qt::AlignVCenter);
    column->addLayout(copyRow);
    placedModelFileLabel_->hide(); // until a file is found there
    members << files;
    auto* scroll = static_cast<QWidget*>(SettingsLayout::page(members));
    scroll->setObjectName(QStringLiteral("tavo.models.scroll"));
    // The margins are changed only when the page really is a scroll area with a viewport and a
    // document that has a layout; otherwise the page keeps what SettingsLayout gave it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(scroll); area && area->viewport()) {
        if (QWidget* document = static_cast<QScrollArea*>(area)->widget()) {
            auto* column = document->layout();
            // The page margin of every other page on the side of the sidebar; on the other side
            // only what keeps the cards at their compact width of 440 in the window's 682 points.
            // The last line (the model files and their button) keeps room below it when the page
            // is scrolled to its end, as every other page's last card does.
            const QMargins page = column->contentsMargins();
            // The sidebar takes 205 of the 682 points and leaves 477. With 440 for the cards and 9
            // on the right, 28 remain for the left margin, so changing the sidebar's width, the
            // window's width or this 9 changes the card width too.
            column->setContentsMargins(page.left(), page.top(), 9, 24);
            column->setSpacing(6);
        }
    }
    return scroll;
}

// The service's answer goes before the built-in table. Path, size and checksum should be read
// through this function, so that the instruction line, the copied folder and the check speak of
// the same file.
PublishedModelFile SettingsWindowController::publishedFile(TranscriptionModelID model) const {
    return services_.publishedFile ? services_.publishedFile(model) : PublishedModelFile::of(model);
}

// Runs from refreshModelCards, so the line follows the chosen model on every reload and every new
// preparation status.
void SettingsWindowController::refreshModelFiles() {
    const TranscriptionModelID model = Settings::transcriptionModel();
    const PublishedModelFile file = publishedFile(model);
    const QFileInfo place(file.destination);
    modelFilesLabel_->setText(
        QStringLiteral("Offline, place %2 (%3 bytes) for %1 in %4. Tavo checks it as it checks a download, then "
                       "uses it.")
            .arg(displayName(model), place.fileName(), QLocale().toString(file.size), place.absolutePath()));
}

// Goes from the cheapest test to the dearest: is there a file, has it the published size, and only
// then does its SHA-256 match. The first two answer at once; the last answers later through the
// continuation, which can call onModelChange. It runs on every reload, so the repeated case has to
// stay cheap.
void SettingsWindowController::checkPlacedModelFile() {
    const TranscriptionModelID model = Settings::transcriptionModel();
    const PublishedModelFile file = publishedFile(model);
    const QString name = QFileInfo(file.destination).fileName();
    const std::optional<FileIdentity> identity = FileIdentity::of(file.destination);
    // Without a file the line disappears. With one it is made visible first, and each path below
    // that writes a result can rely on that.
    placedModelFileLabel_->setVisible(identity.has_value());
    if (!identity) {
        placedModelFileLabel_->clear();
        return;
    }
    // A different length already proves that it is another file, so nothing is hashed. This also
    // answers for a copy that is still growing; the next reload looks again.
    if (identity->size != file.size) {
        placedModelFileLabel_->setText(
            QStringLiteral("%1 in the models folder has %2 bytes; the published file has "
                           "%3 bytes. Replace it with the published file.")
                .arg(name, QLocale().toString(identity->size), QLocale().toString(file.size)));
        return;
    }
    // Path, modification time and file identifier, as in "/m/a.bin|50|9". A replacement gets a
    // different key and is checked again. The size is left out because at this point it equals the
    // published size.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(file.destination).arg(identity->modifiedAt).arg(identity->fileIdentifier);
    // Two reasons to stop: a check is already running, so the same file is not hashed twice at
    // once, or exactly this file was refused before. The label keeps the text it has.
    if (placedFileCheckRunning_ || key == refusedPlacedFile_) return;
    // Raised before the check starts, so that an answer, however quickly it comes, finds the flag
    // set and clears it for good.
    placedFileCheckRunning_ = true;
    placedModelFileLabel_->setText(QStringLiteral("Checking %1…").arg(name));
    // A stamped file answers at once; an unstamped one is hashed on the verifier's own thread.
    placedFileCheck_.validate(file.destination, file.size, file.sha256)
        .then(this, [this, model, name, key, size = file.size](bool valid) {
            // Lowered for either result, before anything can return, so that the next reload may
            // check again.
            placedFileCheckRunning_ = false;
            if (!valid) {
                // Remembering the refused file stops the hashing on later reloads until the file
                // changes. A file that passes clears the memory instead.
                refusedPlacedFile_ = key;
                placedModelFileLabel_->setText(QStringLiteral("%1 in the models folder is not the published file "
                                                              "(%2 bytes). Replace it with the published file.")
                                                   .arg(name, QLocale().toString(size)));
                return;
            }
            refusedPlacedFile_.clear();
            placedModelFileLabel_->setText(QStringLiteral("%1 is the published file.").arg(name));
            // Hashing a large file takes time, and the user may have chosen another model
            // meanwhile. Reporting the old one now would switch back to it.
            if (Settings::transcriptionModel() != model) return;
            using K = ModelPreparationStatus::Kind;
            // True when the last status is about this model and says ready, loading or
            // downloading. A failed status, one for another model or none at all leaves it false.
            // Example: the download failed, the user placed the file by hand, the check passes,
            // and onModelChange starts the model. Without this test each later reload would report
            // the same model again.
            const bool inUse =
                modelPreparationStatus_ && modelPreparationStatus_->model() == model &&
                (modelPreparationStatus_->kind() == K::ready || modelPreparationStatus_->kind() == K::loading ||
                 modelPreparationStatus_->kind() == K::downloading);
            if (!inUse && onModelChange) onModelChange(model);
        });
}

// Reloads.

void SettingsWindowController::refreshStartupControls() {
    // The login state comes from the service, not from the stored settings, so a change made
    // outside this window shows up at the next reload.
    setChecked(launchAtLoginCheckbox_, launchAtLoginEnabled());
    const bool checks = Settings::automaticallyChecksForUpdates();
    setChecked(automaticUpdatesCheckbox_, checks);
    setChecked(automaticDownloadsCheckbox_, Settings::automaticallyDownloadsUpdates());
    // Downloading depends on checking: with checks off the box is disabled but keeps its own
    // stored value.
    automaticDownloadsCheckbox_->setEnabled(checks);
    // Must come after the boxes are set, because the status line is chosen by reading the update
    // box and not the stored setting.
    updateAutomaticUpdatesStatus();
}

// The release feed is tested first: without one the box is hidden and its state says nothing.
// launchAtLoginChanged writes to the same label, so its message lasts until the next call of this
// function.
void SettingsWindowController::updateAutomaticUpdatesStatus() {
    if (!services_.hasReleaseFeed)
        startupStatusLabel_->setText(Installations::noFeedDetail(services_.installation));
    else if (!automaticUpdatesCheckbox_->isChecked())
        startupStatusLabel_->setText(
            QStringLiteral("Automatic checks are off. You can still check from About or the Tavo menu."));
    else
        startupStatusLabel_->setText(
            QStringLiteral("Tavo will look once a day and tell you when a new version is out. ") +
            Installations::whereNewVersionsComeFrom(services_.installation));
}

// Lists the devices on deviceQueue_ and fills the popup back on the main thread, so a slow sound
// system does not hold up the window. However many reloads arrive during one listing, one more
// listing follows: three calls only set relistMicrophones_ three times. Both flags are used on the
// main thread alone and need no lock.
void SettingsWindowController::refreshMicrophones() {
    // Without a listing function the popup still gets its "No microphone found" entry, by way of
    // an empty list.
    if (!services_.listMicrophones) {
        fillMicrophones({});
        return;
    }
    // One listing at a time; a reload during one asks for a fresh one after it.
    if (listingMicrophones_) {
        relistMicrophones_ = true;
        return;
    }
    listingMicrophones_ = true;
    const QPointer<SettingsWindowController> self(this);
    // The listing function is copied into the task, so the background thread reads no member of
    // the controller. The guarded pointer is only carried along there and is looked at on the main
    // thread.
    deviceQueue_->async([self, list = services_.listMicrophones] {
        std::vector<AudioInputDeviceDescriptor> devices;
        try {
            devices = list();
        } catch (const std::exception&) {
            // No sound server: the popup says no microphone was found.
        }
        postToMain([self, devices = std::move(devices)] {
            // The controller may have been destroyed between posting and running; then the result
            // is dropped.
            if (!self) return;
            // Lowered before refreshMicrophones is called again below. If it were still set, that
            // call would only note another request and no listing would start.
            self->listingMicrophones_ = false;
            self->fillMicrophones(devices);
            // exchange reads the request and clears it in one step, so one note leads to one new
            // listing. The popup has already been filled with the present result and is usable
            // meanwhile.
            if (std::exchange(self->relistMicrophones_, false)) self->refreshMicrophones();
        });
    });
}

void SettingsWindowController::fillMicrophones(const std::vector<AudioInputDeviceDescriptor>& devices) {
    // Clearing and refilling moves the current index several times; the blocker keeps those moves
    // from reaching anything connected to the popup.
    const QSignalBlocker quiet(microphonePopup_);
    microphonePopup_->clear();
    for (const AudioInputDeviceDescriptor& device : devices)
        microphonePopup_->addItem(device.name, device.uniqueID);
    const auto chosen = AudioInputDevice::selected(devices, Settings::microphoneDeviceUID());
    // findData gives -1 when no item carries the identifier, the same value used when no device
    // was selected, so one test covers both. For an empty list the popup ends with the "No
    // microphone found" entry alone and is disabled.
    const int index = chosen ? microphonePopup_->findData(chosen->uniqueID) : -1;
    if (index >= 0)
        microphonePopup_->setCurrentIndex(index);
    else
        microphonePopup_->addItem(QStringLiteral("No microphone found"));
    microphonePopup_->setEnabled(!devices.empty());
}

// Copies the stored dictation, intelligence and privacy settings into their controls. It runs on
// every settingsDidChange as well as from refresh, so it has to stay quick and must not write
// settings itself.
void SettingsWindowController::refreshDictationControls() {
    // The blockers are named variables because each must last to the end of the function; an
    // unnamed one would be gone at the end of its own line.
    const QSignalBlocker quietSound(soundPopup_);
    soundPopup_->setCurrentIndex(indexOf(allDictationSoundStyles, Settings::soundStyle()));
    const QSignalBlocker quietMode(modePopup_);
    modePopup_->setCurrentIndex(indexOf(allActivationModes, Settings::activationMode()));
    // Read once, so that the selected entry and the description below it come from the same value.
    const SpeechProfile profile = Settings::speechProfile();
    const QSignalBlocker quietProfile(speechProfilePopup_);
    speechProfilePopup_->setCurrentIndex(indexOf(allSpeechProfiles, profile));
    speechProfileDescriptionLabel_->setText(detail(profile));

    setChecked(silenceAudioCheckbox_, Settings::silenceSystemAudioWhileRecording());
    const ListeningDisplayMode mode = Settings::listeningDisplayMode();
    listeningDisplayControl_->setSelectedSegment(indexOf(allListeningDisplayModes, mode));
    listeningDisplayDescriptionLabel_->setText(listeningDisplayDescription(mode));
    const QSignalBlocker quietPosition(listeningPositionPopup_);
    listeningPositionPopup_->setCurrentIndex(
        indexOf(allListeningDisplayPositions, Settings::listeningDisplayPosition()));
    // A position means nothing while the display is hidden, so the popup is disabled. Its stored
    // choice remains and applies again when another mode is picked.
    listeningPositionPopup_->setEnabled(mode != ListeningDisplayMode::hidden);

    setChecked(zeroWaitCheckbox_, Settings::enableZeroWaitChaining());
    setChecked(continuationsCheckbox_, Settings::enableVoiceContinuations());
    setChecked(learningCheckbox_, Settings::learnFromCorrections());
    setChecked(contextCheckbox_, Settings::useContextVocabulary());
    setChecked(confidenceCheckbox_, Settings::enableConfidenceVerification());
    setChecked(historyCheckbox_, Settings::saveTranscriptionHistory());
    // Belongs at the end of this reload because the line depends on the confidence switch, which
    // may just have been changed elsewhere.
    refreshSecondOpinionProblem();
}

// The line shows only when there is a problem and the second opinion is switched on. With a
// problem but the switch off, the text is set and stays hidden. Besides reloads, the
// secondOpinionDidChange notification and the switch itself lead here.
void SettingsWindowController::refreshSecondOpinionProblem() {
    const std::optional<QString> problem =
        services_.secondOpinionProblem ? services_.secondOpinionProblem() : std::nullopt;
    secondOpinionProblemLabel_->setText(problem.value_or(QString()));
    secondOpinionProblemLabel_->setVisible(problem.has_value() && Settings::enableConfidenceVerification());
}

// Without the service function the answer is false, so the box shows launch at login as off.
bool SettingsWindowController::launchAtLoginEnabled() const {
    return services_.launchAtLoginEnabled && services_.launchAtLoginEnabled();
}

// Actions.

void SettingsWindowController::launchAtLoginChanged() {
    // The service answers later and several changes can be on their way at once, so
    // loginChangesWaiting_ counts them. If the user switches on and then off and both fail, the
    // first failure lowers the count from 2 to 1 and only shows its reason; the second reaches 0
    // and sets the box to the real state.
    const bool on = launchAtLoginCheckbox_->isChecked();
    const auto failed = [this](const QString& reason) {
        startupStatusLabel_->setText(QStringLiteral("Could not change login setting: ") + reason);
        // A change still on its way decides the switch once it answers.
        if (loginChangesWaiting_ == 0) setChecked(launchAtLoginCheckbox_, launchAtLoginEnabled());
    };
    // Nothing is counted here, so unless an earlier change is still waiting, the box goes straight
    // back to the real state.
    if (!services_.setLaunchAtLogin) return failed(QStringLiteral("Launch at login is not available."));
    // Counted before the call, because the service may answer before setLaunchAtLogin returns and
    // the answer subtracts one.
    ++loginChangesWaiting_;
    services_.setLaunchAtLogin(
        on, [self = QPointer<SettingsWindowController>(this), on, failed](const std::optional<QString>& failure) {
            // `failed` holds a plain `this`, so this test has to come before it is used. The count
            // is lowered next, since `failed` decides by it whether the box may be set.
            if (!self) return;
            --self->loginChangesWaiting_;
            if (failure) return failed(*failure);
            self->startupStatusLabel_->setText(on ? QStringLiteral("Tavo will open automatically when you log in.")
                                                  : QStringLiteral("Tavo will no longer open automatically."));
        });
}

// The new value leaves through the callback; this function does not write it to Settings. The
// dependent box and the status line are updated here directly, from the box's state, without
// waiting for a settings notification.
void SettingsWindowController::automaticUpdatesChanged() {
    const bool on = automaticUpdatesCheckbox_->isChecked();
    if (onAutomaticUpdatesChange) onAutomaticUpdatesChange(on);
    automaticDownloadsCheckbox_->setEnabled(on);
    updateAutomaticUpdatesStatus();
}

void SettingsWindowController::automaticDownloadsChanged() {
    // The status text does not depend on this box. Calling the update still puts the updates text
    // back where a login message may stand.
    if (onAutomaticDownloadsChange) onAutomaticDownloadsChange(automaticDownloadsCheckbox_->isChecked());
    updateAutomaticUpdatesStatus();
}

void SettingsWindowController::microphoneChanged() {
    const QVariant data = microphonePopup_->currentData();
    // The "No microphone found" entry carries no data, so choosing it stores nothing and the
    // earlier identifier survives.
    if (!data.isValid() || data.toString().isEmpty()) return;
    const QString identifier = data.toString();
    // Stored before the callback, so a receiver that reads Settings already finds the new
    // microphone.
    Settings::setMicrophoneDeviceUID(identifier);
    if (onMicrophoneChange) onMicrophoneChange(identifier);
}

void SettingsWindowController::soundChanged() {
    const int index = soundPopup_->currentIndex();
    // A popup without a selection reports -1; the upper bound keeps the index inside the list if
    // items and list ever differ.
    if (index < 0 || index >= int(allDictationSoundStyles.size())) return;
    const DictationSoundStyle style = allDictationSoundStyles[std::size_t(index)];
    // playStartSound is not told a style, so the new one has to be stored before the preview is
    // played. "Off" is stored as well but plays nothing.
    Settings::setSoundStyle(style);
    if (style != DictationSoundStyle::off && services_.playStartSound) services_.playStartSound();
    lookAndSoundStatusLabel_->show();
    lookAndSoundStatusLabel_->setText(style == DictationSoundStyle::off
                                          ? QStringLiteral("Dictation sounds are off.")
                                          : QStringLiteral("Previewing ") + soundTitle(style).toLower() +
                                                QStringLiteral(" sounds."));
}

void SettingsWindowController::modeChanged() {
    const int index = modePopup_->currentIndex();
    if (index < 0 || index >= int(allActivationModes.size())) return;
    Settings::setActivationMode(allActivationModes[std::size_t(index)]);
    // refresh also ends a shortcut recording in progress and writes the plain instruction into
    // messageLabel_. The "Behavior updated." text must therefore be set after it.
    refresh();
    messageLabel_->setText(QStringLiteral("Behavior updated. ") +
                           configuredInstruction(Settings::activationMode(), Settings::dictationShortcut()));
    reportSettingsChange();
}

// refresh brings in the description of the new profile. onSettingsChange is not called, as this
// choice touches neither the shortcut nor the activation mode.
void SettingsWindowController::speechProfileChanged() {
    const int index = speechProfilePopup_->currentIndex();
    if (index < 0 || index >= int(allSpeechProfiles.size())) return;
    Settings::setSpeechProfile(allSpeechProfiles[std::size_t(index)]);
    refresh();
}

void SettingsWindowController::listeningDisplayChanged() {
    const int index = listeningDisplayControl_->selectedSegment();
    if (index < 0 || index >= int(allListeningDisplayModes.size())) return;
    Settings::setListeningDisplayMode(allListeningDisplayModes[std::size_t(index)]);
    // Updates the description and enables or disables the position popup; only then is the new
    // description revealed.
    refresh();
    TavoMotion::revealStateChange(listeningDisplayDescriptionLabel_);
}

// Nothing else in the window depends on the position, so the value is stored without a reload.
void SettingsWindowController::listeningPositionChanged() {
    const int index = listeningPositionPopup_->currentIndex();
    if (index < 0 || index >= int(allListeningDisplayPositions.size())) return;
    Settings::setListeningDisplayPosition(allListeningDisplayPositions[std::size_t(index)]);
}

void SettingsWindowController::zeroWaitChanged() {
    // Stored before reporting, because onSettingsChange carries only the shortcut and the mode. A
    // receiver that needs this switch has to read it from Settings.
    Settings::setBool(SettingsKey::enableZeroWaitChaining, zeroWaitCheckbox_->isChecked());
    reportSettingsChange();
}

// Stores the switch and calls none of the controller's callbacks; code that depends on it reads
// the setting.
void SettingsWindowController::continuationsChanged() {
    Settings::setBool(SettingsKey::enableVoiceContinuations, continuationsCheckbox_->isChecked());
}

void SettingsWindowController::silenceAudioChanged() {
    Settings::setBool(SettingsKey::silenceSystemAudioWhileRecording, silenceAudioCheckbox_->isChecked());
}

// Like the other plain switches, this writes the box's state under its key. The key must be the
// one behind Settings::learnFromCorrections(), which reloads read, or the box would jump back.
void SettingsWindowController::learningChanged() {
    Settings::setBool(SettingsKey::learnFromCorrections, learningCheckbox_->isChecked());
}

void SettingsWindowController::contextChanged() {
    Settings::setBool(SettingsKey::useContextVocabulary, contextCheckbox_->isChecked());
}

void SettingsWindowController::confidenceChanged() {
    Settings::setBool(SettingsKey::enableConfidenceVerification, confidenceCheckbox_->isChecked());
    // The switch decides whether the problem line is visible, and the line is worked out from the
    // stored value, so this comes after the write.
    refreshSecondOpinionProblem();
}

// Governs saving only: nothing here removes history that already exists.
void SettingsWindowController::historyChanged() {
    Settings::setBool(SettingsKey::saveTranscriptionHistory, historyCheckbox_->isChecked());
}

// Shared by the buttons on the Intelligence and Privacy pages; without a receiver a press does
// nothing.
void SettingsWindowController::openPersonalization() {
    if (onOpenPersonalization) onOpenPersonalization();
}

// Both values are read from Settings at the moment of the call, so callers must store their change
// first or the receiver gets the old one.
void SettingsWindowController::reportSettingsChange() {
    if (onSettingsChange) onSettingsChange(Settings::dictationShortcut(), Settings::activationMode());
}

} // namespace tavo
