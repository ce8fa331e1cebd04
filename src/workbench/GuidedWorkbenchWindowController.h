#pragma once

#include "core/DictationState.h"
#include "core/Settings.h"
#include "workbench/GuidedWorkbenchRoute.h"
#include "workbench/TavoCheckupSnapshot.h"
#include "workbench/WorkbenchReadiness.h"
#include "workbench/WorkbenchSidebar.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tavo {

class TavoFocusableSegmentedControl;
class TavoLabel;
class TavoScrollView;
class WorkbenchNavigationButton;
class WorkbenchScrollDocument;
class WorkbenchWindow;

// The main window: sidebar, context bar (group, title, readiness line, "FULLY LOCAL"), the rail
// with the subpage control, and a host showing the page the application supplies for the route.
// It builds no page itself: it asks onRouteChange for each route's surface.
class GuidedWorkbenchWindowController : public QObject {
    Q_OBJECT
public:
    // The key under which the window's frame is kept in the settings.
    static inline const QString& frameAutosaveName = SettingsKey::workbenchFrame;

    explicit GuidedWorkbenchWindowController(QObject* parent = nullptr);
    ~GuidedWorkbenchWindowController() override;

    // Supplies the page of a route; no surface keeps the page hosted before.
    std::function<std::optional<GuidedWorkbenchSurface>(const GuidedWorkbenchRoute&)> onRouteChange;
    // Asked before the window closes.
    std::function<bool()> onCanClose;
    // Whether hiding or dropping the window stores its frame for the next start. Windows built
    // only to be examined (the self-tests) leave the user's stored frame alone.
    bool autosavesFrame = true;

    // Opens the window at a route (subpage clamped) and brings it to the front.
    void show(GuidedWorkbenchSection section, int subpage);
    void show(GuidedWorkbenchPage page);
    bool isShowing(GuidedWorkbenchSection section, std::optional<int> subpage = std::nullopt) const;
    bool isShowing(GuidedWorkbenchPage page) const;

    // The route, and the three steps of a route change (in this order), reachable for previews.
    GuidedWorkbenchRoute route;
    void updateNavigation();
    void reloadSurface();
    void applyWindowPolicy(GuidedWorkbenchSection section);
    // Lays a scrolled page out for the current viewport (after the window changed size).
    void windowDidResize();

    void setDictationState(DictationState state);
    DictationState dictationState() const { return dictationState_; }
    void setCheckupSnapshot(std::optional<TavoCheckupSnapshot> snapshot);
    // A meeting or voice recording running now, named by the readiness line.
    void setActivity(WorkbenchActivity activity);
    const std::optional<TavoCheckupSnapshot>& checkupSnapshot() const { return checkupSnapshot_; }

    WorkbenchWindow* window() const { return window_.get(); }
    QWidget* contentHost() const { return contentHost_; }
    QWidget* currentWrapper() const { return currentWrapper_; }
    QWidget* tabRail() const { return tabRail_; }
    TavoFocusableSegmentedControl* subnavigation() const { return subnavigation_; }
    TavoLabel* sectionLabel() const { return sectionLabel_; }
    TavoLabel* titleLabel() const { return titleLabel_; }
    TavoLabel* readinessLabel() const { return readinessLabel_; }
    WorkbenchNavigationButton* navButton(GuidedWorkbenchSection section) const;

    // The window's first size: 86 % × 90 % of the screen's free area, within 1020–1240 × 720–840.
    static QSize initialContentSize(std::optional<QRect> availableScreenArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();
    void navigate(WorkbenchNavigationButton* item);
    void subnavigationChanged(int index);
    void changeRoute(GuidedWorkbenchRoute next);
    void detachCurrentPage(const QWidget* next = nullptr);
    void updateRouteKeyViewBoundary(QWidget* page);
    void updateReadinessStatus();
    void saveFrame() const;

    std::unique_ptr<WorkbenchWindow> window_;
    WorkbenchSidebar sidebar_;
    QWidget* contentHost_ = nullptr;
    QWidget* tabRail_ = nullptr;
    TavoLabel* sectionLabel_ = nullptr;
    TavoLabel* titleLabel_ = nullptr;
    TavoLabel* readinessLabel_ = nullptr;
    TavoFocusableSegmentedControl* subnavigation_ = nullptr;
    QPointer<QWidget> currentWrapper_;
    QPointer<QWidget> hostedPage_;
    QPointer<TavoScrollView> ownedScroll_;
    QPointer<QWidget> scrollViewport_;
    QPointer<WorkbenchScrollDocument> document_;
    bool shouldCenterOnFirstShow_ = true;
    DictationState dictationState_ = DictationState::noModel;
    std::optional<TavoCheckupSnapshot> checkupSnapshot_;
    WorkbenchActivity activity_ = WorkbenchActivity::none;
};

} // namespace tavo
