#pragma once

#include "core/DictationState.h"
#include "platform/AudioInputDeviceDescriptor.h"
#include "workbench/TavoCheckupReadiness.h"

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QComboBox;
class QProgressBar;
class QTextEdit;

namespace tavo {

class AudioRecorder;
class TavoActionButton;
class TavoLabel;
class TavoCheckupStatusRow;

// The Checkup's level bar: a track, and the level as a filled share of it.
class TavoCheckupInputMeter : public QWidget {
    Q_OBJECT
public:
    explicit TavoCheckupInputMeter(QWidget* parent = nullptr);
    void setLevel(qreal level);
    qreal level() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int filledWidth(qreal level) const;

    qreal level_ = 0;
};

// The Checkup: six readiness checks, the microphone picker with a live level, the shortcut test
// and a guided first dictation. Its content is a page of the workbench (and a window of its own
// when shown alone); the application decides what each action does.
class TavoCheckupWindowController : public QObject {
    Q_OBJECT
public:
    using Microphone = AudioInputDeviceDescriptor;
    // The curve from a block of samples to a 0 … 1 level.
    using LevelFunction = std::function<double(std::span<const float>)>;

    // `monitor` is the Checkup's own recorder, apart from the dictation's.
    TavoCheckupWindowController(std::unique_ptr<AudioRecorder> monitor, LevelFunction levelOf);
    ~TavoCheckupWindowController() override;

    std::function<void()> onRefresh;
    std::function<void()> onTestShortcut;
    std::function<void()> onBeginPractice;
    std::function<void()> onOpenModels;
    std::function<void(const QString& uniqueID)> onMicrophoneSelected;
    std::function<void()> onInputDetected;
    std::function<void()> onWillClose;
    // The content left the screen (another route, its window closed, hidden or minimised); the
    // monitor has stopped.
    std::function<void()> onPageHidden;
    // The desktop's own settings for the two permissions.
    std::function<void()> onOpenMicrophoneSettings;
    std::function<void()> onOpenAccessibilitySettings;
    // What onOpenMicrophoneSettings opens, as the user knows it ("Sound Settings"); empty when it
    // can only explain.
    QString microphoneSettingsName;

    // The content: a top-level window titled "Tavo Checkup" until the workbench hosts it.
    QWidget* window() const { return window_.get(); }

    void update(const TavoCheckupSnapshot& snapshot);
    // Why global keys and pasting cannot work in this session (a Wayland session); empty hides it.
    void setSessionProblem(const QString& problem);
    TavoLabel* sessionProblemLabel() const { return sessionProblemLabel_; }
    void setMicrophones(const std::vector<Microphone>& microphones, const std::optional<QString>& selectedID);
    void updateDictationState(DictationState state);
    void startInputMonitor();
    void stopInputMonitor();
    void armShortcutTest();
    void preparePractice();

    // The window's close: the monitor stops, then onWillClose.
    void windowWillClose();

    void refreshChecks();
    void testShortcut();
    void beginPractice();
    void openModels();
    void microphoneChanged();

    // Views that checks and previews read.
    TavoLabel* readinessLabel() const { return readinessLabel_; }
    QComboBox* microphonePopup() const { return microphonePopup_; }
    TavoCheckupInputMeter* inputMeter() const { return inputMeter_; }
    QTextEdit* practiceText() const { return practiceText_; }
    QProgressBar* modelProgress() const { return modelProgress_; }
    TavoActionButton* practiceButton() const { return practiceButton_; }
    TavoCheckupStatusRow* row(TavoCheckupReadiness::Check check) const;
    bool hasDetectedInput() const { return hasDetectedInput_; }
    bool isMonitoring() const { return monitoring_; }

    // A level measured on the audio thread arrives here, tagged with the monitor run it belongs to.
    void receiveLevel(double level, std::uint64_t run);

private:
    void buildContent();
    void pageHidden(bool spontaneous);
    void pageShown(bool spontaneous);
    void writeRow(TavoCheckupReadiness::Check check, const TavoCheckupRowState& state);

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<AudioRecorder> monitor_;
    LevelFunction levelOf_;
    TavoLabel* readinessLabel_ = nullptr;
    TavoLabel* sessionProblemLabel_ = nullptr;
    QComboBox* microphonePopup_ = nullptr;
    TavoCheckupInputMeter* inputMeter_ = nullptr;
    QTextEdit* practiceText_ = nullptr;
    QProgressBar* modelProgress_ = nullptr;
    TavoActionButton* practiceButton_ = nullptr;
    std::array<TavoCheckupStatusRow*, 6> rows_{};
    bool hasDetectedInput_ = false;
    bool monitoring_ = false;
    // The window system hid the listening page (a minimise): it listens again once restored.
    bool resumeOnShow_ = false;
    // Each start and stop of the monitor begins a new run; a level of an earlier run (another
    // microphone, a stopped monitor) still queued for the main thread is dropped.
    std::uint64_t run_ = 0;
};

} // namespace tavo
