#pragma once

#include "workbench/TavoCheckupSnapshot.h"

#include <QBoxLayout>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace tavo {

class TavoActionButton;
class TavoCardView;
class TavoDecorativeImageView;
class TavoLabel;

// One capability card of the home page: glyph, title, detail, a status line and a button.
class GuidedWorkbenchCapabilityCard;
// One line of the home page's setup card: dot, title, value and an "Open"-style button.
class GuidedWorkbenchReadinessRow;

// The workbench's first page: a greeting, four capability cards and the setup checks still open.
class GuidedWorkbenchHomeView : public QWidget {
    Q_OBJECT
public:
    GuidedWorkbenchHomeView();
    ~GuidedWorkbenchHomeView() override;

    std::function<void()> onStartDictation;
    std::function<void()> onOpenMeeting;
    std::function<void()> onOpenVoiceStudio;
    std::function<void()> onOpenAudioFile;
    std::function<void()> onOpenCheckup;
    std::function<void()> onOpenModels;
    // The accessibility row's "Fix": the question that switches accessibility on. Unset: the Checkup.
    std::function<void()> onFixAccessibility;

    void update(const TavoCheckupSnapshot& snapshot);
    // Below 940 the artwork yields and the copy takes the card's width.
    void updateHeroLayout(bool compact);
    static constexpr int compactBelowWidth = 940;
    static constexpr int maximumColumnWidth = 1180;
    std::optional<bool> usesCompactHero() const { return usesCompactHero_; }

    void startDictation();
    void openMeeting();
    void openVoiceStudio();
    void openAudioFile();
    void openCheckup();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHero();
    QWidget* makeCapabilities();
    QWidget* makeReadinessCard();

    TavoDecorativeImageView* heroArtworkView_ = nullptr;
    TavoLabel* homeTitleLabel_ = nullptr;
    TavoLabel* shortcutHelpLabel_ = nullptr;
    TavoLabel* readinessDetailLabel_ = nullptr;
    TavoCardView* readinessCard_ = nullptr;
    // microphone, accessibility, model, shortcut, first dictation
    std::array<GuidedWorkbenchReadinessRow*, 5> rows_{};
    // dictation, meeting, audio, voice
    std::array<GuidedWorkbenchCapabilityCard*, 4> capabilities_{};
    std::optional<bool> usesCompactHero_;
    QBoxLayout* pageLayout_ = nullptr;
    QBoxLayout* heroRow_ = nullptr;
};

} // namespace tavo
