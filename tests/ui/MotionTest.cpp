// Motion answers only the left mouse button and never runs under Reduce Motion; the two shared
// helpers build form rows and ask before destructive actions.
#include "ui/KitTestSupport.h"
#include "ui/TavoApplication.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoLayer.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>

using namespace tavo;
using tavo::test::ScopedEnvironment;

namespace {

// The views stacked in a field group, top to bottom.
QList<QWidget*> rows(QWidget& group) {
    QList<QWidget*> widgets;
    // Spacers and nested layouts have no widget and are skipped, so the result counts views only.
    // The group must already have a layout.
    for (int i = 0; i < group.layout()->count(); ++i)
        if (QWidget* widget = group.layout()->itemAt(i)->widget()) widgets << widget;
    return widgets;
}

// The value none stands for a change made while no input event is being handled, as from a timer.
enum class Cause { leftClick, rightClick, key, none };

// Runs `change` as if `cause` were being handled.
template <typename F> void causedBy(Cause cause, F change) {
    // A click takes effect on release, so the event is a release: button() names the left button
    // while buttons() is already empty.
    const QMouseEvent left(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
    const QMouseEvent right(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The casts give the branches one common type, and null stands for no event.
    const QEvent* event = cause == Cause::leftClick    ? static_cast<const QEvent*>(&left)
                          : cause == Cause::rightClick ? static_cast<const QEvent*>(&right)
                          : cause == Cause::key        ? static_cast<const QEvent*>(&key)
                                                       : nullptr;
    if (event) {
        // Has to outlive the call to change(), since the event counts as current only while the
        // scope exists. For none no scope is opened.
        const CurrentEvent::Scope scope(event);
        change();
    } else {
        change();
    }
}

const char* name(Cause cause) {
    // There is no default branch, so the compiler can warn when a new cause is left without a
    // name.
    switch (cause) {
    case Cause::leftClick: return "left click";
    case Cause::rightClick: return "right click";
    case Cause::key: return "key";
    case Cause::none: return "no event";
    }
    return "";
}

TEST(MotionTest, EaseOutCurveRisesFastAndSettles) {
    const QEasingCurve curve = TavoMotion::easeOut();
    // Exact ends matter: a curve that missed 0 or 1 would make a fade jump at its start or finish.
    EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-6);
    EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-6);
    // Most of the way there in the first quarter, then a long gentle settle.
    EXPECT_GT(curve.valueForProgress(0.1), 0.35);
    EXPECT_GT(curve.valueForProgress(0.25), 0.7);
    // The curve must not overshoot, which would push an opacity above 1.
    EXPECT_LE(curve.valueForProgress(0.5), 1.0 + 1e-6);
}

TEST(MotionTest, RevealFadesOnlyAfterALeftClick) {
    struct Row {
        Cause cause;
        const char* reduceMotion;
        bool fades;
    };
    // The first row meets both conditions; each of the others changes just one of them, the cause
    // or the setting, so a failure points at that condition.
    const Row rows[] = {{Cause::leftClick, "0", true},
                        {Cause::key, "0", false},
                        {Cause::none, "0", false},
                        {Cause::rightClick, "0", false},
                        {Cause::leftClick, "1", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(name(row.cause)) + " reduce motion " + row.reduceMotion);
        // Set before the reveal reads it and restored at the end of the loop pass, so no row leaks
        // into the next.
        const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", row.reduceMotion);
        QWidget view;
        causedBy(row.cause, [&] { TavoMotion::revealStateChange(&view); });
        // The fade is a child of the view and is found by its object name, so renaming it breaks
        // this lookup.
        auto* fade = view.findChild<QPropertyAnimation*>(QStringLiteral("tavo.state-reveal"));
        EXPECT_EQ(fade != nullptr, row.fades);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view.graphicsEffect());
        if (row.fades) {
            // Stops the test here if either is missing, because the lines below dereference the
            // fade.
            ASSERT_TRUE(fade && effect);
            EXPECT_EQ(fade->duration(), 140);
            // The fade starts from 0.42, so the changed content is readable from the first frame.
            EXPECT_DOUBLE_EQ(fade->startValue().toDouble(), 0.42);
            EXPECT_DOUBLE_EQ(fade->endValue().toDouble(), 1.0);
            EXPECT_EQ(fade->easingCurve(), TavoMotion::easeOut());
            // Done: fully opaque and the effect gone.
            EXPECT_TRUE(QTest::qWaitFor([&] { return view.graphicsEffect() == nullptr; }, 1000));
        } else {
            EXPECT_EQ(effect, nullptr);
        }
    }
}

TEST(MotionTest, ARevealWithoutAClickStopsARunningFade) {
    const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", "0");
    QWidget view;
    causedBy(Cause::leftClick, [&] { TavoMotion::revealStateChange(&view); });
    // A precondition: without a running fade the checks at the end would pass and prove nothing.
    ASSERT_NE(view.graphicsEffect(), nullptr);
    causedBy(Cause::key, [&] { TavoMotion::revealStateChange(&view); });
    EXPECT_EQ(view.graphicsEffect(), nullptr);
    // No event loop runs between the second reveal and this line, so the fade has to be gone from
    // the view at once. Leaving it to deleteLater() alone would still let findChild() see it.
    EXPECT_EQ(view.findChild<QPropertyAnimation*>(QStringLiteral("tavo.state-reveal")), nullptr);
}

TEST(MotionTest, PressDownOnlyWhenAllowedAndMotionIsOn) {
    struct Row {
        bool pressed;
        bool allowed;
        const char* reduceMotion;
        qreal scale;
        int duration;
    };
    // A press shrinks to 0.985 in 100 ms and a release returns to 1 in 140 ms. When not allowed or
    // under Reduce Motion the layer stays at full size with a duration of 0, even for a press.
    const Row rows[] = {
        {true, true, "0", 0.985, 100}, {false, true, "0", 1.0, 140}, {true, false, "0", 1.0, 0},
        {true, true, "1", 1.0, 0},     {false, false, "0", 1.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "pressed " << row.pressed << " allowed " << row.allowed << " reduce "
                                        << row.reduceMotion);
        const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", row.reduceMotion);
        TavoLayer layer;
        // Called without a current event, so the argument and the environment decide, not the
        // cause of the change.
        TavoMotion::setPointerPressed(row.pressed, layer, row.allowed);
        EXPECT_EQ(layer.lastDurationMs(), row.duration);
        // The scale is compared only once the animation has ended; before that it would be
        // somewhere in between. A change of 0 ms passes straight through.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !layer.isAnimating(); }, 1000));
        EXPECT_NEAR(layer.scaleX(), row.scale, 1e-9);
        EXPECT_NEAR(layer.scaleY(), row.scale, 1e-9);
    }
}

TEST(MotionTest, SelectionMarkShrinksAsItFades) {
    struct Row {
        bool visible;
        bool animated;
        Cause cause;
        const char* reduceMotion;
        int duration;
    };
    // The 140 ms need a left click, animated set and Reduce Motion off. The rows with 0 each lack
    // one of these, but must reach the same end state.
    const Row rows[] = {{true, true, Cause::leftClick, "0", 140}, {false, true, Cause::leftClick, "0", 140},
                        {true, true, Cause::key, "0", 0},         {true, false, Cause::leftClick, "0", 0},
                        {true, true, Cause::leftClick, "1", 0},   {false, true, Cause::none, "0", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "visible " << row.visible << " animated " << row.animated << " "
                                        << name(row.cause) << " reduce " << row.reduceMotion);
        const ScopedEnvironment reduce("TAVO_REDUCE_MOTION", row.reduceMotion);
        // The layer starts in the opposite state, so that every row has a real change to make.
        TavoLayer layer(nullptr, row.visible ? 0.0 : 1.0);
        // A hidden mark rests at 0.72 of its height, so one about to appear has to start from
        // there.
        if (row.visible) layer.setScaleY(0.72);
        causedBy(row.cause, [&] { TavoMotion::setSelectionVisible(row.visible, layer, row.animated); });
        EXPECT_EQ(layer.lastDurationMs(), row.duration);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !layer.isAnimating(); }, 1000));
        EXPECT_NEAR(layer.opacity(), row.visible ? 1.0 : 0.0, 1e-9);
        // The mark shrinks in height only; its width never changes.
        EXPECT_NEAR(layer.scaleX(), 1.0, 1e-9);
        EXPECT_NEAR(layer.scaleY(), row.visible ? 1.0 : 0.72, 1e-9);
    }
}

TEST(FieldGroupTest, TitleOptionalDetailAndAFullWidthControl) {
    auto* edit = new QLineEdit;
    // The group owns the control once it is in the layout, so the raw pointer is valid for as long
    // as the group is.
    std::unique_ptr<QWidget> plain(tavoFieldGroup(QStringLiteral("Meeting title"), QString(), edit));
    // An empty detail text adds no row at all, which leaves title and control.
    EXPECT_EQ(rows(*plain).size(), 2);
    EXPECT_EQ(rows(*plain).last(), edit);
    EXPECT_EQ(plain->layout()->spacing(), 5);
    EXPECT_GE(edit->minimumHeight(), 34);
    EXPECT_EQ(edit->palette().color(QPalette::Base), TavoPalette::hardwareControl());

    auto* popup = new QComboBox;
    popup->addItems({QStringLiteral("Markdown"), QStringLiteral("Plain text")});
    std::unique_ptr<QWidget> detailed(tavoFieldGroup(
        QStringLiteral("Export format"),
        QStringLiteral("The brief and the transcript are written in this format; a long explanation like this one "
                       "wraps onto two lines at most and is cut after that so the row keeps its shape."),
        popup));
    // Has to stop the test on a mismatch, because the next line reads the row at index 1.
    ASSERT_EQ(rows(*detailed).size(), 3);
    auto* detail = qobject_cast<TavoLabel*>(rows(*detailed)[1]);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->maximumLines(), 2);
    // Narrow enough that the long detail text would need more than two lines.
    detailed->resize(260, 200);
    detailed->setAttribute(Qt::WA_DontShowOnScreen);
    detailed->show();
    QCoreApplication::processEvents();
    EXPECT_GE(popup->height(), 34);
    // Equal widths also mean that the group leaves no margin at its sides.
    EXPECT_EQ(popup->width(), detailed->width());
    // Two line spacings rounded up, plus one pixel for rounding: a spacing of 16.4 gives 32.8,
    // then 33, and a limit of 34.
    EXPECT_LE(detail->height(), int(std::ceil(2 * QFontMetricsF(detail->font()).lineSpacing())) + 1);

    // A read-only field is shown, not styled as an input.
    auto* readOnly = new QLineEdit;
    // Set before the field is handed over, since the group picks the styling while it is being
    // built.
    readOnly->setReadOnly(true);
    std::unique_ptr<QWidget> shown(tavoFieldGroup(QStringLiteral("Model"), QString(), readOnly));
    EXPECT_LT(readOnly->minimumHeight(), 34);
}

TEST(ConfirmTest, OnlyTheConfirmingButtonConfirms) {
    QString confirmTitle;
    bool chooseConfirm = false;
    // The hook answers in place of a dialog, so nothing waits for a user. It captures two locals
    // by reference and must not outlive this test.
    TavoHooks::setConfirmation([&](const QString&, const QString&, const QString& title) {
        confirmTitle = title;
        return chooseConfirm;
    });
    EXPECT_FALSE(confirmTavoDestructiveAction(QStringLiteral("Delete snippet?"), QStringLiteral("“brb” goes away."),
                                              QStringLiteral("Delete")));
    // Shows that the hook was really asked, so the false above is its answer and not a default.
    EXPECT_EQ(confirmTitle, QStringLiteral("Delete"));
    chooseConfirm = true;
    EXPECT_TRUE(confirmTavoDestructiveAction(QStringLiteral("Delete snippet?"), QString(), QStringLiteral("Delete")));
    // An empty function takes the hook out again before the captured locals go out of scope.
    TavoHooks::setConfirmation({});
}

} // namespace
