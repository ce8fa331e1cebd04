#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

enum class WorkbenchTabTraversal { forward, backward };

// The workbench's window and its keyboard loop: Tab runs from the focused sidebar item through
// the page's controls in reading order and back to the item it came from (Shift-Tab the other
// way round); Up and Down move through the sidebar items and open each section. Every focus move
// scrolls the focused view into sight. Keys the loop has nothing to do with go on as usual.
class WorkbenchWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkbenchWindow(QWidget* parent = nullptr);
    ~WorkbenchWindow() override;

    void setRouteKeyViewBoundary(std::vector<QPointer<QWidget>> sidebarNavigation,
                                 std::vector<QPointer<QWidget>> routeKeyViews, QWidget* defaultSidebarOrigin);
    void setPendingSidebarOrigin(QWidget* origin, bool isMouseNavigation);
    bool performRouteTraversal(WorkbenchTabTraversal direction);
    bool performSidebarNavigation(int delta);

    // The page's focusable controls under `page`, in reading order (rows more than 6 apart from
    // top to bottom, left to right within a row).
    static std::vector<QPointer<QWidget>> collectKeyViews(QWidget* page);
    // Which direction a Tab key with `modifiers` runs, if the loop handles it at all.
    static std::optional<WorkbenchTabTraversal> traversalFor(int key, Qt::KeyboardModifiers modifiers);
    // Whether a view of this kind can be a stop of the loop: the controls and text views inside a
    // scroll area are, the scroll area around them is not.
    static bool isRouteKeyViewType(const QWidget* view);

    QWidget* pendingSidebarOrigin() const { return pendingOrigin_; }
    QWidget* reverseBoundaryOrigin() const { return reverseOrigin_; }
    const std::vector<QPointer<QWidget>>& routeKeyViews() const { return routeKeyViews_; }

    // Asked before the window closes; closing is refused when it answers false.
    std::function<bool()> onCanClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<QWidget*> candidates() const;
    QWidget* logicalFirstResponder(const std::vector<QWidget*>& among) const;
    bool focus(QWidget* view);

    std::vector<QPointer<QWidget>> sidebar_;
    std::vector<QPointer<QWidget>> routeKeyViews_;
    QPointer<QWidget> defaultOrigin_;
    QPointer<QWidget> pendingOrigin_;
    QPointer<QWidget> reverseOrigin_;
};

} // namespace tavo
