/*
 * Builds the objects through which Qt describes segmented controls, sidebar rows and drop-down
 * lists to a screen reader. install() registers factory(), which Qt calls with a class name and an
 * object when it needs an interface, and which answers with the matching adapter or null. The
 * adapters read names, states and positions from the live widget at each query, and their actions
 * drive that widget. Segments are the special case: they have no QObject, so their parent
 * interface creates them on demand and keeps their ids. labelControl() works apart from this and
 * sets a name on a widget directly.
 */
#include "ui/TavoAccessibility.h"

#include "ui/SidebarButton.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoScrollAreaAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace tavo::Accessibility {
namespace {

// One segment of a segmented control. It is no object of its own, so the control's interface
// makes it, registers it with Qt (which gives it the identity the bus needs) and deletes it.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(TavoFocusableSegmentedControl* control, int index) : control_(control), index_(index) {}

    // Turns false when the control is destroyed or loses segments: with two segments left, index 2
    // is invalid although its interface still exists. The other methods test this before they read
    // the segment.
    bool isValid() const override { return control_ && index_ < control_->segmentCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        // The native handle can be null while the control's window has not been created, so
        // callers may get null for a living control too.
        return control_ && control_->window() ? control_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        // The title is the one text a segment has; a request for a description, value or help
        // gives an empty string.
        if (!isValid() || t != QAccessible::Name) return {};
        return control_->segments().at(index_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        // The segment's rectangle can have fractional edges. Rounding outwards covers it whole: an
        // x range of 10.4 to 50.2 becomes 10 to 51. The corner is then moved to screen
        // coordinates, which readers expect.
        const QRect local = control_->segmentRect(index_).toAlignedRect();
        return QRect(control_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        return control_ && control_->segmentKind() == TavoFocusableSegmentedControl::Segments::choices
                   ? QAccessible::RadioButton
                   : QAccessible::PageTab;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool selected = control_->selectedSegment() == index_;
        state.selectable = true;
        state.selected = selected;
        state.focusable = true;
        // Keyboard focus belongs to the control as a whole, so the selected segment reports it on
        // the control's behalf; an unselected one is never focused.
        state.focused = selected && control_->hasFocus();
        // A choice is announced as checked or unchecked, a page tab just as selected, so the check
        // bits are left out for tabs.
        if (role() == QAccessible::RadioButton) {
            state.checkable = true;
            state.checked = selected;
        }
        state.disabled = !control_->isEnabled();
        state.invisible = !control_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is a second base class at another address, so
        // returning plain "this" as void* would give Qt a wrong pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // A reader can hold this interface longer than the segment exists, so the request is
        // checked again before it reaches the control.
        if (name != pressAction() || !isValid() || !control_->isEnabled()) return;
        control_->chooseSegment(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TavoFocusableSegmentedControl> control_;
    int index_;
};

// The control: a page tab list (or a group of choices) whose children are its segments.
class SegmentedControlAccessible : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(TavoFocusableSegmentedControl* control)
        : QAccessibleWidget(control, control->segmentKind() == TavoFocusableSegmentedControl::Segments::choices
                                         ? QAccessible::Grouping
                                         : QAccessible::PageTabList) {}
    ~SegmentedControlAccessible() override {
        // The segments are registered by id rather than owned by a QObject, so nothing else
        // deletes them together with the control.
        for (const QAccessible::Id id : segments_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return control() ? control()->segmentCount() : 0; }

    QAccessibleInterface* child(int index) const override {
        // The bound is the present segment count, not the number of interfaces made so far.
        if (index < 0 || index >= childCount()) return nullptr;
        // Segments beyond the count stay registered: a control that gains segments again
        // reuses them, and the control's interface deletes them all in the end.
        while (int(segments_.size()) <= index)
            segments_.push_back(
                QAccessible::registerAccessibleInterface(new SegmentAccessible(control(), int(segments_.size()))));
        return QAccessible::accessibleInterface(segments_[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Only interfaces already handed out can match. One left over from a longer control is no
        // child now: with four registered and three segments present, the fourth gives -1.
        for (std::size_t i = 0; i < segments_.size(); ++i)
            if (QAccessible::accessibleInterface(segments_[i]) == child) return int(i) < childCount() ? int(i) : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (!control()) return nullptr;
        // The reader passes screen coordinates, while the segment rectangles are relative to the
        // control. A point between or beside the segments finds none and gives null.
        const QPointF local = control()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (control()->segmentRect(i).contains(local)) return child(i);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        // A negative selection means that no segment can stand for the focus.
        if (!control() || !control()->hasFocus() || control()->selectedSegment() < 0) return nullptr;
        return child(control()->selectedSegment());
    }

    QAccessible::Role role() const override {
        return control() && control()->segmentKind() == TavoFocusableSegmentedControl::Segments::choices
                   ? QAccessible::Grouping
                   : QAccessible::PageTabList;
    }

private:
    // Null once the widget is gone, because object() is then null; this is why the methods here
    // test it before use.
    TavoFocusableSegmentedControl* control() const { return qobject_cast<TavoFocusableSegmentedControl*>(object()); }

    // Ids in segment order. Mutable because child() is const by Qt's interface but creates
    // segments on first request.
    mutable std::vector<QAccessible::Id> segments_;
};

// A row of a sidebar: a button that presses, and the row of the current page is selected, so a
// reader says which page is open.
class SidebarButtonAccessible : public QAccessibleWidget {
public:
    explicit SidebarButtonAccessible(SidebarButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        // Falls back to the button's own text, so a row without an explicit name is still
        // announced.
        if (t == QAccessible::Name && own.isEmpty()) return button()->text();
        return own;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isSelectedPage();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // click() runs the same signals as a click by the user, so the page changes by the usual
        // path.
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SidebarButton* button() const { return static_cast<SidebarButton*>(object()); }
};

// A drop-down list. On this platform Qt names it by its chosen item, so a reader hears
// "Remapped Monitor…" where the page says "Microphone"; here the name is the one the page gave
// it (or its label's), and the chosen item is its value and its text, where a reader looks for
// what a drop-down list shows.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The text interface is added here; other requests, such as the one for actions, go to the
        // base class.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The chosen item as read-only text.
    QString text(int start, int end) const override {
        const QString shown = current();
        // Offsets are forced into the text before cutting, and a negative end means up to the end.
        // For "Monitor", (2, 100) gives "nitor", (2, -1) gives the same, and (5, 3) gives an empty
        // string because the end is never placed before the start.
        start = std::clamp(start, 0, int(shown.size()));
        end = end < 0 ? int(shown.size()) : std::clamp(end, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(current().size()); }
    // Both results are written even though nothing is selected, since the caller reads them after
    // the call.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        // One run without attributes.
        *start = 0;
        *end = characterCount();
        return {};
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return current();
        const QString own = QAccessibleWidget::text(t);
        // With neither a name from the page nor one from a label, the chosen item is better than
        // silence.
        if (t == QAccessible::Name && own.isEmpty()) return current();
        return own;
    }

    // Child 0 is the list of items, and child 1 is the text field, present only in an editable
    // box. child() and indexOfChild() must keep this same numbering.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // rect() of the field starts at its own origin, so the screen point is mapped into the
        // field, not into the box. The popup list is not looked for here.
        if (box()->isEditable() && box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name != showMenuAction() && name != pressAction()) return;
        // Both actions toggle: the first call opens the list and the next one closes it.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
    // In an editable box the user can type text that matches no item, so the field's content
    // counts there.
    QString current() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

// Qt asks with the object's own class name first and then with those of its base classes. A row
// derived from SidebarButton is therefore skipped under its own name and matched under its base's.
// Null means "not mine" and lets Qt go on searching. The names of the kit's classes come from
// their meta-objects, since they include the namespace.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String(TavoFocusableSegmentedControl::staticMetaObject.className())) {
        if (auto* control = qobject_cast<TavoFocusableSegmentedControl*>(object))
            return new SegmentedControlAccessible(control);
    }
    if (className == QLatin1String(SidebarButton::staticMetaObject.className())) {
        if (auto* button = qobject_cast<SidebarButton*>(object)) return new SidebarButtonAccessible(button);
    }
    if (className == QLatin1String("QComboBox")) {
        if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(box);
    }
    return nullptr;
}

} // namespace

void install() {
    // The static's initializer runs once, so a repeated call does not register the factory a
    // second time.
    static const bool installed = [] {
        // Scroll areas first: factories are asked in the order they were installed.
        installScrollAreaAccessibility();
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void labelControl(QLabel* label, QWidget* control, const QString& description) {
    if (!label || !control) return;
    // A label with a buddy draws "&" as a mnemonic marker: one that shows an "&" keeps its look
    // and only names the control.
    if (!label->text().contains(QLatin1Char('&'))) label->setBuddy(control);
    // Set in both cases: "Save & Close" gets no buddy but still names the control, with
    // surrounding spaces removed.
    control->setAccessibleName(label->text().trimmed());
    if (!description.isEmpty()) control->setAccessibleDescription(description);
}

} // namespace tavo::Accessibility
