// Action button, info button, segmented control and navigation row: colours by kind and state,
// sizes, keyboard-only focus rings, press feedback and the info popover.
#include "ui/KitTestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCheckBox.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoInfoButton.h"
#include "ui/TavoLayer.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

using namespace tavo;
using tavo::test::focusByTab;
using tavo::test::ScopedEnvironment;
namespace P = TavoPalette;
using Kind = TavoActionButton::Kind;

namespace {

// The danger rows derive their fill (alpha 0.16) and border (alpha 0.68) from this colour. The
// danger title checks repeat its red 1.0 and green 0.271 as plain numbers, so a change here has to
// be carried over there too.
const QColor systemRed = QColor::fromRgbF(1.0f, 0.271f, 0.227f);

// An active window holding a line edit (somewhere to come from) and the controls under test.
struct Window {
    // Declared before the layout because the layout is constructed with a pointer to it. Once
    // added to the layout, the line edit and the controls become children of this widget, so they
    // are deleted with it and tests never delete them.
    QWidget window;
    QLineEdit* start = new QLineEdit;
    QHBoxLayout* row = new QHBoxLayout(&window);
    Window() { row->addWidget(start); }
    // Adding order is also Tab order: the line edit comes first, so one Tab from it lands on the
    // first control added. The widget comes back with its own type, so a test can create and keep
    // it in one statement.
    template <typename W> W* add(W* widget) {
        row->addWidget(widget);
        return widget;
    }
    // Call this after the controls are added. The narrow default height and fixed position leave
    // screen space around the window, and a test that needs room on the right passes a smaller
    // width.
    void show(int width = 700) {
        window.resize(width, 80);
        window.move(40, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        // Widgets only gain focus in an active window, so the wait has to come before setFocus. A
        // failed ASSERT leaves this function only, and it compiles only because the function
        // returns void.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A reason other than Tab or Backtab, so that the tests begin from a field that was not
        // reached by keyboard navigation.
        start->setFocus(Qt::OtherFocusReason);
    }
};

// Looks a painted part up by name. A missing part is recorded as a failure, yet the caller still
// gets a usable object and the test runs on. The reference points into the given parts, so callers
// copy the result or read a member within the same expression.
const PaintPart& part(const PaintParts& parts, const char* name) {
    const PaintPart* found = parts.find(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const PaintPart none;
    return found ? *found : none;
}

// Walks a table of kinds and enabled states. The buttons are never shown, so the colours have to
// follow from kind and enabled state alone, without a paint or a window.
TEST(ActionButtonTest, ColoursByKindAndState) {
    struct Row {
        Kind kind;
        bool enabled;
        QColor fill;
        qreal borderWidth;
        QColor border; // invalid: not drawn
        // Invalid means the loop skips the check. The enabled danger row uses this because its
        // title is a mix, compared with a tolerance after the loop.
        QColor title;
    };
    const QColor clear(Qt::transparent);
    // Disabled buttons fall into two groups. Hardware and quiet keep their fill and border and
    // only fade the title, to 0.88 and 0.86. Primary, secondary and danger lose their own colours
    // and share one neutral look with the title at 0.7, so a disabled danger button shows no red.
    const Row rows[] = {
        {Kind::primary, true, P::accent(), 1, P::withAlpha(P::accentText(), 0.55), P::onAccentText()},
        {Kind::secondary, true, P::elevatedSurface(), 1, P::strongStroke(), P::primaryText()},
        {Kind::hardware, true, P::hardwareButtonSurface(), 1, P::hardwareButtonBorder(), P::hardwareControlText()},
        {Kind::quiet, true, clear, 0, QColor(), P::secondaryText()},
        {Kind::danger, true, P::withAlpha(systemRed, 0.16), 1, P::withAlpha(systemRed, 0.68), QColor()},
        {Kind::hardware, false, P::hardwareButtonSurface(), 1, P::hardwareButtonBorder(),
         P::withAlpha(P::hardwareControlText(), 0.88)},
        {Kind::quiet, false, clear, 0, QColor(), P::withAlpha(P::secondaryText(), 0.86)},
        {Kind::primary, false, P::elevatedSurface(), 1, P::stroke(), P::withAlpha(P::primaryText(), 0.7)},
        {Kind::secondary, false, P::elevatedSurface(), 1, P::stroke(), P::withAlpha(P::primaryText(), 0.7)},
        {Kind::danger, false, P::elevatedSurface(), 1, P::stroke(), P::withAlpha(P::primaryText(), 0.7)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(row.kind) << " enabled " << row.enabled);
        TavoActionButton button(QStringLiteral("Save"), row.kind);
        button.setEnabled(row.enabled);
        EXPECT_EQ(button.fillColor(), row.fill);
        EXPECT_EQ(button.borderWidth(), row.borderWidth);
        if (row.border.isValid()) {
            EXPECT_EQ(button.borderColor(), row.border);
        }
        if (row.title.isValid()) {
            EXPECT_EQ(button.titleColor(), row.title);
        }
        // Tab focus without click focus is what lets a click act while the focus stays in the
        // user's text field. The window opacity stays 1 for disabled rows too; their look comes
        // from the colours above.
        EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
        EXPECT_EQ(button.windowOpacity(), 1.0);
    }
    // The danger title is the system red moved 18 % toward the primary text.
    TavoActionButton danger(QStringLiteral("Delete"), Kind::danger);
    // Each channel is start + (target - start) * 0.18. With a primary text channel of 0.9, red
    // would be 1.0 - 0.1 * 0.18 = 0.982 and green 0.271 + 0.629 * 0.18 = 0.384. The tolerance of
    // 0.01 absorbs the rounding of stored colour channels.
    EXPECT_NEAR(danger.titleColor().redF(), 1.0 + (P::primaryText().redF() - 1.0) * 0.18, 0.01);
    EXPECT_NEAR(danger.titleColor().greenF(), 0.271 + (P::primaryText().greenF() - 0.271) * 0.18, 0.01);
}

// Each button starts with a short title and gets a longer one, so a size hint still measured from
// the old title, or a style reset by the new one, would fail here.
TEST(ActionButtonTest, RetitlingKeepsTheKindAndSizes) {
    struct Row {
        Kind kind;
        int padWidth;
        int padHeight;
        int minimumHeight;
        qreal fontSize;
        QFont::Weight weight;
    };
    const Row rows[] = {{Kind::hardware, 24, 12, 34, 12, QFont::Medium},
                        {Kind::primary, 32, 16, 40, 12.5, QFont::DemiBold},
                        {Kind::secondary, 32, 16, 40, 12.5, QFont::DemiBold},
                        {Kind::quiet, 32, 16, 40, 12.5, QFont::DemiBold},
                        {Kind::danger, 32, 16, 40, 12.5, QFont::DemiBold}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.kind));
        TavoActionButton button(QStringLiteral("Go"), row.kind);
        EXPECT_EQ(button.font().weight(), row.weight);
        // The table's font sizes become points by a factor of 0.75: 12 gives 9 points and 12.5
        // gives 9.375.
        EXPECT_NEAR(button.font().pointSizeF(), row.fontSize * 0.75, 1e-6);
        button.setTitle(QStringLiteral("Install Model"));
        EXPECT_EQ(button.title(), QStringLiteral("Install Model"));
        const QFontMetricsF metrics(button.font());
        // The padding is added to the rounded-up text size, then the height is raised to the
        // minimum. A text 80.3 wide and 15.2 high gives a hardware button 81 + 24 = 105 wide and,
        // as 16 + 12 = 28 is below the minimum, 34 high.
        const QSize hint = button.sizeHint();
        EXPECT_EQ(hint.width(),
                  int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Install Model")))) + row.padWidth);
        EXPECT_EQ(hint.height(), std::max(int(std::ceil(metrics.height())) + row.padHeight, row.minimumHeight));
        EXPECT_GE(button.minimumHeight(), row.minimumHeight);
        // The hardware kind has to stay below the 40 that is the minimum height of the other
        // kinds.
        if (row.kind == Kind::hardware) {
            EXPECT_LT(hint.height(), 40);
        }
        // Compared with a fresh button of the same kind, so the check holds for whatever colour
        // the palette gives that kind.
        EXPECT_EQ(button.titleColor(), TavoActionButton(QStringLiteral("x"), row.kind).titleColor());
    }
}

TEST(ActionButtonTest, FocusRingOnlyFromTheKeyboard) {
    Window w;
    auto* button = w.add(new TavoActionButton(QStringLiteral("Refresh Checks"), Kind::secondary));
    auto* after = w.add(new QLineEdit);
    w.show();
    // Asks for the parts anew on each call, so every check sees the current state. The lambda
    // returns a copy, which stays valid after the parts it was taken from are gone.
    const auto ring = [&] { return part(button->paintParts(), "tavo.button.keyboard-focus"); };
    EXPECT_FALSE(ring().visible);

    QTest::keyClick(w.start, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(ring().visible);
    EXPECT_EQ(ring().color, P::accentText());
    EXPECT_EQ(ring().lineWidth, 1.5);
    // The ring lies 2.5 inside each edge: a button of 100 by 40 has a ring of 95 by 35 starting at
    // (2.5, 2.5).
    EXPECT_EQ(ring().rect, QRectF(button->rect()).adjusted(2.5, 2.5, -2.5, -2.5));

    // Disabling a focused widget makes Qt move the focus to the next one. Nothing else claims it
    // before the button is enabled again, so the button must take the focus back, and with it the
    // ring the user had before.
    button->setEnabled(false);
    EXPECT_FALSE(ring().visible);
    button->setEnabled(true);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(ring().visible);

    // Moving on hides it; a click acts but leaves the focus in the field the user was in, so an
    // action that writes there (a dictation's "Stop & Insert") finds it still focused.
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_FALSE(ring().visible);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The focus was moved to the second field by Tab just above; the click must be counted without
    // drawing it back to the button.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_FALSE(button->hasFocus());
    EXPECT_FALSE(ring().visible);

    // A button disabled after the user moved on does not take the focus back.
    after->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_TRUE(button->hasFocus());
    button->setEnabled(false);
    // This explicit move between disabling and enabling is the difference from the earlier case:
    // focus that the user has placed elsewhere must not be pulled back.
    w.start->setFocus(Qt::MouseFocusReason);
    button->setEnabled(true);
    EXPECT_TRUE(w.start->hasFocus());
    EXPECT_FALSE(ring().visible);
}

TEST(ActionButtonTest, MousePressScalesKeyboardPressDoesNot) {
    // Sets motion on explicitly, so the outcome does not depend on the environment the tests run
    // in. It is declared before the window and therefore outlives it.
    const ScopedEnvironment motion("TAVO_REDUCE_MOTION", "0");
    Window w;
    auto* button = w.add(new TavoActionButton(QStringLiteral("Start"), Kind::primary));
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    w.show();
    QTest::mousePress(button, Qt::LeftButton);
    // The scale reaches its target over time, so it is polled for up to a second. The pressed
    // value has a small tolerance, while the release must end at exactly 1.0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(button->pressScale() - 0.985) < 1e-6; }, 1000));
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->pressScale() == 1.0; }, 1000));
    EXPECT_EQ(clicks, 1);

    button->setFocus(Qt::TabFocusReason);
    QTest::keyPress(button, Qt::Key_Space);
    // A wrongly started animation would still read 1.0 right after the key press; the 150 ms give
    // it time to show. Space clicks on release, so the count rises only after the next key event.
    QTest::qWait(150);
    EXPECT_EQ(button->pressScale(), 1.0);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);

    // A disabled button must neither shrink under the mouse nor click, and the same wait is needed
    // to prove that no animation began.
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(150);
    EXPECT_EQ(button->pressScale(), 1.0);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST(InfoButtonTest, PopoverToTheRightAndAFreshOneEachTime) {
    Window w;
    auto* info = w.add(new TavoInfoButton(QStringLiteral("Zero-wait chaining"),
                                          QStringLiteral("Start the next dictation while the last is transcribed.")));
    w.show(220); // room for the popover on the button's right
    // A precondition of the test, not a behaviour of the button: the popover, 320 wide after a gap
    // of 6, must fit on the screen. If the button's right edge is at x = 250, the screen has to
    // reach beyond 576.
    ASSERT_LT(info->mapToGlobal(QPoint(22, 0)).x() + 6 + 320, info->screen()->availableGeometry().right());
    EXPECT_EQ(info->size(), QSize(22, 22));
    EXPECT_EQ(info->accessibleName(), QStringLiteral("More about Zero-wait chaining"));
    EXPECT_EQ(info->toolTip(), QStringLiteral("Start the next dictation while the last is transcribed."));
    EXPECT_EQ(info->accessibleDescription(), info->toolTip());
    // No popover exists until the first click asks for one.
    EXPECT_EQ(info->infoPopover(), nullptr);

    QTest::mouseClick(info, Qt::LeftButton);
    QWidget* first = info->infoPopover();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(320, 116));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::Popup)); // closes on a click elsewhere
    const QRect button(info->mapToGlobal(QPoint(0, 0)), info->size());
    // QRect::right() is x + width - 1, so for a button at x = 200 and 22 wide it is 221. A popover
    // starting there or further right passes.
    EXPECT_GE(first->geometry().left(), button.right());
    // Centres are taken as QRectF because QRect::center() rounds to whole pixels, which would add
    // to the allowed difference of 3.
    EXPECT_NEAR(QRectF(first->geometry()).center().y(), QRectF(button).center().y(), 3);

    QPointer<QWidget> closed(first);
    first->close();
    // Deferred deletions normally wait for control to return to the event loop, so they are
    // delivered here by hand. From then on the plain pointer must not be used; the QPointer turns
    // null and shows that the object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()) << "a closed popover is released";
    QTest::mouseClick(info, Qt::LeftButton);
    ASSERT_NE(info->infoPopover(), nullptr);
    EXPECT_TRUE(info->infoPopover()->isVisible());
    info->infoPopover()->close();
    QCoreApplication::processEvents();

    QApplication::setActiveWindow(&w.window); // the popover had taken it
    // Focus is set back with a mouse reason, so that the ring checked below can only come from the
    // Tab that follows.
    w.start->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w.start, Qt::Key_Tab);
    ASSERT_TRUE(info->hasFocus()) << (QApplication::focusWidget()
                                          ? QApplication::focusWidget()->metaObject()->className()
                                          : "none");
    EXPECT_TRUE(part(info->paintParts(), "tavo.info-button.keyboard-focus").visible);
}

// This control differs from the buttons: it takes focus on a click and shows its ring however the
// focus arrived, as long as it is enabled.
TEST(SegmentedControlTest, RingWheneverFocusedAndEnabled) {
    Window w;
    auto* segments = w.add(new TavoFocusableSegmentedControl);
    segments->setSegments({QStringLiteral("Live"), QStringLiteral("Settings")});
    segments->setSelectedSegment(0);
    QList<int> chosen;
    QObject::connect(segments, &TavoFocusableSegmentedControl::segmentActivated, [&](int i) { chosen << i; });
    w.show();
    const auto ring = [&] { return part(segments->paintParts(), "tavo.segmented-control.keyboard-focus"); };
    EXPECT_FALSE(ring().visible);
    // The click position comes from the control's own rectangle for the second segment, so the
    // test does not depend on how the width is divided.
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(1).center().toPoint());
    EXPECT_TRUE(segments->hasFocus());
    EXPECT_TRUE(ring().visible) << "shown also after a click";
    EXPECT_EQ(ring().lineWidth, 2);
    EXPECT_EQ(ring().radius, 5);
    EXPECT_EQ(segments->selectedSegment(), 1);
    QTest::keyClick(segments, Qt::Key_Left);
    QTest::keyClick(segments, Qt::Key_Left); // already at the first
    // The click reports 1 and the first Left reports 0. The second Left has nowhere to go and must
    // report nothing, neither a repeated 0 nor a wrap to the last segment.
    EXPECT_EQ(chosen, (QList<int>{1, 0}));
    // With two segments the valid indices are 0 and 1. An index beyond them clears the selection
    // to -1 instead of being clamped to the last segment.
    segments->setSelectedSegment(5);
    EXPECT_EQ(segments->selectedSegment(), -1);
    segments->setEnabled(false);
    EXPECT_FALSE(ring().visible);
}

// Return and the keypad's Enter press a focused button of the kit, as they do on the desktop's
// own buttons; with a modifier (a window's shortcut) or on a disabled button they do nothing, and
// a held key presses once.
TEST(ButtonKeysTest, ReturnAndEnterPressTheFocusedButton) {
    Window w;
    auto* action = w.add(new TavoActionButton(QStringLiteral("Save"), Kind::primary));
    auto* info = w.add(new TavoInfoButton(QStringLiteral("Sounds"), QStringLiteral("Plays a sound.")));
    auto* row = w.add(new TavoNavButton(QStringLiteral("Models"), QStringLiteral("cpu")));
    w.show();
    const std::vector<std::pair<const char*, QAbstractButton*>> buttons = {
        {"action button", action}, {"info button", info}, {"navigation row", row}};
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        int clicks = 0;
        // The connection is kept so that it can be cut at the end of the pass: the lambda refers
        // to a counter that lives for one pass only.
        const QMetaObject::Connection counting =
            QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicks, 1) << "Return";
        // The keypad's Enter arrives with KeypadModifier set, so a rule that refused every
        // modifier would wrongly ignore it. Ctrl, tried next, has to be refused.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks, 2) << "Enter";
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        // The last argument marks the event as an auto-repeat, which keyClick does not produce.
        // sendEvent delivers it at once and does not take ownership, so an event on the stack is
        // fine.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(button, &held);
        EXPECT_EQ(clicks, 2) << "Ctrl+Return or a held Return";
        button->setEnabled(false);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicks, 2) << "disabled";
        button->setEnabled(true);
        QObject::disconnect(counting);
    }
}

TEST(NavButtonTest, SelectionFocusAndTheWholeRowTakesTheClick) {
    const ScopedEnvironment motion("TAVO_REDUCE_MOTION", "0");
    Window w;
    auto* row = w.add(new TavoNavButton(QStringLiteral("Dictation"), QStringLiteral("waveform")));
    auto* other = w.add(new TavoNavButton(QStringLiteral("Models"), QStringLiteral("cpu")));
    int clicks = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&] { ++clicks; });
    QObject::connect(row, &QAbstractButton::clicked, [&] {
        // The test plays the host that switches pages. Selecting from within the click animates
        // the bar, whereas the same call outside a click, made further down, has a duration of 0.
        row->setSelectedPage(true);
        other->setSelectedPage(false);
    });
    w.show();
    const auto bar = [&](TavoNavButton* b) { return part(b->paintParts(), "tavo.navigation.selection-indicator"); };

    // A new row: 40 high, no fill, no border, the bar collapsed.
    EXPECT_EQ(row->height(), 40);
    EXPECT_EQ(row->fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(row->borderWidth(), 0);
    EXPECT_EQ(row->contentColor(), P::secondaryText());
    EXPECT_EQ(bar(row).opacity, 0);
    // m22 is the vertical scale: collapsed, the bar of 22 is drawn about 15.8 high. Its rectangle
    // stays the same throughout, centred in the row as (40 - 22) / 2 = 9; only opacity and
    // transform change.
    EXPECT_NEAR(bar(row).transform.m22(), 0.72, 1e-9);
    EXPECT_EQ(bar(row).rect, QRectF(4, 9, 3, 22));

    // A click on the title's area reaches the row and grows the bar in.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(row->selectionIndicator().lastDurationMs(), 140);
    // Once the opacity has reached 1 the transform must be exactly the identity, with no remainder
    // of the collapsed scale.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar(row).opacity == 1.0; }, 1000));
    EXPECT_TRUE(bar(row).transform.isIdentity());
    EXPECT_EQ(row->fillColor(), P::selectionSurface());
    EXPECT_EQ(row->borderWidth(), 1);
    EXPECT_EQ(row->borderColor(), P::withAlpha(P::khaki(), 0.48));
    EXPECT_EQ(row->contentColor(), P::accentText());
    EXPECT_FALSE(row->showsKeyboardFocus());

    // The same value again restyles without animation; a programmatic change switches at once.
    row->setSelectedPage(true);
    EXPECT_EQ(row->selectionIndicator().lastDurationMs(), 0);
    // Both rows are selected at this point. Rows do not deselect each other; keeping one page
    // selected is up to the host. The second row is cleared again below because the focus checks
    // need an unselected one.
    other->setSelectedPage(true);
    EXPECT_EQ(other->selectionIndicator().lastDurationMs(), 0);
    EXPECT_EQ(bar(other).opacity, 1.0);
    other->setSelectedPage(false);

    // Tabbing onto a row gives an accent border; on an unselected row, on a clear fill.
    w.start->setFocus(Qt::MouseFocusReason);
    focusByTab(row);
    // On a selected row the accent colour replaces the khaki border while the keyboard focus is
    // there; the last check shows the khaki returning once the focus has left.
    EXPECT_EQ(row->borderColor(), P::accentText());
    QTest::keyClick(row, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus());
    // An unselected row normally has a border width of 0, so the focus has to add the border as
    // well as colour it.
    EXPECT_EQ(other->borderWidth(), 1);
    EXPECT_EQ(other->borderColor(), P::accentText());
    EXPECT_EQ(other->fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(row->borderColor(), P::withAlpha(P::khaki(), 0.48));
}

// A wrapping title in a narrow column takes as many lines as it needs, and the box grows to hold
// them; a single-line title keeps one row.
TEST(CheckBoxTest, AWrappingTitleGrowsTheBoxDownwards) {
    const QString title = QStringLiteral("I’m using my own voice and want Tavo to keep this recording private on "
                                         "this computer.");
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapping" : "single line");
        QWidget column;
        auto* stack = new QVBoxLayout(&column);
        auto* box = new TavoCheckBox(title);
        box->setWordWrap(wrap);
        stack->addWidget(box);
        // The stretch takes up the spare height of the 300 high column. Without it the box itself
        // could be stretched, and its height would say nothing about the lines it needs.
        stack->addStretch(1);
        column.resize(260, 300);
        // Lets the column be shown and laid out like a visible window without appearing on the
        // screen.
        column.setAttribute(Qt::WA_DontShowOnScreen);
        column.show();
        QCoreApplication::processEvents();
        const int line = box->fontMetrics().height();
        if (wrap) {
            EXPECT_LE(box->width(), 260);
            EXPECT_GE(box->height(), 2 * line) << "box " << box->height() << ", line " << line;
        } else {
            // The width is checked only when wrapping, since a title kept on one line may need
            // more than the column's 260.
            EXPECT_LT(box->height(), 2 * line);
        }
    }
}

// Qt passes the focus on, with the Tab reason, when the focused control is disabled or hidden
// (often by its own click): the control it lands on was not reached with the keyboard and shows
// no ring. Tab, Backtab and the arrow keys still show it.
TEST(KeyboardFocusTest, RingOnlyAfterKeyboardNavigationNotWhenTheFocusPassesOn) {
    // Pairs a factory with the test for that control's ring. ringShown casts without a check, so
    // it must be given only a widget made by the same entry.
    struct Control {
        const char* name;
        std::function<QWidget*()> make;
        std::function<bool(QWidget*)> ringShown;
    };
    const std::vector<Control> controls = {
        {"action button", [] { return new TavoActionButton(QStringLiteral("Try Dictation"), Kind::secondary); },
         [](QWidget* w) {
             return part(static_cast<TavoActionButton*>(w)->paintParts(), "tavo.button.keyboard-focus").visible;
         }},
        {"info button", [] { return new TavoInfoButton(QStringLiteral("Title"), QStringLiteral("Detail")); },
         [](QWidget* w) {
             return part(static_cast<TavoInfoButton*>(w)->paintParts(), "tavo.info-button.keyboard-focus").visible;
         }},
        {"navigation row", [] { return new TavoNavButton(QStringLiteral("General"), QStringLiteral("gearshape")); },
         [](QWidget* w) {
             auto* row = static_cast<TavoNavButton*>(w);
             // The row has no separate ring part to look for, so either its focus flag or an
             // accent-coloured border counts as showing keyboard focus.
             return row->showsKeyboardFocus() || row->borderColor() == P::accentText();
         }},
        {"check box", [] { return new TavoCheckBox(QStringLiteral("Launch Tavo at login")); },
         [](QWidget* w) {
             return part(static_cast<TavoCheckBox*>(w)->paintParts(), "tavo.checkbox.keyboard-focus").visible;
         }},
        {"segmented control",
         [] {
             auto* segments = new TavoFocusableSegmentedControl;
             segments->setSegments({QStringLiteral("Live"), QStringLiteral("Settings")});
             return segments;
         },
         [](QWidget* w) {
             return part(static_cast<TavoFocusableSegmentedControl*>(w)->paintParts(),
                         "tavo.segmented-control.keyboard-focus")
                 .visible;
         }},
    };
    enum class Away { disable, hide };
    for (const Control& control : controls) {
        for (const Away away : {Away::disable, Away::hide}) {
            SCOPED_TRACE(std::string(control.name) + (away == Away::disable ? ", disabled" : ", hidden"));
            // A new window for each control and each way of losing focus, ten in all, so that no
            // focus history carries over between cases.
            Window w;
            auto* clicked = w.add(new QPushButton(QStringLiteral("Download & Use")));
            QWidget* next = w.add(control.make());
            // The clicked button takes itself away inside its own click, while it holds the focus.
            // That is the moment when Qt hands the focus to the next control with the Tab reason.
            QObject::connect(clicked, &QPushButton::clicked, clicked, [clicked, away] {
                if (away == Away::disable)
                    clicked->setEnabled(false);
                else
                    clicked->hide();
            });
            w.show();
            QTest::mouseClick(clicked, Qt::LeftButton);
            ASSERT_TRUE(next->hasFocus()) << "Qt passes the focus on to the next control";
            EXPECT_FALSE(control.ringShown(next));

            // The same control is now reached by a real Tab. The button in between is disabled or
            // hidden, so Tab skips it and one key press is enough.
            w.start->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w.start, Qt::Key_Tab);
            ASSERT_TRUE(next->hasFocus());
            EXPECT_TRUE(control.ringShown(next));
        }
    }
}

} // namespace
