// Ctrl+A on the real X server, pressed as a user presses it, in one of Tavo's own windows: the
// application's Edit menu is never shown on this desktop, yet its Select All must reach the
// focused widget, while a text field that selects all by itself keeps doing so.
#include "app/ApplicationMenu.h"
#include "core/TavoError.h"
#include "desktop/UserKeyboard.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/WindowInteractionSteps.h"
#include "processing/CustomDictionaryStore.h"
#include "support/TestSupport.h"
#include "windows/CustomDictionaryWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;

// A view that can select its content but leaves keys to others (as a transcript view would).
class SelectableView : public QWidget {
    Q_OBJECT
public:
    explicit SelectableView(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(0, 0, 24, 24);
    }
    int selections = 0;

public Q_SLOTS:
    void selectAll() { ++selections; }
};

// Stands where the application puts its delegate: what Settings… opens.
class SettingsTarget : public QObject {
    Q_OBJECT
public:
    int opened = 0;
    Q_INVOKABLE void openSettings() { ++opened; }
};

class SelectAllRouting : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApplicationMenu::install(); }

    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !keyboard.isAvailable())
            GTEST_SKIP() << "needs the X server and XTest";
        QWidget* window = dictionary.window();
        view = new SelectableView(window);
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(test::waitUntil([window] { return window->isActiveWindow(); }));
        selectAll = F::menuItem(editMenu(), QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")));
        ASSERT_TRUE(selectAll);
    }
    void TearDown() override { dictionary.window()->close(); }

    static QMenu* menuTitled(const QString& title) {
        for (QAction* item : ApplicationMenu::mainMenu()->actions())
            if (item->text() == title) return QMenu::menuInAction(item);
        return nullptr;
    }
    static QMenu* editMenu() { return menuTitled(QStringLiteral("Edit")); }
    void pressWithControl(unsigned long key) {
        keyboard.press(XK_Control_L);
        keyboard.tap(key);
        keyboard.release(XK_Control_L);
    }
    void pressSelectAll() { pressWithControl(XK_a); }

    UserKeyboard keyboard;
    CustomDictionaryStore store{F::temporaryFile(QStringLiteral("dictionary.json"))};
    CustomDictionaryWindowController dictionary{store};
    SelectableView* view = nullptr;
    QAction* selectAll = nullptr;
};

TEST_F(SelectAllRouting, TheMainMenuHoldsSelectAll) { EXPECT_NO_THROW(F::checkSelectAllRouting()); }

TEST_F(SelectAllRouting, ReachesAViewThatLeavesTheKeyToTheMenu) {
    view->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(test::waitUntil([this] { return view->hasFocus(); }));
    QSignalSpy triggered(selectAll, &QAction::triggered);
    pressSelectAll();
    ASSERT_TRUE(test::waitUntil([this] { return view->selections == 1; }));
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(SelectAllRouting, ATextFieldSelectsAllOfItsText) {
    auto* field = dictionary.window()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("Kubernetes cluster"));
    field->setCursorPosition(3);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(test::waitUntil([field] { return field->hasFocus(); }));
    QSignalSpy triggered(selectAll, &QAction::triggered);
    pressSelectAll();
    ASSERT_TRUE(test::waitUntil([field] { return field->selectedText() == QStringLiteral("Kubernetes cluster"); }));
    // The field answered the key itself; the view elsewhere in the window was not asked.
    EXPECT_EQ(view->selections, 0);
    EXPECT_EQ(triggered.count(), 0);
}

// The tray menu names Ctrl+, and Ctrl+Q; the application's menu that holds them is never shown,
// yet the keys open Settings and quit from whichever Tavo window has the focus.
TEST_F(SelectAllRouting, SettingsAndQuitKeysWorkInAFocusedWindow) {
    SettingsTarget target;
    ApplicationMenu::setSettingsTarget(&target);
    const auto restore = qScopeGuard([] { ApplicationMenu::setSettingsTarget(nullptr); });
    auto* field = dictionary.window()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(test::waitUntil([field] { return field->hasFocus(); }));

    pressWithControl(XK_comma);
    EXPECT_TRUE(test::waitUntil([&] { return target.opened == 1; })) << "Ctrl+, did not open Settings";

    // Quitting does nothing outside the event loop's run, so the test watches the command.
    QAction* quit = F::menuItem(menuTitled(QStringLiteral("Tavo")), QStringLiteral("Quit Tavo"),
                                QKeySequence(QStringLiteral("Ctrl+Q")));
    ASSERT_TRUE(quit);
    QSignalSpy quitting(quit, &QAction::triggered);
    pressWithControl(XK_q);
    EXPECT_TRUE(test::waitUntil([&] { return quitting.count() == 1; })) << "Ctrl+Q did not reach Quit";
    EXPECT_EQ(target.opened, 1);
}

} // namespace
} // namespace tavo

#include "SelectAllRoutingTest.moc"
