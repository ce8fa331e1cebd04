/*
 * Steers keyboard focus between the sidebar and the current page with Tab and Shift+Tab, and
 * through the sidebar with Up and Down. An application-wide event filter catches the keys before
 * the focused widget does and passes them to the traversal methods; a false result leaves the key
 * to Qt. The stops come from setRouteKeyViewBoundary(), usually after collectKeyViews() has found
 * them. pendingOrigin_ marks the sidebar item from which the page is about to be entered, and
 * reverseOrigin_ the one to return to.
 */
#include "workbench/WorkbenchWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>

namespace tavo {
namespace {

// A widget the user can see: neither it nor an ancestor is hidden or (nearly) transparent.
bool isShownFully(const QWidget* widget) {
    // Tests isHidden() instead of isVisible(), so the answer does not depend on the window being
    // on screen. The walk ends at the nearest window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden()) return false;
        if (auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
            fade && fade->opacity() <= 0.01)
            return false;
        if (w->isWindow()) break;
    }
    return true;
}

// Compares the whole mask, so StrongFocus passes and ClickFocus does not. A widget with a focus
// proxy is left out because focus would land on the proxy.
bool acceptsTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

// Depth-first search that drops a hidden or faded widget with its entire subtree. The page is
// exempt from the hidden test, so its stops can be collected before it is shown. A rejected
// container, such as a scroll area, still has its children searched.
void collect(QWidget* view, QWidget* page, std::vector<QWidget*>& into) {
    if (view != page && (view->isHidden() || view->isWindow())) return;
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()); fade && fade->opacity() <= 0.01)
        return;
    if (view != page && acceptsTabFocus(view) && view->isEnabled() && WorkbenchWindow::isRouteKeyViewType(view))
        into.push_back(view);
    for (QObject* child : view->children())
        if (child->isWidgetType()) collect(static_cast<QWidget*>(child), page, into);
}

} // namespace

// Key presses go to the focused child, not to the window, so the filter sits on the application to
// see them first.
WorkbenchWindow::WorkbenchWindow(QWidget* parent) : QWidget(parent, Qt::Window) { qApp->installEventFilter(this); }

WorkbenchWindow::~WorkbenchWindow() { qApp->removeEventFilter(this); }

// A null page gives an empty list. The result holds QPointers, so a control deleted later becomes
// null instead of dangling.
std::vector<QPointer<QWidget>> WorkbenchWindow::collectKeyViews(QWidget* page) {
    std::vector<QWidget*> views;
    if (page) collect(page, page, views);
    QWidget* top = page ? page->window() : nullptr;
    const auto topLeft = [top](QWidget* w) { return top ? w->mapTo(top, QPoint(0, 0)) : w->pos(); };
    std::stable_sort(views.begin(), views.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = topLeft(a);
        const QPoint pb = topLeft(b);
        if (std::abs(pa.y() - pb.y()) > 6) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return {views.begin(), views.end()};
}

// Plain scroll containers hold controls; they are never stops of their own.
bool WorkbenchWindow::isRouteKeyViewType(const QWidget* view) {
    return qobject_cast<const QScrollArea*>(view) == nullptr;
}

// Shift+Tab counts as backward whether it arrives as Backtab or as Tab with Shift. Ctrl+Tab and
// Meta+Tab give no direction.
std::optional<WorkbenchTabTraversal> WorkbenchWindow::traversalFor(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) return std::nullopt;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return std::nullopt;
    const bool backward = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    return backward ? WorkbenchTabTraversal::backward : WorkbenchTabTraversal::forward;
}

// Replaces the stops after a page change. The old return target is dropped, but pendingOrigin_ is
// kept, so an origin set before the change still leads into the new page.
void WorkbenchWindow::setRouteKeyViewBoundary(std::vector<QPointer<QWidget>> sidebarNavigation,
                                              std::vector<QPointer<QWidget>> routeKeyViews,
                                              QWidget* defaultSidebarOrigin) {
    sidebar_ = std::move(sidebarNavigation);
    routeKeyViews_ = std::move(routeKeyViews);
    defaultOrigin_ = defaultSidebarOrigin;
    reverseOrigin_ = nullptr;
}

// A mouse choice focuses the clicked item and records it. Otherwise a sidebar item that already
// has focus wins over the given origin. Call this after the mouse press, for instance on the
// click, because eventFilter clears pendingOrigin_ on a left press.
void WorkbenchWindow::setPendingSidebarOrigin(QWidget* origin, bool isMouseNavigation) {
    if (isMouseNavigation) {
        if (origin) origin->setFocus(Qt::MouseFocusReason);
        pendingOrigin_ = origin;
    } else {
        QWidget* focused = focusWidget();
        const bool onSidebar = std::any_of(sidebar_.begin(), sidebar_.end(),
                                           [&](const QPointer<QWidget>& item) { return item && item == focused; });
        pendingOrigin_ = onSidebar ? focused : origin;
    }
    reverseOrigin_ = nullptr;
}

// Checked anew for each move, since controls may have been deleted, disabled, hidden or faded
// since they were collected.
std::vector<QWidget*> WorkbenchWindow::candidates() const {
    std::vector<QWidget*> list;
    for (const QPointer<QWidget>& view : routeKeyViews_)
        if (view && view->window() == this && view->isEnabled() && isShownFully(view)) list.push_back(view);
    return list;
}

QWidget* WorkbenchWindow::logicalFirstResponder(const std::vector<QWidget*>& among) const {
    // The window's own focus widget, which it keeps while another window is active: a move made
    // by a direct call starts where the window's focus is, not where the application's is.
    QWidget* focused = focusWidget();
    if (!focused || focused->window() != this) return nullptr;
    // Focus may sit on an inner part of a composite control; climbing the parents finds the listed
    // stop that contains it. Without a match the focused widget itself is returned.
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        if (std::find(among.begin(), among.end(), w) != among.end()) return w;
        if (w->isWindow()) break;
    }
    return focused;
}

bool WorkbenchWindow::focus(QWidget* view) {
    if (!view || !view->isEnabled() || !isShownFully(view)) return false;
    view->setFocus(Qt::TabFocusReason);
    // setFocus() can be refused, so the result is checked. The second test accepts a view that its
    // inactive window will focus once it is activated.
    if (QApplication::focusWidget() != view && view->focusWidget() != view) return false;
    // Bring it into sight in every enclosing scroll area, innermost first.
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(view, 8, 8);
        if (w->isWindow()) break;
    }
    return true;
}

// With page stops X and Y, entered from sidebar item B, Tab goes B, X, Y and back to B. Shift+Tab
// from B goes to Y, and from X to B. With no usable stop the method declines and changes nothing.
bool WorkbenchWindow::performRouteTraversal(WorkbenchTabTraversal direction) {
    const std::vector<QWidget*> list = candidates();
    if (list.empty()) return false;
    std::vector<QWidget*> among = list;
    // Sidebar items join the search so that focus inside one of them is recognised as that item.
    for (const QPointer<QWidget>& item : sidebar_)
        if (item) among.push_back(item);
    QWidget* responder = logicalFirstResponder(among);
    QPointer<QWidget> pending = pendingOrigin_;
    const bool onSidebar = std::any_of(sidebar_.begin(), sidebar_.end(),
                                       [&](const QPointer<QWidget>& item) { return item && item == responder; });
    const bool forward = direction == WorkbenchTabTraversal::forward;

    // Entering the page from the sidebar.
    if (pending || onSidebar) {
        if (!pending) pending = responder;
        // Cleared before the attempt, so an origin is used once even if the focus move fails.
        pendingOrigin_ = nullptr;
        if (focus(forward ? list.front() : list.back())) {
            // Recorded only on success; leaving the page at either end leads back here.
            reverseOrigin_ = pending;
            return true;
        }
    }
    // Moving within the page.
    if (!forward) pendingOrigin_ = nullptr;
    const auto at = std::find(list.begin(), list.end(), responder);
    // Focus on something that is not a listed stop is left to Qt's own handling.
    if (!responder || at == list.end()) return false;
    if (forward && std::next(at) != list.end()) return focus(*std::next(at));
    if (!forward && at != list.begin()) return focus(*std::prev(at));
    // Leaving the page, back to where it was entered from.
    QWidget* target = reverseOrigin_ ? reverseOrigin_.data() : defaultOrigin_.data();
    if (!target || !focus(target)) return false;
    // Kept until the return succeeds, so a refused focus does not lose the target.
    reverseOrigin_ = nullptr;
    return true;
}

// Moves one item up or down and activates it. It declines when focus is outside the sidebar, so
// the arrow keys keep their meaning in page controls.
bool WorkbenchWindow::performSidebarNavigation(int delta) {
    if (delta != 1 && delta != -1) return false;
    std::vector<QWidget*> items;
    for (const QPointer<QWidget>& item : sidebar_)
        if (item) items.push_back(item);
    QWidget* responder = logicalFirstResponder(items);
    const auto at = std::find(items.begin(), items.end(), responder);
    if (!responder || at == items.end()) return false;
    const int index = int(at - items.begin());
    // Stops at the ends without wrapping: with three items, Down at index 2 gives min(3, 2) = 2.
    // The next line then reports the key as handled although nothing moved.
    const int target = std::clamp(index + delta, 0, int(items.size()) - 1);
    if (target == index) return true;
    if (!focus(items[std::size_t(target)])) return false;
    // Clicked after the focus move, so handlers of the click already find focus on the new item.
    if (auto* button = qobject_cast<QAbstractButton*>(items[std::size_t(target)])) button->click();
    return true;
}

bool WorkbenchWindow::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events of the whole application; those for other windows, or while this one
    // is inactive, pass through untouched.
    if (!watched->isWidgetType() || !isActiveWindow()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A left click starts a new focus context, so both remembered origins are forgotten.
            pendingOrigin_ = nullptr;
            reverseOrigin_ = nullptr;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    // Key events travel up from the focused widget; act on the first delivery only.
    QWidget* focused = QApplication::focusWidget();
    // Without this test a key ignored by the focused widget would be handled again at each parent.
    // If nothing has focus, the window's own delivery is used.
    if (focused ? widget != focused : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const auto direction = traversalFor(key->key(), modifiers);
        if (!direction) {
            reverseOrigin_ = nullptr;
            return false;
        }
        return performRouteTraversal(*direction);
    }
    // Shift does not block these keys, but Ctrl, Alt and Meta leave them to others.
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return performSidebarNavigation(key->key() == Qt::Key_Down ? 1 : -1);
    return false;
}

// An unset onCanClose allows closing; a false answer keeps the window open.
void WorkbenchWindow::closeEvent(QCloseEvent* event) {
    if (onCanClose && !onCanClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace tavo
