#pragma once

#include "ui/TavoCardView.h"
#include "voice/studio/VoiceStudioPresentation.h"

#include <QWidget>

class QLabel;

namespace tavo {

class TavoLabel;

// The round number badge of a workflow step: a check mark once the step is complete.
class VoiceStudioStepBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit VoiceStudioStepBadgeView(int number, QWidget* parent = nullptr);
    void update(int number, VoiceStudioStepState state);
    QLabel* contentLabel() const { return contentLabel_; }
    QColor fillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* contentLabel_;
    QColor fill_;
};

// One of the four steps of the rail: badge, title and a short status.
class VoiceStudioWorkflowStep : public TavoCardView {
    Q_OBJECT
public:
    VoiceStudioWorkflowStep(int number, const QString& title, const QString& identifier, QWidget* parent = nullptr);
    void update(VoiceStudioStepState state, const QString& status);
    VoiceStudioStepState state() const { return state_; }
    TavoLabel* statusLabel() const { return statusLabel_; }

private:
    VoiceStudioStepBadgeView* badge_;
    TavoLabel* titleLabel_;
    TavoLabel* statusLabel_;
    int stepNumber_;
    VoiceStudioStepState state_ = VoiceStudioStepState::upcoming;
};

// Record voice → Install engine → Create audio → Review & export.
class VoiceStudioWorkflowRail : public QWidget {
    Q_OBJECT
public:
    explicit VoiceStudioWorkflowRail(QWidget* parent = nullptr);
    VoiceStudioWorkflowStep* voiceStep;
    VoiceStudioWorkflowStep* engineStep;
    VoiceStudioWorkflowStep* createStep;
    VoiceStudioWorkflowStep* outputStep;
};

} // namespace tavo
