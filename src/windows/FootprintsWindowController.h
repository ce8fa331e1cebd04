#pragma once

#include "windows/EmbeddablePageWindow.h"

#include <QObject>

class QCheckBox;

namespace tavo {

class FootprintsStore;
class TavoLabel;
class UserDefaults;

// The Footprints page: the four totals of the private usage statistics (dictations, words, time
// saved, active days), the opt-in checkbox and a reset after a confirmation. Its own window
// ("Tavo Footprints") is never shown by the application, which lends its content to the
// workbench; the page follows the store's change notification.
class FootprintsWindowController : public QObject {
    Q_OBJECT
public:
    FootprintsWindowController(FootprintsStore& store, UserDefaults& defaults, QObject* parent = nullptr);
    ~FootprintsWindowController() override;

    // Recomputes the values, the checkbox and the status line from the store and the setting.
    void refresh();
    void toggleEnabled();
    void resetFootprints();

    QWidget* window() const { return page_.window(); }
    QWidget* embeddedView() { return page_.takeContentView(); }
    void showWindow() { page_.showCentred(); }

    // Whole minutes saved against typing at 40 words per minute, halves away from zero, never
    // below 0.
    static qint64 minutesSaved(qint64 words, double speakingSeconds);

    QCheckBox* enableCheckbox() const { return enableCheckbox_; }
    TavoLabel* dictationsValue() const { return dictationsValue_; }
    TavoLabel* wordsValue() const { return wordsValue_; }
    TavoLabel* timeValue() const { return timeValue_; }
    TavoLabel* daysValue() const { return daysValue_; }
    TavoLabel* statusLabel() const { return statusLabel_; }

private:
    void buildContent();
    QWidget* metricCard(TavoLabel* value, const QString& caption);

    FootprintsStore& store_;
    UserDefaults& defaults_;
    QCheckBox* enableCheckbox_;
    TavoLabel* dictationsValue_;
    TavoLabel* wordsValue_;
    TavoLabel* timeValue_;
    TavoLabel* daysValue_;
    TavoLabel* statusLabel_;
    EmbeddablePageWindow page_;
};

} // namespace tavo
