// What a screen reader is told about the kit's controls, asked in-process the way the
// accessibility bus asks: by index, by name, after the window has changed under it.
#include "ui/TavoActionButton.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <malloc.h>

namespace tavo {
namespace {

// A reader counts an area's children, the page changes, then it asks for each child it counted:
// the vertical scroll bar it saw is hidden by then.
TEST(ScrollAreaAccessibilityTest, AChildCountedBeforeTheScrollBarWentIsNothingAfterIt) {
    // Memory handed out fresh is filled, not left as it happens to be: a read past the end of
    // the area's list of children then meets garbage every time, never a lucky null.
    mallopt(M_PERTURB, 0x5a);
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* document = new QWidget;
    document->resize(150, 1000);
    area.setWidget(document);
    area.resize(200, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(reader, nullptr);
    const int counted = reader->childCount();
    ASSERT_EQ(counted, 2); // the viewport and the vertical scroll bar's frame

    document->resize(150, 100);
    QCoreApplication::sendPostedEvents(); // the area shows and hides its bars on a posted call
    ASSERT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(reader->child(counted - 1), nullptr);
    EXPECT_EQ(reader->child(counted), nullptr);
    EXPECT_EQ(reader->child(-1), nullptr);
    ASSERT_EQ(reader->childCount(), 1);
    QAccessibleInterface* viewport = reader->child(0);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->object(), area.viewport());
    EXPECT_EQ(reader->indexOfChild(viewport), 0);
    EXPECT_EQ(viewport->parent(), reader);

    // Shown again, the bar is a child again, after the viewport.
    document->resize(150, 1000);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(reader->childCount(), 2);
    ASSERT_NE(reader->child(1), nullptr);
    EXPECT_EQ(reader->child(1)->object(), area.verticalScrollBar()->parentWidget());
}

// Fields and lists are scroll areas too; they keep what a reader needs of them.
TEST(ScrollAreaAccessibilityTest, FieldsAndListsKeepTheirOwnInterfaces) {
    QPlainTextEdit field(QStringLiteral("Please send the report."));
    QAccessibleInterface* fieldReader = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(fieldReader, nullptr);
    EXPECT_EQ(fieldReader->role(), QAccessible::EditableText);
    ASSERT_NE(fieldReader->textInterface(), nullptr);
    EXPECT_EQ(fieldReader->textInterface()->text(0, 6), QStringLiteral("Please"));

    QListWidget list;
    list.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    QAccessibleInterface* listReader = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(listReader, nullptr);
    EXPECT_EQ(listReader->role(), QAccessible::List);
    EXPECT_NE(listReader->tableInterface(), nullptr);
}

// A push button's title is read as it is drawn, "&" included.
TEST(ActionButtonAccessibilityTest, TheNameIsTheTitleAsDrawn) {
    TavoActionButton button(QStringLiteral("Try Dictation"), TavoActionButton::Kind::primary);
    const auto name = [&] {
        return QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name).toStdString();
    };
    EXPECT_EQ(name(), "Try Dictation");
    for (const QString& title :
         {QStringLiteral("Stop & Insert"), QStringLiteral("Try Dictation"), QStringLiteral("Copy & Paste")}) {
        button.setTitle(title);
        EXPECT_EQ(name(), title.toStdString());
    }

    // A name a page gave the button stays when its title changes.
    button.setAccessibleName(QStringLiteral("Stop the practice and insert its words"));
    button.setTitle(QStringLiteral("Stop & Insert"));
    EXPECT_EQ(name(), "Stop the practice and insert its words");

    TavoActionButton built(QStringLiteral("Stop & Insert"), TavoActionButton::Kind::primary);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&built)->text(QAccessible::Name).toStdString(), "Stop & Insert");
}

} // namespace
} // namespace tavo
