#pragma once

#include "core/DictationShortcut.h"
#include "core/ModelPreparationStatus.h"
#include "core/SettingTypes.h"
#include "platform/AudioInputDeviceDescriptor.h"
#include "speech/ModelFileIntegrity.h"
#include "ui/OwnedPage.h"
#include "windows/SettingsServices.h"
#include "windows/ShortcutRecorder.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tavo {

class ModelCardView;
class SerialQueue;
class TavoActionButton;
class TavoFocusableSegmentedControl;
class TavoLabel;
class TavoNavButton;

// Every user preference on five pages (General, Dictation, Models, Intelligence, Privacy) with a
// sidebar to choose among them. Controls write the settings at once; what must happen elsewhere
// is reported through the six callbacks. In the application the pages are hosted by the
// workbench and the window stays hidden; previews show the window itself. Main thread only.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    enum Page { general = 0, dictation = 1, models = 2, intelligence = 3, privacy = 4 };
    static constexpr int pageCount = 5;
    static constexpr QSize windowSize{682, 802};

    struct PageMetadata {
        QString title;
        QString subtitle;
        QString symbol;
    };
    static const std::vector<PageMetadata>& pageMetadata();

    explicit SettingsWindowController(SettingsServices services, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // After the shortcut, the activation mode or zero-wait chaining changed.
    std::function<void(const DictationShortcut&, ActivationMode)> onSettingsChange;
    // A model card's button was pressed.
    std::function<void(TranscriptionModelID)> onModelChange;
    // A model card's Cancel was pressed while its model downloads.
    std::function<void()> onModelDownloadCancel;
    std::function<void(bool)> onAutomaticUpdatesChange;
    std::function<void(bool)> onAutomaticDownloadsChange;
    // A microphone was chosen and stored; its identifier.
    std::function<void(const QString&)> onMicrophoneChange;
    // "Open Personalization Studio" or "Manage Private Apps".
    std::function<void()> onOpenPersonalization;

    // Reloads every control; switches to `page` when it is a valid index; shows the window.
    void show(std::optional<int> page);
    void updateModelPreparationStatus(const ModelPreparationStatus& status);
    // Reloads, switches to the page and lends its view out of the window, parentless, for the
    // workbench to host. The controller keeps owning and driving it; it comes back into the
    // window when the host gives it back or the controller shows the page itself. Any other
    // index gives a new empty view (the caller's).
    QWidget* workbenchPage(int index);
    // Reloads, switches to the page and lays the window out at once; other indexes are ignored.
    void prepareForDiagnostics(int page);
    // Loads every control from the stored settings; writes nothing and reports nothing.
    void refresh();
    // Puts the page into the window's page host (an invalid index leaves the host empty).
    void showPage(int index);

    // The shortcut recorder: a click on the shortcut button arms it.
    void beginCapture();
    void resetShortcut();
    void stopCapture();
    // One key event for the recorder (what the armed window's keys become).
    void capture(const KeyEvent& event);
    bool isCapturing() const { return recorder_.isRecording(); }

    QWidget* window() const { return window_.get(); }
    const std::array<OwnedPage, pageCount>& pages() const { return pages_; }
    const std::vector<ModelCardView*>& modelCards() const { return modelCards_; }
    int currentPage() const { return currentPage_; }
    const std::optional<ModelPreparationStatus>& modelPreparationStatus() const { return modelPreparationStatus_; }

    // The controls, for the application's checks.
    QPushButton* shortcutButton() const { return shortcutButton_; }
    QComboBox* modePopup() const { return modePopup_; }
    QComboBox* speechProfilePopup() const { return speechProfilePopup_; }
    QComboBox* soundPopup() const { return soundPopup_; }
    QComboBox* microphonePopup() const { return microphonePopup_; }
    QComboBox* listeningPositionPopup() const { return listeningPositionPopup_; }
    TavoFocusableSegmentedControl* listeningDisplayControl() const { return listeningDisplayControl_; }
    TavoLabel* messageLabel() const { return messageLabel_; }
    // The Models page's line naming the file the chosen model needs and its folder, the button
    // that copies the folder's path, and what the check of a file placed there found.
    TavoLabel* modelFilesLabel() const { return modelFilesLabel_; }
    TavoActionButton* copyModelsFolderButton() const { return copyModelsFolderButton_; }
    TavoLabel* placedModelFileLabel() const { return placedModelFileLabel_; }
    // Says what "Copy Folder Path" put on the clipboard; hidden until it was pressed.
    TavoLabel* modelsFolderCopiedLabel() const { return modelsFolderCopiedLabel_; }
    TavoLabel* startupStatusLabel() const { return startupStatusLabel_; }
    TavoLabel* lookAndSoundStatusLabel() const { return lookAndSoundStatusLabel_; }
    TavoLabel* speechProfileDescriptionLabel() const { return speechProfileDescriptionLabel_; }
    TavoLabel* listeningDisplayDescriptionLabel() const { return listeningDisplayDescriptionLabel_; }
    TavoLabel* pageTitleLabel() const { return pageTitleLabel_; }
    TavoLabel* pageSubtitleLabel() const { return pageSubtitleLabel_; }
    const std::vector<TavoNavButton*>& navButtons() const { return navButtons_; }
    QCheckBox* launchAtLoginCheckbox() const { return launchAtLoginCheckbox_; }
    QCheckBox* automaticUpdatesCheckbox() const { return automaticUpdatesCheckbox_; }
    QCheckBox* automaticDownloadsCheckbox() const { return automaticDownloadsCheckbox_; }
    QCheckBox* silenceAudioCheckbox() const { return silenceAudioCheckbox_; }
    QCheckBox* zeroWaitCheckbox() const { return zeroWaitCheckbox_; }
    QCheckBox* continuationsCheckbox() const { return continuationsCheckbox_; }
    QCheckBox* learningCheckbox() const { return learningCheckbox_; }
    QCheckBox* contextCheckbox() const { return contextCheckbox_; }
    QCheckBox* confidenceCheckbox() const { return confidenceCheckbox_; }
    QCheckBox* historyCheckbox() const { return historyCheckbox_; }

    // The control actions (what a user's change of each control runs).
    void launchAtLoginChanged();
    void automaticUpdatesChanged();
    void automaticDownloadsChanged();
    void microphoneChanged();
    void soundChanged();
    void modeChanged();
    void speechProfileChanged();
    void listeningDisplayChanged();
    void listeningPositionChanged();
    void zeroWaitChanged();
    void continuationsChanged();
    void silenceAudioChanged();
    void learningChanged();
    void contextChanged();
    void confidenceChanged();
    void historyChanged();
    void openPersonalization();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* makeSidebar();
    void configureControls();
    QWidget* makeGeneralPage();
    QWidget* makeDictationPage();
    QWidget* makeModelsPage();
    QWidget* makeIntelligencePage();
    QWidget* makePrivacyPage();

    void refreshStartupControls();
    void updateAutomaticUpdatesStatus();
    void refreshMicrophones();
    void fillMicrophones(const std::vector<AudioInputDeviceDescriptor>& devices);
    void refreshDictationControls();
    // Says under the second opinion's switch why it cannot run, while it cannot.
    void refreshSecondOpinionProblem();
    void refreshModelCards();
    PublishedModelFile publishedFile(TranscriptionModelID model) const;
    void refreshModelFiles();
    // A file of the chosen model put into the folder by hand is checked like a download (size
    // and SHA-256, away from the main thread) and, when it is the published one, used.
    void checkPlacedModelFile();
    void save(const DictationShortcut& shortcut);
    // Ends an armed recorder that the user left (page hidden, focus or window lost) and shows
    // the stored shortcut again.
    void disarm();
    void armMonitor(bool armed);
    bool launchAtLoginEnabled() const;
    void reportSettingsChange();

    SettingsServices services_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<SerialQueue> deviceQueue_;
    bool listingMicrophones_ = false;
    bool relistMicrophones_ = false;
    int loginChangesWaiting_ = 0; // launch at login changes not yet answered

    QPushButton* shortcutButton_ = nullptr;
    QComboBox* modePopup_ = nullptr;
    QComboBox* speechProfilePopup_ = nullptr;
    QComboBox* soundPopup_ = nullptr;
    QComboBox* microphonePopup_ = nullptr;
    QComboBox* listeningPositionPopup_ = nullptr;
    TavoFocusableSegmentedControl* listeningDisplayControl_ = nullptr;
    TavoLabel* messageLabel_ = nullptr;
    TavoLabel* modelFilesLabel_ = nullptr;
    TavoActionButton* copyModelsFolderButton_ = nullptr;
    TavoLabel* placedModelFileLabel_ = nullptr;
    TavoLabel* modelsFolderCopiedLabel_ = nullptr;
    bool placedFileCheckRunning_ = false;
    ModelFileCheck placedFileCheck_;
    // The file (path and identity) last found not to be the published one, so an unchanged
    // file is not hashed again on every reload.
    QString refusedPlacedFile_;
    TavoLabel* secondOpinionProblemLabel_ = nullptr;
    TavoLabel* startupStatusLabel_ = nullptr;
    TavoLabel* lookAndSoundStatusLabel_ = nullptr;
    TavoLabel* speechProfileDescriptionLabel_ = nullptr;
    TavoLabel* listeningDisplayDescriptionLabel_ = nullptr;
    QWidget* pageHost_ = nullptr;
    TavoLabel* pageTitleLabel_ = nullptr;
    TavoLabel* pageSubtitleLabel_ = nullptr;
    std::vector<TavoNavButton*> navButtons_;
    QCheckBox* launchAtLoginCheckbox_ = nullptr;
    QCheckBox* automaticUpdatesCheckbox_ = nullptr;
    QCheckBox* automaticDownloadsCheckbox_ = nullptr;
    QCheckBox* silenceAudioCheckbox_ = nullptr;
    QCheckBox* zeroWaitCheckbox_ = nullptr;
    QCheckBox* continuationsCheckbox_ = nullptr;
    QCheckBox* learningCheckbox_ = nullptr;
    QCheckBox* contextCheckbox_ = nullptr;
    QCheckBox* confidenceCheckbox_ = nullptr;
    QCheckBox* historyCheckbox_ = nullptr;
    std::array<OwnedPage, pageCount> pages_;
    std::vector<ModelCardView*> modelCards_;
    std::optional<ModelPreparationStatus> modelPreparationStatus_;
    int currentPage_ = -1;

    ShortcutRecorder recorder_;
    bool monitorInstalled_ = false;
};

} // namespace tavo
