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

    static QMenu* editMenu() {
        for (QAction* item : ApplicationMenu::mainMenu()->actions())
            if (item->text() == QStringLiteral("Edit")) return QMenu::menuInAction(item);
        return nullptr;
    }
    void pressSelectAll() {
        keyboard.press(XK_Control_L);
        keyboard.tap(XK_a);
        keyboard.release(XK_Control_L);
    }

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

} // namespace
} // namespace tavo

#include "SelectAllRoutingTest.moc"
