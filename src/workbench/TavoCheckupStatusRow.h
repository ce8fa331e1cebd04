#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <optional>

namespace tavo {

class TavoActionButton;
class TavoLabel;

// One Checkup check: dot, title and state word on top, then the guidance and the button that
// leads to the fix, both indented and shown only while they apply.
class TavoCheckupStatusRow : public QWidget {
    Q_OBJECT
public:
    // The button exists only with an action title; `actionIdentifier` names the row and its labels.
    TavoCheckupStatusRow(const QString& title, const QString& actionTitle, const QString& actionIdentifier);

    void update(bool passed, const QString& detail, const std::optional<QString>& guidance, bool showsAction);

    QWidget* indicator() const { return indicator_; }
    TavoLabel* detailLabel() const { return detailLabel_; }
    TavoLabel* guidanceLabel() const { return guidanceLabel_; }
    QWidget* guidanceRow() const { return guidanceRow_; }
    TavoActionButton* actionButton() const { return actionButton_; }
    QWidget* actionRow() const { return actionRow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitGuidance();

    QWidget* indicator_ = nullptr;
    TavoLabel* titleLabel_ = nullptr;
    TavoLabel* detailLabel_ = nullptr;
    TavoLabel* guidanceLabel_ = nullptr;
    TavoActionButton* actionButton_ = nullptr;
    QWidget* guidanceRow_ = nullptr;
    QWidget* actionRow_ = nullptr;
};

// The Checkup's two cards: side by side from 720 wide, stacked below.
class TavoCheckupBodyStack : public QWidget {
    Q_OBJECT
public:
    TavoCheckupBodyStack(QWidget* statusCard, QWidget* practiceCard);
    static constexpr int stackedBelowWidth = 720;
    std::optional<bool> usesStackedLayout() const { return usesStackedLayout_; }
    void updateLayout(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
    std::optional<bool> usesStackedLayout_;
};

} // namespace tavo
