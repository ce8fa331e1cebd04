// What a screen reader is told about the kit's controls, asked in-process the way the
// accessibility bus asks: by index, by name, after the window has changed under it.
#include "ui/TavoAccessibility.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoFocusableSegmentedControl.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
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

// A reader reaches every segment of a rail: its title, whether it is the current page, and an
// action that opens it; the choices of a setting read as radio buttons.
TEST(SegmentedControlAccessibilityTest, EverySegmentIsAnElementThatCanBeChosen) {
    struct Case {
        TavoFocusableSegmentedControl::Segments kind;
        QAccessible::Role control;
        QAccessible::Role segment;
    };
    for (const Case& c :
         {Case{TavoFocusableSegmentedControl::Segments::pageTabs, QAccessible::PageTabList, QAccessible::PageTab},
          Case{TavoFocusableSegmentedControl::Segments::choices, QAccessible::Grouping, QAccessible::RadioButton}}) {
        SCOPED_TRACE(int(c.segment));
        QWidget window;
        auto* rail = new TavoFocusableSegmentedControl(&window);
        rail->setSegmentKind(c.kind);
        rail->setAccessibleName(QStringLiteral("Library"));
        rail->setSegments({QStringLiteral("History"), QStringLiteral("Audio File")});
        rail->setSelectedSegment(0);
        rail->resize(rail->sizeHint());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy chosen(rail, &TavoFocusableSegmentedControl::segmentActivated);

        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(rail);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->role(), c.control);
        EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Library"));
        ASSERT_EQ(reader->childCount(), 2);
        const QStringList titles = {QStringLiteral("History"), QStringLiteral("Audio File")};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface* segment = reader->child(i);
            ASSERT_NE(segment, nullptr);
            EXPECT_EQ(segment->role(), c.segment);
            EXPECT_EQ(segment->text(QAccessible::Name), titles[i]);
            EXPECT_EQ(bool(segment->state().selected), i == 0);
            EXPECT_EQ(segment->parent(), reader);
            EXPECT_EQ(reader->indexOfChild(segment), i);
            EXPECT_TRUE(reader->rect().contains(segment->rect()));
            EXPECT_EQ(reader->childAt(segment->rect().center().x(), segment->rect().center().y()), segment);
            ASSERT_NE(segment->actionInterface(), nullptr);
            EXPECT_TRUE(segment->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }

        // The reader's action opens the page, as a click does.
        reader->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.front().front().toInt(), 1);
        EXPECT_EQ(rail->selectedSegment(), 1);
        EXPECT_TRUE(reader->child(1)->state().selected);
        EXPECT_FALSE(reader->child(0)->state().selected);

        // With the keyboard's focus, the chosen segment is the focused one.
        rail->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rail->hasFocus(); }));
        EXPECT_EQ(reader->focusChild(), reader->child(1));
        EXPECT_TRUE(reader->child(1)->state().focused);

        // A section with fewer pages: the segments that went are gone for the reader too.
        rail->setSegments({QStringLiteral("Live")});
        EXPECT_EQ(reader->childCount(), 1);
        EXPECT_EQ(reader->child(1), nullptr);
        EXPECT_EQ(reader->child(0)->text(QAccessible::Name), QStringLiteral("Live"));
    }
}

// A drop-down list is named by its label, as the page shows it, and its chosen item is its value.
TEST(ComboBoxAccessibilityTest, TheNameIsTheLabelAndTheValueTheChosenItem) {
    QWidget page;
    auto* row = new QHBoxLayout(&page);
    auto* label = new QLabel(QStringLiteral("Microphone"));
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("Remapped Monitor of Null Output"), QStringLiteral("Built-in Audio")});
    row->addWidget(label);
    row->addWidget(box);
    Accessibility::labelControl(label, box, QStringLiteral("The microphone Tavo listens to."));

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Microphone"));
    EXPECT_EQ(reader->text(QAccessible::Description), QStringLiteral("The microphone Tavo listens to."));
    EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("Remapped Monitor of Null Output"));
    box->setCurrentIndex(1);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Microphone"));
    EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("Built-in Audio"));
    EXPECT_EQ(label->buddy(), box);

    // Its list of items is its child, as before.
    ASSERT_EQ(reader->childCount(), 1);
    ASSERT_NE(reader->child(0), nullptr);
    EXPECT_EQ(reader->child(0)->object(), box->view());
    EXPECT_TRUE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    // One without a label or name still reads its chosen item, rather than nothing.
    QComboBox bare;
    bare.addItems({QStringLiteral("WAV")});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&bare)->text(QAccessible::Name), QStringLiteral("WAV"));
}

} // namespace
} // namespace tavo
