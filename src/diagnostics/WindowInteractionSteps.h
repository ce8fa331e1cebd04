#pragma once

// Steps of the window-interaction check that look at the Personalization Studio and across every
// window the check has built: the review of a learned suggestion, the action rows, mouse
// tracking, hit testing, the compact Models page, card and button styling, the focus ring and the
// route of Select All. Each step that has a subject takes it, so a test can hand in a broken one.

#include "ui/TavoNavButton.h"

#include <QStringList>

#include <memory>
#include <vector>

class QMenuBar;
class QWidget;

namespace tavo {
class CorrectionMemoryStore;
class PersonalizationWindowController;
class SettingsWindowController;
class TavoActionButton;
} // namespace tavo

namespace tavo::FeatureDiagnostics {

// The Personalization controllers the check keeps from the suggestion review to hit testing.
struct PersonalizationSubjects {
    PersonalizationSubjects();
    ~PersonalizationSubjects();
    PersonalizationSubjects(const PersonalizationSubjects&) = delete;
    PersonalizationSubjects& operator=(const PersonalizationSubjects&) = delete;

    // A correction store of the check's own, with the Learning page open on it.
    std::unique_ptr<CorrectionMemoryStore> corrections;
    std::unique_ptr<PersonalizationWindowController> learning;
    // On the shared stores: the Snippets, Private Apps and Confidence pages, in that order.
    std::vector<std::unique_ptr<PersonalizationWindowController>> pages;
};

// A fresh correction store with one pending suggestion from a messaging app, and the Learning page
// on it.
std::unique_ptr<PersonalizationSubjects> makePersonalizationReviewSubjects();
// Reviews the pending suggestion through the Learning page's own controls: the guided state, the
// full-width layout, the step badge, then selection, editing, saving and removal.
void checkPersonalizationReview(PersonalizationSubjects& subjects);
// Makes the subjects and runs the review on them; they stay for the later steps.
std::unique_ptr<PersonalizationSubjects> checkPersonalizationReview();

// Opens the Snippets, Private Apps and Confidence pages (unless `subjects` already holds them)
// and checks that their action rows are symmetric.
void checkPersonalizationActionRows(PersonalizationSubjects& subjects);
// The Learning window, then the three page windows.
std::vector<QWidget*> personalizationWindows(const PersonalizationSubjects& subjects);

// No window drags by its background and the navigation button leaves presses to the toolkit.
void checkNativeMouseTracking(const std::vector<QWidget*>& windows,
                              bool navigationButtonHandlesPresses = TavoNavButton::handlesMouseItself());
// Every actionable control of every window receives a click at its own centre.
void checkHitTesting(const std::vector<QWidget*>& windows);
// The compact Models page, on the card of the stored transcription model.
void checkModelsLayout(SettingsWindowController& models);

// The layers a card draws, and the styling of a hardware "Use Model" button and of a disabled one.
void checkCardDepthAndHardwareButtons(const QStringList& cardPartNames, const TavoActionButton& useModel,
                                      const TavoActionButton& disabledButton);
void checkCardDepthAndHardwareButtons();
void checkCustomButtonFocusRing(const TavoActionButton& button);
void checkCustomButtonFocusRing();
// The application's main menu holds Select All on Ctrl+A.
void checkSelectAllRouting(const QMenuBar* mainMenu);
// On the application's own main menu (the menu bar "tavo.menu.main").
void checkSelectAllRouting();

} // namespace tavo::FeatureDiagnostics
