#pragma once

// The window-interaction check, step by step. The check builds the program's windows in memory
// (never on screen), drives them by direct calls and holds each page to the interaction it
// promises. Every step takes its subject, so a test can hand in a broken page or a broken key
// loop and see the step fail with its own line; checkWindowInteractions() runs them all on the
// real pages.

#include "meetings/MeetingTranscript.h"
#include "workbench/WorkbenchWindow.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {
class CustomDictionaryWindowController;
class FileTranscriptionWindowController;
class FootprintsWindowController;
class HistoryWindowController;
class MeetingSpeakerEditorWindowController;
class MeetingWindowController;
class SettingsWindowController;
class TavoCheckupWindowController;
class VoiceStudioWindowController;
class WhatsNewWindowController;
} // namespace tavo

namespace tavo::FeatureDiagnostics {

void checkWindowInteractions();

// Step 1: which way a Tab key with the given modifiers runs through the workbench, if at all.
using TabTraversalRule = std::function<std::optional<WorkbenchTabTraversal>(Qt::KeyboardModifiers)>;
void checkTabModifiers(const TabTraversalRule& traversal);

// Step 2: whether a view of its kind may be a stop of the workbench's key loop.
void checkRouteKeyViewTypes(const std::function<bool(const QWidget*)>& isRouteKeyViewType);

// Step 3: the calls of the workbench's key loop; the defaults are the window's own.
struct KeyLoop {
    std::function<void(WorkbenchWindow&, std::vector<QPointer<QWidget>> sidebar, std::vector<QPointer<QWidget>> route,
                       QWidget* defaultOrigin)>
        setBoundary = &WorkbenchWindow::setRouteKeyViewBoundary;
    std::function<void(WorkbenchWindow&, QWidget* origin, bool isMouseNavigation)> setPendingSidebarOrigin =
        &WorkbenchWindow::setPendingSidebarOrigin;
    std::function<bool(WorkbenchWindow&, WorkbenchTabTraversal)> traverse = &WorkbenchWindow::performRouteTraversal;
    std::function<bool(WorkbenchWindow&, int)> navigateSidebar = &WorkbenchWindow::performSidebarNavigation;
};
// Builds the six-button window, runs the loop on it and hands the window back (it is kept until
// the check returns).
std::unique_ptr<WorkbenchWindow> checkWorkbenchKeyLoop(const KeyLoop& loop = {});

// Step 4: the two-segment meeting the speaker editor of step 14 opens.
MeetingTranscript diagnosticMeetingTranscript();

// Step 5: `models` goes to the Models page (kept for the later steps), `general` to General.
void checkSettingsGeneral(SettingsWindowController& models, SettingsWindowController& general);
// Step 6, on a fresh Checkup. Needs a screen of at least 1240 x 840.
void checkCheckupPage(TavoCheckupWindowController& checkup);
// Step 7.
void checkFootprintsPage(FootprintsWindowController& footprints);
// Step 8, on a fresh meeting page.
void checkMeetingPage(MeetingWindowController& meeting);
// Step 11, on a fresh file transcription page.
void checkFileTranscriptionPage(FileTranscriptionWindowController& page);
// Step 12, on a fresh History page.
void checkHistoryPage(HistoryWindowController& history);
// Step 13, on a fresh Dictionary page.
void checkDictionaryPage(CustomDictionaryWindowController& dictionary);
// Step 14, on an editor opened with the diagnostic meeting.
void checkMeetingSpeakerEditor(MeetingSpeakerEditorWindowController& editor);

// Fails unless the primary screen offers at least 1240 x 840: the pages size their windows
// within the screen, so a smaller one would fail a correct page with a misleading geometry line.
void requireScreenForWindowChecks();

// The objects the check builds and keeps until it returns, in the order they are made.
struct WindowInteractionObjects {
    WindowInteractionObjects();
    ~WindowInteractionObjects();
    WindowInteractionObjects(const WindowInteractionObjects&) = delete;
    WindowInteractionObjects& operator=(const WindowInteractionObjects&) = delete;

    std::unique_ptr<WorkbenchWindow> keyLoopWindow;                       // step 3
    std::optional<MeetingTranscript> diagnosticMeeting;                   // step 4
    std::unique_ptr<SettingsWindowController> models;                     // step 5, Models page
    std::unique_ptr<SettingsWindowController> general;                    // step 5, General page
    std::unique_ptr<TavoCheckupWindowController> checkup;                 // step 6
    std::unique_ptr<FootprintsWindowController> footprints;               // step 7
    std::unique_ptr<MeetingWindowController> meeting;                     // step 8
    std::unique_ptr<FileTranscriptionWindowController> fileTranscription; // step 11
    std::unique_ptr<HistoryWindowController> history;                     // step 12
    std::unique_ptr<CustomDictionaryWindowController> dictionary;         // step 13
    std::unique_ptr<MeetingSpeakerEditorWindowController> speakerEditor;  // step 14
    std::unique_ptr<WhatsNewWindowController> whatsNew;                   // step 15
    std::unique_ptr<VoiceStudioWindowController> voiceStudio;             // step 15
};

// The windows of the mouse-tracking and hit-testing steps, in their order: Settings on Models,
// Settings on General, Checkup, Footprints, What's New, Voice Studio, meeting page, speaker
// editor, the four Personalization windows, file transcription, History, Dictionary. A missing
// controller leaves a null entry in its place, which those steps report.
std::vector<QWidget*> interactiveWindows(const WindowInteractionObjects& objects,
                                         const std::vector<QWidget*>& personalizationWindows);

} // namespace tavo::FeatureDiagnostics
