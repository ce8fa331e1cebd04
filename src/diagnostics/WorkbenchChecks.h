#pragma once

// The four stages of checkGuidedWorkbench over the windows and pages they are handed. The
// argument-free check builds the real ones; a test hands in a page it has broken.

class QWidget;

namespace tavo {
class GuidedWorkbenchAboutView;
class GuidedWorkbenchDictationView;
class GuidedWorkbenchHomeView;
class GuidedWorkbenchWindowController;
} // namespace tavo

namespace tavo::FeatureDiagnostics {

// Shows a window for measuring without putting it on the screen, so its layouts run and its
// views report their real visibility and geometry.
void showOffScreen(QWidget& window);
// Runs pending layout requests and activates every layout under `view` until nothing moves.
void layOut(QWidget& view);

// Stage 1: every route on a blank surface, the shell, click routing to the sidebar, the tab rail
// and the per-section window policy.
void checkWorkbenchShell(GuidedWorkbenchWindowController& workbench);
// Stage 2: the home page hosted by `workbench` and free-standing, and the dictation page.
void checkWorkbenchHomeAndDictation(GuidedWorkbenchWindowController& workbench, GuidedWorkbenchHomeView& home,
                                    GuidedWorkbenchHomeView& wideHome, GuidedWorkbenchDictationView& dictation);
// Stage 3: a scrolled page grows with the window, within a readable measure.
void checkWorkbenchHostedResizing(GuidedWorkbenchWindowController& workbench);
// Stage 4: the pages the workbench borrows from the Settings and Personalization windows (taken
// out of their windows, parentless) and the About page.
void checkWorkbenchEmbeddedPages(QWidget& settingsGeneral, QWidget& settingsDictation, QWidget& personalizationLearning,
                                 GuidedWorkbenchAboutView& about);

} // namespace tavo::FeatureDiagnostics
