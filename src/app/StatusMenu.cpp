/*
 * Builds the tray menu once and afterwards changes its items in place. add files each command's
 * action in items_, where item, apply and the setters find it again. A click travels from the
 * action to onCommand, or to onOpenModels for the two lines at the top. Both callbacks are read at
 * click time, but apply also checks onOpenModels to decide whether those lines are enabled, so set
 * it before calling apply.
 */
#include "app/StatusMenu.h"

#include "ui/TavoSymbol.h"

#include <QAction>
#include <QMenu>

namespace tavo {

// The keys are only text in the title; the action gets no shortcut of its own for them.
QString StatusMenu::handsFreeTitle(const QString& action) { return action + QStringLiteral(" (Ctrl+Alt+D)"); }

// A menu reads a lone "&" as the mark of the next letter's mnemonic; a title shows it as written.
QString StatusMenu::menuText(const QString& title) {
    // "R&D" becomes "R&&D", which the menu draws as "R&D".
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

StatusMenu::StatusMenu(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    using C = StatusMenuCommand;
    menu_->setObjectName(QStringLiteral("tavo.statusMenu"));
    menu_->setTitle(QStringLiteral("Tavo"));

    // Both lines hold placeholder text and start disabled. A disabled action does not trigger, so
    // neither can lead to the Models page before apply enables it.
    stateItem_ = menu_->addAction(QStringLiteral("Starting…"));
    stateItem_->setEnabled(false);
    modelItem_ = menu_->addAction(QStringLiteral("Model: none"));
    modelItem_->setEnabled(false);
    for (QAction* line : {stateItem_, modelItem_}) {
        connect(line, &QAction::triggered, this, [this] {
            if (onOpenModels) onOpenModels();
        });
    }
    // Hidden instead of left out, so it keeps its place under the model line when apply shows it.
    add(C::prepareModelAgain, QStringLiteral("Try Again"), "arrow.clockwise")->setVisible(false);
    menu_->addSeparator();
    add(C::openWorkbenchHome, QStringLiteral("Open Tavo Workbench"), "rectangle.split.3x1");
    menu_->addSeparator();
    add(C::toggleDictation, handsFreeTitle(QStringLiteral("Start Hands-Free Dictation")), nullptr);
    // Undo and retry stay disabled until apply or setUndoRetryEnabled says there is something to
    // act on.
    add(C::undoLastDictation, QStringLiteral("Undo Last Dictation"), "arrow.uturn.backward")->setEnabled(false);
    add(C::retryLastDictation, QStringLiteral("Retry Last Dictation"), "arrow.clockwise")->setEnabled(false);
    // Qt flips the check mark of a checkable item on a click, before the command is sent.
    // setPrivateSessionActive must follow to bring mark and title in line with the real state,
    // also when the session did not change.
    add(C::togglePrivateSession, QStringLiteral("Start Private Session"), "eye.slash")->setCheckable(true);
    menu_->addSeparator();
    addSection(QStringLiteral("Features"));
    add(C::openCheckup, QStringLiteral("Tavo Checkup"), "checkmark.shield");
    add(C::openMeetingMode, QStringLiteral("Meeting Mode"), "person.2.wave.2");
    add(C::openVoiceStudio, QStringLiteral("Voice Studio"), "waveform.badge.mic");
    add(C::readSelectionInMyVoice, QStringLiteral("Read Selection in My Voice"), "speaker.wave.2");
    add(C::openFileTranscription, QStringLiteral("Transcribe Audio File"), "waveform.badge.magnifyingglass");
    add(C::openPersonalization, QStringLiteral("Personalization Studio"), "brain.head.profile");
    menu_->addSeparator();
    addSection(QStringLiteral("Library"));
    add(C::openHistory, QStringLiteral("History"), "clock.arrow.circlepath");
    add(C::openFootprints, QStringLiteral("Footprints"), "footprint");
    add(C::openDictionary, QStringLiteral("Dictionary"), "text.book.closed");
    add(C::createSupportBundle, QStringLiteral("Create Support Bundle…"), "wrench.and.screwdriver");
    menu_->addSeparator();
    add(C::openSettings, QStringLiteral("Settings"), "gearshape")->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    add(C::openWhatsNew, QStringLiteral("What’s New in Tavo"), "sparkles");
    add(C::openModelsFolder, QStringLiteral("Models Folder"), "folder");
    menu_->addSeparator();
    add(C::openAccessibilitySettings, QStringLiteral("Accessibility Settings"), "accessibility");
    add(C::openMicrophoneSettings, QStringLiteral("Microphone Settings"), "mic");
    add(C::checkForUpdates, QStringLiteral("Check for Updates"), "arrow.triangle.2.circlepath");
    menu_->addSeparator();
    add(C::quit, QStringLiteral("Quit Tavo"), nullptr)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

StatusMenu::~StatusMenu() = default;

// The menu owns the action; the returned pointer lets the constructor adjust the item in the same
// statement. Each command may be added once only: a second call would replace the entry in items_
// and leave the first item in the menu out of reach of later updates.
QAction* StatusMenu::add(StatusMenuCommand command, const QString& title, const char* symbol) {
    QAction* item = menu_->addAction(menuText(title));
    if (symbol) item->setIcon(TavoSymbol::icon(QLatin1String(symbol), QSizeF(15, 15)));
    // Shown as a hint only: the menu is not a window that receives keys.
    item->setShortcutVisibleInContextMenu(true);
    connect(item, &QAction::triggered, this, [this, command] {
        if (onCommand) onCommand(command);
    });
    items_[command] = item;
    return item;
}

// A heading is an ordinary action kept disabled and given its own font. It is not filed in items_,
// so item cannot return it.
void StatusMenu::addSection(const QString& title) {
    QAction* header = menu_->addAction(menuText(title.toUpper()));
    header->setEnabled(false);
    QFont font = header->font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    header->setFont(font);
}

// Returns null for a command that was not added. The methods below use the result unchecked, so
// each command they name must be added in the constructor.
QAction* StatusMenu::item(StatusMenuCommand command) const {
    const auto it = items_.find(command);
    return it == items_.end() ? nullptr : it->second;
}

void StatusMenu::apply(const StatusMenuPresentation& presentation) {
    stateItem_->setText(menuText(presentation.stateTitle));
    // Needs both the request and a callback: with stateOpensModels true but no onOpenModels, the
    // line stays grey.
    stateItem_->setEnabled(presentation.stateOpensModels && onOpenModels);
    modelItem_->setText(menuText(presentation.modelTitle));
    modelItem_->setEnabled(static_cast<bool>(onOpenModels));
    QAction* toggle = item(StatusMenuCommand::toggleDictation);
    // An empty title keeps the previous text, while the enabled state is replaced either way.
    if (!presentation.toggleTitle.isEmpty()) toggle->setText(menuText(presentation.toggleTitle));
    toggle->setEnabled(presentation.toggleEnabled);
    item(StatusMenuCommand::prepareModelAgain)->setVisible(presentation.prepareModelAgainVisible);
    setUndoRetryEnabled(presentation.undoEnabled, presentation.retryEnabled);
}

// Can be called alone when only these two change; the next apply overwrites both with its own
// values.
void StatusMenu::setUndoRetryEnabled(bool canUndo, bool canRetry) {
    item(StatusMenuCommand::undoLastDictation)->setEnabled(canUndo);
    item(StatusMenuCommand::retryLastDictation)->setEnabled(canRetry);
}

// apply leaves this item untouched, so the session state has to be reported here separately.
void StatusMenu::setPrivateSessionActive(bool active) {
    QAction* privateSession = item(StatusMenuCommand::togglePrivateSession);
    privateSession->setText(active ? QStringLiteral("End Private Session") : QStringLiteral("Start Private Session"));
    privateSession->setChecked(active);
}

// Only the text changes; a click sends checkForUpdates in both states.
void StatusMenu::setUpdateAvailable(bool available) {
    item(StatusMenuCommand::checkForUpdates)
        ->setText(available ? QStringLiteral("Update Available") : QStringLiteral("Check for Updates"));
}

} // namespace tavo
