#pragma once

#include "core/DictationState.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavo {

class TavoActionButton;
class TavoCardView;
class TavoLabel;
class TavoVoiceStateVisual;

// The dictation page: how to dictate, the start/stop button over a live state illustration,
// the current dictation settings and the recovery actions.
class GuidedWorkbenchDictationView : public QWidget {
    Q_OBJECT
public:
    GuidedWorkbenchDictationView();

    std::function<void()> onToggleDictation;
    std::function<void()> onRetry;
    std::function<void()> onPrivateSession;

    void update(DictationState state, bool canRetry);
    // Below 820 the illustration yields and the copy takes the card's width.
    void updateHeroLayout(bool compact);
    static constexpr int compactBelowWidth = 820;

    void toggle();
    void retry();
    void togglePrivate();

    // The "Current behavior" rows as (label, value), read from the settings now.
    static QList<std::pair<QString, QString>> behaviorRows();

    TavoActionButton* toggleButton() const { return toggleButton_; }
    TavoActionButton* retryButton() const { return retryButton_; }
    TavoActionButton* privateButton() const { return privateButton_; }
    TavoVoiceStateVisual* voiceVisual() const { return voiceVisual_; }
    std::optional<bool> usesCompactHero() const { return usesCompactHero_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshBehavior();

    TavoLabel* configuredShortcutLabel_ = nullptr;
    TavoLabel* handsFreeShortcutLabel_ = nullptr;
    TavoActionButton* toggleButton_ = nullptr;
    TavoActionButton* retryButton_ = nullptr;
    TavoActionButton* privateButton_ = nullptr;
    TavoCardView* heroCard_ = nullptr;
    TavoVoiceStateVisual* voiceVisual_ = nullptr;
    QList<TavoLabel*> behaviorValues_;
    std::optional<bool> usesCompactHero_;
};

} // namespace tavo
