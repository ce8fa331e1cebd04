// The workbench's own Tab loop and arrow keys, in a real active window.
#include "workbench/WorkbenchWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace tavo;

namespace {

// Sidebar items Home, Dictation and Meetings on the left; page controls First, Second and
// Third on the right, with a line edit between Second and Third.
struct Loop : ::testing::Test {
    // The window is a member, so it outlives the test body. The widgets below start without a
    // parent and pass to the window when SetUp adds them to layouts, so nothing here deletes them.
    WorkbenchWindow window;
    QWidget* sidebar = new QWidget;
    QWidget* page = new QWidget;
    QPushButton* home = new QPushButton(QStringLiteral("Home"));
    QPushButton* dictation = new QPushButton(QStringLiteral("Dictation"));
    QPushButton* meetings = new QPushButton(QStringLiteral("Meetings"));
    QPushButton* first = new QPushButton(QStringLiteral("First"));
    QPushButton* second = new QPushButton(QStringLiteral("Second"));
    QLineEdit* field = new QLineEdit;
    QPushButton* third = new QPushButton(QStringLiteral("Third"));
    // Sits in the sidebar's layout but is not handed to setRouteKeyViewBoundary, so to the loop it
    // is a foreign view.
    QPushButton* elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
    QStringList opened;

    void SetUp() override {
        auto* row = new QHBoxLayout(&window);
        auto* side = new QVBoxLayout(sidebar);
        for (QPushButton* item : {home, dictation, meetings}) {
            item->setFocusPolicy(Qt::StrongFocus);
            side->addWidget(item);
            // Records the text only on a real clicked signal, so an arrow key that merely moved
            // the focus would leave `opened` unchanged.
            QObject::connect(item, &QPushButton::clicked, [this, item] { opened << item->text(); });
        }
        side->addWidget(elsewhere);
        auto* content = new QVBoxLayout(page);
        // The list type is spelled out because buttons and a line edit have no common type that a
        // bare braced list could deduce.
        for (QWidget* control : std::initializer_list<QWidget*>{first, second, field, third})
            content->addWidget(control);
        row->addWidget(sidebar);
        row->addWidget(page);
        window.resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        // QApplication::focusWidget() stays null until the window is active. A failure here is
        // fatal, so neither rebuild() nor the test body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        rebuild();
    }
    // Runs last in SetUp because collectKeyViews orders controls by where they sit, so the layouts
    // must have placed them first.
    void rebuild() {
        window.setRouteKeyViewBoundary({home, dictation, meetings}, WorkbenchWindow::collectKeyViews(page), home);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The target is looked up on each press, since the previous key may have moved the focus.
        // With no focus widget the window itself gets the key.
        QTest::keyClick(focused() ? focused() : static_cast<QWidget*>(&window), Qt::Key(k), modifiers);
    }
};

TEST_F(Loop, TabRunsThroughThePageAndBackToWhereItCameFrom) {
    // Counts the page side only: three buttons and the line edit, without the sidebar items.
    EXPECT_EQ(window.routeKeyViews().size(), 4u);
    window.setPendingSidebarOrigin(home, true);
    EXPECT_EQ(focused(), home);
    // The loop has five stops, the four page controls and the sidebar item it started from;
    // Dictation and Meetings are passed over. The sixth Tab leaves home for first again, which
    // shows that the loop closes.
    const std::vector<QWidget*> forward = {first, second, field, third, home, first};
    for (QWidget* expected : forward) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), expected) << expected->metaObject()->className();
    }
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), home);

    // Starting again from home checks the backward entry: Shift+Tab goes to the last page control,
    // not to the first.
    window.setPendingSidebarOrigin(home, true);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), third);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), field);
}

TEST_F(Loop, ArrowsOpenSectionsAndStopAtTheEnds) {
    // Focusing home does not click it, so `opened` is still empty before the first arrow.
    home->setFocus(Qt::TabFocusReason);
    struct Step {
        int key;
        QWidget* focus;
        // The whole history, not just the newest entry, so an extra click at either end would show
        // up as a longer list.
        QStringList opened;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Down, dictation, {"Dictation"}},
        {Qt::Key_Down, meetings, {"Dictation", "Meetings"}},
        {Qt::Key_Down, meetings, {"Dictation", "Meetings"}}, // the last item: consumed, nothing moves
        {Qt::Key_Up, dictation, {"Dictation", "Meetings", "Dictation"}},
        {Qt::Key_Up, home, {"Dictation", "Meetings", "Dictation", "Home"}},
        {Qt::Key_Up, home, {"Dictation", "Meetings", "Dictation", "Home"}},
    };
    for (const Step& step : steps) {
        key(step.key);
        EXPECT_EQ(focused(), step.focus);
        EXPECT_EQ(opened, step.opened);
    }
    // On the page the arrows belong to the control.
    first->setFocus(Qt::MouseFocusReason);
    // Called directly because the return value matters here: false means the window did not take
    // the navigation, as the focus is on a page button.
    EXPECT_FALSE(window.performSidebarNavigation(1));
    EXPECT_FALSE(window.performSidebarNavigation(2));
}

TEST_F(Loop, ModifiersDecideWhoHandlesTab) {
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        // No value means that the key is not one the loop handles. Alt changes nothing, while
        // Control or Meta gives the key up, even together with Shift.
        std::optional<WorkbenchTabTraversal> direction;
    };
    const Row rows[] = {
        {Qt::Key_Tab, Qt::NoModifier, WorkbenchTabTraversal::forward},
        {Qt::Key_Tab, Qt::AltModifier, WorkbenchTabTraversal::forward},
        {Qt::Key_Backtab, Qt::ShiftModifier, WorkbenchTabTraversal::backward},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::AltModifier, WorkbenchTabTraversal::backward},
        {Qt::Key_Tab, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Tab, Qt::MetaModifier, std::nullopt},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WorkbenchWindow::traversalFor(row.key, row.modifiers), row.direction);
    // Alt+Tab walks like Tab.
    window.setPendingSidebarOrigin(home, true);
    // QTest delivers the key inside the process, so the desktop's window switcher does not take
    // this Alt+Tab.
    key(Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(focused(), first);
}

TEST_F(Loop, HiddenDisabledAndForeignViews) {
    window.setPendingSidebarOrigin(home, true);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), first);
    // rebuild() is not called after these two changes, so the loop has to judge at each step
    // whether a listed view can take the focus.
    second->setEnabled(false);
    field->hide();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), third) << "skips the disabled button and the hidden field";
    second->setEnabled(true);
    field->show();

    // While the line edit is edited, Tab goes on to the control after it.
    field->setFocus(Qt::MouseFocusReason);
    // Typing first puts the line edit in the middle of an edit, the case in which it could keep
    // Tab for itself.
    QTest::keyClicks(field, QStringLiteral("notes"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), third);

    // From a view that is neither a page control nor a sidebar item the loop does nothing.
    elsewhere->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(window.performRouteTraversal(WorkbenchTabTraversal::forward));

    // With every control gone, Tab is left to the platform.
    for (QWidget* control : std::initializer_list<QWidget*>{first, second, field, third})
        control->setEnabled(false);
    // Home is a valid starting point, so the refusal below comes from the lack of an enabled
    // control and not from a foreign view.
    home->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(window.performRouteTraversal(WorkbenchTabTraversal::forward));
}

TEST(KeyViewsTest, ReadingOrderAndScrollAreas) {
    QWidget page;
    page.resize(400, 300);
    auto* a = new QPushButton(QStringLiteral("a"), &page);
    auto* b = new QPushButton(QStringLiteral("b"), &page);
    auto* c = new QPushButton(QStringLiteral("c"), &page);
    auto* d = new QPushButton(QStringLiteral("d"), &page);
    // b is 5 higher than a but to its right: one row, left to right. d is 7 higher than c: above.
    a->setGeometry(10, 20, 60, 30);
    b->setGeometry(100, 15, 60, 30);
    // The offsets bracket the row tolerance: 20 against 15 counts as one row, 107 against 100 as
    // two. Creation order would give c before d, so the expected list proves that position
    // decides.
    c->setGeometry(10, 107, 60, 30);
    d->setGeometry(100, 100, 60, 30);
    auto* scroll = new QScrollArea(&page);
    scroll->setGeometry(10, 200, 300, 80);
    auto* inner = new QPushButton(QStringLiteral("inner"));
    scroll->setWidget(inner);
    page.show();
    const auto keys = WorkbenchWindow::collectKeyViews(&page);
    std::vector<QWidget*> order(keys.begin(), keys.end());
    EXPECT_EQ(order, (std::vector<QWidget*>{a, b, d, c, inner}));
    // A scroll area accepts focus by default in Qt, so it has to be left out on purpose while its
    // content is still collected.
    EXPECT_EQ(std::find(order.begin(), order.end(), scroll), order.end());
}

} // namespace
