#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;

namespace tavo {

// Every command of the status menu, in menu order.
enum class StatusMenuCommand {
    prepareModelAgain, // shown only while no model can be used
    openWorkbenchHome,
    toggleDictation,
    undoLastDictation,
    retryLastDictation,
    togglePrivateSession,
    openCheckup,
    openMeetingMode,
    openVoiceStudio,
    readSelectionInMyVoice,
    openFileTranscription,
    openPersonalization,
    openHistory,
    openFootprints,
    openDictionary,
    createSupportBundle,
    openSettings,
    openWhatsNew,
    openModelsFolder,
    openAccessibilitySettings,
    openMicrophoneSettings,
    checkForUpdates,
    quit,
};

// The state-dependent lines of the menu, as the dictation state asks for them.
struct StatusMenuPresentation {
    QString stateTitle;
    QString modelTitle;
    QString toggleTitle;           // empty: unchanged
    bool stateOpensModels = false; // the state line leads to the Models page (no model ready)
    bool toggleEnabled = false;
    bool undoEnabled = false;
    bool retryEnabled = false;
    bool prepareModelAgainVisible = false;
};

// The menu behind Tavo's tray icon (and, without a tray, shown by a second launch): the
// dictation state, the model, hands-free dictation, undo and retry, the private session, and
// every feature. It is built once; afterwards items are only retitled, enabled, disabled and
// checked. Commands reach `onCommand`; nothing here knows what they do. Main thread only.
class StatusMenu : public QObject {
public:
    explicit StatusMenu(QObject* parent = nullptr);
    ~StatusMenu() override;

    std::function<void(StatusMenuCommand)> onCommand;
    // The model line, and the state line while no model is ready, lead to the Models page.
    std::function<void()> onOpenModels;

    QMenu* menu() const { return menu_.get(); }
    QAction* item(StatusMenuCommand command) const;
    QAction* stateItem() const { return stateItem_; }
    QAction* modelItem() const { return modelItem_; }

    void apply(const StatusMenuPresentation& presentation);
    void setUndoRetryEnabled(bool canUndo, bool canRetry);
    // "End Private Session" with a check mark while one is active.
    void setPrivateSessionActive(bool active);
    // "Update Available" while a release waits that the user has not seen.
    void setUpdateAvailable(bool available);

    static QString handsFreeTitle(const QString& action); // e.g. "Start Hands-Free Dictation (Ctrl+Alt+D)"
    // A title as a menu item's text, so that it shows as written.
    static QString menuText(const QString& title);

private:
    // `symbol`: one of Tavo's own symbols, or none.
    QAction* add(StatusMenuCommand command, const QString& title, const char* symbol);
    void addSection(const QString& title);

    std::unique_ptr<QMenu> menu_;
    QAction* stateItem_ = nullptr;
    QAction* modelItem_ = nullptr;
    std::map<StatusMenuCommand, QAction*> items_;
};

} // namespace tavo
