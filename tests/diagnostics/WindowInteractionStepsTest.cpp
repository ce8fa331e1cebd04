// The window-interaction steps pass on the real pages and name exactly what is wrong when a page
// is broken: a renamed control, a button of the wrong size, a control covered by another view, a
// card of the wrong size, a button drawing the system focus ring, a menu without Select All.
#include "diagnostics/WindowInteractionSteps.h"
#include "CheckFailure.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/SoundServerMeetingCapture.h"
#include "meetings/MeetingTranscript.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFont.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoNavButton.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/ModelCardView.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WhatsNewWindowController.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;
using test::failed;
using test::failureOf;

// --- Presses are the toolkit's -------------------------------------------------------------------

static_assert(!TavoNavButton::handlesMouseItself());
// Both kit button classes are checked while the test compiles, so a class that starts handling the
// mouse itself stops the build before any test runs. The next test then shows at run time that
// ordinary press and release events are enough to click them.
static_assert(!TavoActionButton::handlesMouseItself());

// Both buttons go through the same loop as plain QAbstractButton pointers, so only the toolkit's
// own click behaviour is exercised. WA_DontShowOnScreen lets show() make them visible to Qt
// without putting a window on the screen.
TEST(WindowInteractionSteps, APressAndReleaseClickTheKitButtons) {
    TavoActionButton action(QStringLiteral("Use Model"), TavoActionButton::Kind::hardware);
    TavoNavButton navigation(QStringLiteral("Learning"), QStringLiteral("brain.head.profile"));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&action, &navigation}) {
        button->resize(120, 40);
        button->setAttribute(Qt::WA_DontShowOnScreen);
        button->show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
        EXPECT_EQ(clicked.count(), 1) << button->text().toStdString();
        // A press that leaves the button before the release is no click.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(60, 20));
        // The button is 120 wide, so x = 300 lies well outside it when the mouse is released. The
        // spy is not cleared after the first click, so a count that is still 1 means this second
        // press added nothing.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 20));
        EXPECT_EQ(clicked.count(), 1) << button->text().toStdString();
    }
}

// --- Personalization -------------------------------------------------------------------------

struct ReviewCase {
    // Shown through SCOPED_TRACE, so a failing row of the table can be told from its neighbours,
    // several of which expect the same text.
    const char* name;
    // Runs on freshly made subjects before the check, and should spoil one thing only, so that the
    // failure can be put down to it.
    std::function<void(F::PersonalizationSubjects&)> breakIt;
    // The failure; a function when it carries measured values.
    std::function<QString(F::PersonalizationSubjects&)> expected;
};

// Looks a view up by object name in the learning window. The cases use the result straight away,
// so the identifier must still be on the page at that moment; once a case has renamed a view, the
// old name no longer leads to it.
QWidget* learningView(F::PersonalizationSubjects& s, const char* identifier) {
    return F::findView(s.learning->window(), QString::fromLatin1(identifier));
}

// Runs the review as the check itself does, building its own subjects and handing them back. An
// empty string from failureOf means that nothing failed. The action-row step is then run on the
// same subjects, and the three further pages are expected to be open afterwards.
TEST(WindowInteractionSteps, TheSuggestionReviewPassesAndLeavesTheStoreEmpty) {
    std::unique_ptr<F::PersonalizationSubjects> subjects;
    ASSERT_EQ(failureOf([&] { subjects = F::checkPersonalizationReview(); }), QString());
    ASSERT_TRUE(subjects);
    EXPECT_TRUE(subjects->corrections->suggestions().empty());
    EXPECT_EQ(failureOf([&] { F::checkPersonalizationActionRows(*subjects); }), QString());
    ASSERT_EQ(subjects->pages.size(), 3u);
    const std::vector<QWidget*> windows = F::personalizationWindows(*subjects);
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0], subjects->learning->window());
    int page = PersonalizationWindowController::snippets;
    // Window 0 is the learning page, so window i belongs to pages[i - 1]. The page number rises
    // with i: i = 1 is snippets, i = 2 is snippets + 1 and i = 3 is snippets + 2. Reordering the
    // page constants or the order of opening breaks this.
    for (std::size_t i = 1; i < windows.size(); ++i, ++page) {
        EXPECT_EQ(windows[i], subjects->pages[i - 1]->window());
        EXPECT_EQ(subjects->pages[i - 1]->currentPage(), page);
    }
}

TEST(WindowInteractionSteps, ABrokenLearningPageFailsWithItsLine) {
    // Shared by the first five cases, which all spoil the state the page must have before anything
    // is chosen, and so fail with the same line.
    const QString review = failed(QStringLiteral("Personalization guided review state"));
    // Turns a constant text into the function type that ReviewCase::expected needs, ignoring the
    // subjects. The text is captured by value because the returned function outlives the call that
    // made it.
    const auto fixed = [](const QString& text) { return [text](F::PersonalizationSubjects&) { return text; }; };
    const ReviewCase cases[] = {
        {"approve renamed",
         [](auto& s) { learningView(s, "tavo.personalization.approve")->setObjectName(QStringLiteral("approve")); },
         fixed(review)},
        {"save taller than the others",
         [](auto& s) { learningView(s, "tavo.personalization.save-suggestion")->setFixedHeight(44); }, fixed(review)},
        {"scope pop-up is a text field",
         [](auto& s) {
             // The real pop-up loses its name first, so that the text field is the only view left
             // with this identifier. The lookup then succeeds but yields the wrong kind of
             // control, which is a different fault from a missing one. The window owns the new
             // field.
             learningView(s, "tavo.personalization.suggestion-scope")->setObjectName(QString());
             auto* field = new QLineEdit(s.learning->window());
             field->setObjectName(QStringLiteral("tavo.personalization.suggestion-scope"));
         },
         fixed(review)},
        {"replacement field enabled before a choice",
         [](auto& s) { learningView(s, "tavo.personalization.replacement")->setEnabled(true); }, fixed(review)},
        {"suggestions table without an app column",
         [](auto& s) {
             auto* table = qobject_cast<QTableView*>(learningView(s, "tavo.personalization.suggestions"));
             // Without a model the table is still there under its name, but its header has no
             // sections, so no app column can be found.
             table->setModel(nullptr);
         },
         fixed(review)},
        {"suggestions squeezed",
         [](auto& s) {
             QWidget* window = s.learning->window();
             // An explicit minimum size would hold back the resize below, so it is cleared first.
             // Otherwise the window could stay wider than 900 and the suggestions would not be
             // squeezed.
             window->setMinimumSize(0, 0);
             window->resize(900, 900);
         },
         [](F::PersonalizationSubjects& s) {
             // The widths depend on fonts and style, so they are read from the page instead of
             // being written down. This runs after the check, when the layout is in the state the
             // check measured. The widths are whole numbers and the format adds the decimal: a
             // layout 860 wide reads as layout=860.0. Section 2 of the header, the third column,
             // is the app column.
             QWidget* layout = learningView(s, "tavo.personalization.learning-layout");
             QWidget* section = learningView(s, "tavo.personalization.suggestions-section");
             auto* table = qobject_cast<QTableView*>(learningView(s, "tavo.personalization.suggestions"));
             return failed(QStringLiteral("full-width suggestions layout=%1.0 section=%2.0 app=%3.0")
                               .arg(layout->width())
                               .arg(section->width())
                               .arg(table->horizontalHeader()->sectionSize(2)));
         }},
        {"a suggestion from no particular app",
         [](auto& s) {
             // The id is taken before the new suggestion is added, so the right one is removed
             // wherever the new one lands in the list. Adding before removing also means the store
             // does not pass through an empty state. What remains is a suggestion whose app is
             // std::nullopt.
             const QUuid id = s.corrections->suggestions().front().id;
             s.corrections->suggest(QStringLiteral("Kaylen"), QStringLiteral("Kaya"), std::nullopt);
             s.corrections->removeSuggestion(id);
         },
         fixed(failed(QStringLiteral("Personalization selected suggestion state")))},
        {"edits not followed",
         [](auto& s) {
             // Cuts each connection from this field to the controller and leaves the field itself
             // as it was. The page still looks right and accepts text, so the fault only shows
             // once the check edits the replacement and looks for the result.
             QObject::disconnect(learningView(s, "tavo.personalization.replacement"), nullptr, s.learning.get(),
                                 nullptr);
         },
         fixed(failed(QStringLiteral("Personalization edited suggestion state")))},
        {"save does nothing",
         [](auto& s) {
             // The button can still be found and clicked, but the controller no longer hears it,
             // so the edit is not written. The failure therefore names persistence and not the
             // look of the page.
             QObject::disconnect(learningView(s, "tavo.personalization.save-suggestion"), nullptr, s.learning.get(),
                                 nullptr);
         },
         fixed(failed(QStringLiteral("Personalization suggestion edit persistence")))},
        {"remove does nothing",
         [](auto& s) {
             // The same cut for the remove button. Its expected line differs from that of the save
             // case, which shows that the check tells the two actions apart.
             QObject::disconnect(learningView(s, "tavo.personalization.remove-suggestion"), nullptr, s.learning.get(),
                                 nullptr);
         },
         fixed(failed(QStringLiteral("Personalization suggestion removal")))},
    };
    for (const ReviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets new subjects, since both the damage and the check itself change the page
        // and its store.
        auto subjects = F::makePersonalizationReviewSubjects();
        c.breakIt(*subjects);
        const QString failure = failureOf([&] { F::checkPersonalizationReview(*subjects); });
        // The expected text is worked out only now, after the check has run, because the squeezed
        // case measures the live widgets. Computing it before the check could read sizes from an
        // earlier layout.
        EXPECT_EQ(failure, c.expected(*subjects));
    }
}

TEST(WindowInteractionSteps, TheStepNumberIsCentredOnItsBadge) {
    // The measured form of the badge line, as a broken badge would report it.
    auto subjects = F::makePersonalizationReviewSubjects();
    // The intact page must pass first; the measurements below are then made on a separate step
    // view built only for them.
    EXPECT_EQ(failureOf([&] { F::checkPersonalizationReview(*subjects); }), QString());
    TavoGuidedStepView step(1, QStringLiteral("Choose what changed"), QStringLiteral("Select a suggestion to review."));
    step.setGeometry(0, 0, 400, 90);
    step.setAttribute(Qt::WA_DontShowOnScreen);
    step.show();
    // QRectF is used because the centre of a QRect is rounded to whole pixels: for a width of 24
    // it gives 11, while QRectF gives 12. Both centres are mapped to the step view, as points from
    // two different widgets cannot be compared otherwise.
    const QPointF badge = step.badge()->mapTo(&step, QRectF(step.badge()->rect()).center());
    const QPointF number = step.numberLabel()->mapTo(&step, QRectF(step.numberLabel()->rect()).center());
    // Half a pixel is allowed because widgets sit on whole pixels. A number 9 wide in a badge 24
    // wide has 7.5 to spare on each side; placed at 7, its centre is 11.5 against 12, a difference
    // of exactly 0.5, which still passes.
    EXPECT_NEAR(badge.x(), number.x(), 0.5);
    EXPECT_NEAR(badge.y(), number.y(), 0.5);
    // A label stretched over the whole badge would share its centre wherever the digit was drawn,
    // so the label must be smaller for the comparison above to mean anything.
    EXPECT_LT(step.numberLabel()->height(), step.badge()->height());
}

TEST(WindowInteractionSteps, ABrokenActionRowFailsTheSymmetry) {
    const QString symmetry = failed(QStringLiteral("Personalization action-row symmetry"));
    struct Case {
        const char* name;
        std::function<void(F::PersonalizationSubjects&)> breakIt;
    };
    // The page argument is an index into the pages opened in the loop below: 0 is snippets, 1 is
    // private apps and 2 is confidence. It is not a page constant of the controller.
    const auto rowOf = [](F::PersonalizationSubjects& s, std::size_t page, const char* identifier) {
        return F::findView(s.pages[page]->window(), QString::fromLatin1(identifier));
    };
    const Case cases[] = {
        {"snippets buttons of two widths",
         [&](auto& s) {
             QWidget* row = rowOf(s, 0, "tavo.personalization.snippets.actions");
             // Only the second item of the row is changed, so the buttons no longer share one
             // width while their number and order stay as they were.
             row->layout()->itemAt(1)->widget()->setFixedWidth(90);
         }},
        {"private apps row renamed",
         [&](auto& s) { rowOf(s, 1, "tavo.personalization.private-apps.actions")->setObjectName(QString()); }},
        {"confidence row with a fourth button",
         [&](auto& s) {
             QWidget* row = rowOf(s, 2, "tavo.personalization.confidence.actions");
             auto* extra = new TavoActionButton(QStringLiteral("Export"), TavoActionButton::Kind::secondary);
             // The extra button copies the size of the first one, so the row stays even and only
             // the number of buttons can be at fault.
             extra->setFixedSize(row->layout()->itemAt(0)->widget()->size());
             // Index 3 puts the button after the items at 0, 1 and 2. insertWidget belongs to
             // QBoxLayout and not to QLayout, hence the cast. The layout gives the button to the
             // row's widget, which then owns it.
             qobject_cast<QBoxLayout*>(row->layout())->insertWidget(3, extra);
         }},
        {"clear-reviews is a plain button",
         [&](auto& s) {
             QWidget* clear = F::findView(s.pages[2]->window(), QStringLiteral("tavo.personalization.clear-reviews"));
             // The kit button gives up its name to a QPushButton, so the identifier is still found
             // in the window but on a control of the wrong class.
             clear->setObjectName(QString());
             auto* plain = new QPushButton(QStringLiteral("Clear All"), s.pages[2]->window());
             plain->setObjectName(QStringLiteral("tavo.personalization.clear-reviews"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F::PersonalizationSubjects subjects;
        // Opening the pages is part of the step; opened here first so they can be broken.
        using C = PersonalizationWindowController;
        // The order must match the indexes that rowOf uses. Each page gets a controller of its
        // own, so all three are open side by side and can be broken one at a time.
        for (int page : {C::snippets, C::privateApps, C::confidence}) {
            subjects.pages.push_back(
                std::make_unique<C>(C::sharedStores(), C::desktopImporters(C::sharedStores().vocabulary)));
            subjects.pages.back()->prepareForDiagnostics(page);
        }
        c.breakIt(subjects);
        EXPECT_EQ(failureOf([&] { F::checkPersonalizationActionRows(subjects); }), symmetry);
    }
}

TEST(WindowInteractionSteps, PreparingForDiagnosticsShowsOnlyThatPage) {
    using C = PersonalizationWindowController;
    // One controller is moved from page to page here, unlike the other tests, because the point is
    // what happens to the page it leaves.
    C studio(C::sharedStores(), C::desktopImporters(C::sharedStores().vocabulary));
    studio.prepareForDiagnostics(C::confidence);
    EXPECT_EQ(studio.currentPage(), C::confidence);
    EXPECT_TRUE(studio.window()->isAncestorOf(studio.page(C::confidence)));
    // The pages left behind are no part of the window: nothing of them is found or clicked there.
    studio.prepareForDiagnostics(C::snippets);
    EXPECT_TRUE(studio.window()->isAncestorOf(studio.page(C::snippets)));
    EXPECT_FALSE(studio.window()->isAncestorOf(studio.page(C::confidence)));
    EXPECT_FALSE(F::findView(studio.window(), QStringLiteral("tavo.personalization.clear-reviews")));
    // An index that is not a page changes nothing.
    for (int index : {-1, int(C::pageCount)}) {
        // The two indexes lie just outside either end of the valid range. The snippets page was
        // opened last, so it must still be the current one after both calls.
        studio.prepareForDiagnostics(index);
        EXPECT_EQ(studio.currentPage(), C::snippets);
    }
}

// --- Mouse tracking and hit testing ----------------------------------------------------------

// A window that drags itself around by its background.
class DraggedWindow : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("movableByWindowBackground", "true")
};

TEST(WindowInteractionSteps, MouseTrackingFailsForADraggedWindowOrAPressHandlingNavigationButton) {
    const QString tracking = failed(QStringLiteral("interactive windows must use native AppKit mouse tracking"));
    QWidget plain;
    // Its class info is the only thing that sets this window apart from the plain QWidget. Class
    // info lives in the meta-object, which is why the class needs Q_OBJECT and why the generated
    // moc file is included at the end.
    DraggedWindow dragged;
    EXPECT_EQ(failureOf([&] { F::checkNativeMouseTracking({&plain}); }), QString());
    // One bad window is enough to fail the whole list, even when a good one comes first. A null
    // entry is treated the same way in the next line, not skipped.
    EXPECT_EQ(failureOf([&] { F::checkNativeMouseTracking({&plain, &dragged}); }), tracking);
    EXPECT_EQ(failureOf([&] { F::checkNativeMouseTracking({&plain, nullptr}); }), tracking);
    // The window here is the one that passed alone above, so the failure comes from the second
    // argument: it tells the check that the navigation button handles presses itself.
    EXPECT_EQ(failureOf([&] { F::checkNativeMouseTracking({&plain}, true); }), tracking);
}

// A small page: a row of controls laid out in a window.
struct Page {
    // Owns everything on the page: the layout and the controls become its children, so the raw
    // pointers handed out are valid only as long as the Page lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QHBoxLayout* row;

    explicit Page(const QString& title) {
        window->setWindowTitle(title);
        window->resize(600, 120);
        row = new QHBoxLayout(window.get());
    }
    // Adds a control to the row and, unless told otherwise, connects an empty slot to the signal
    // its type uses for an action, so that the control counts as doing something. Other types,
    // such as scroll bars and plain containers, get no connection even when withAction is true;
    // the cases that need one connect it by hand.
    template <typename Control> Control* add(Control* control, bool withAction = true) {
        row->addWidget(control);
        if (withAction) {
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QObject::connect(button, &QAbstractButton::clicked, window.get(), [] {});
            else if (auto* box = qobject_cast<QComboBox*>(control))
                QObject::connect(box, &QComboBox::activated, window.get(), [] {});
            else if (auto* field = qobject_cast<QLineEdit*>(control))
                QObject::connect(field, &QLineEdit::returnPressed, window.get(), [] {});
        }
        return control;
    }
    // A decorative view laid over `control` after the layout placed it.
    QWidget* cover(QWidget* control) {
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // Showing the window makes the layout place its controls, so the geometry read below is
        // final. Before that the control would still have its default position and size.
        window->show();
        auto* glass = new QLabel(window.get());
        // The control's geometry is relative to its parent, and control and label share the window
        // as parent, so it can be copied as it is. The label is not in the layout and comes last
        // among the children, so it floats on top. A child added to a window already shown stays
        // hidden until its own show().
        glass->setGeometry(control->geometry());
        glass->show();
        return glass;
    }
};

TEST(WindowInteractionSteps, CoveredControlsOfEveryWindowAreListedInOneFailure) {
    Page first(QStringLiteral("First"));
    first.add(new TavoActionButton(QStringLiteral("Save"), TavoActionButton::Kind::primary));
    auto* covered = first.add(new TavoActionButton(QStringLiteral("Export"), TavoActionButton::Kind::secondary));
    Page second(QStringLiteral("Second"));
    auto* box = second.add(new QComboBox);
    // The three covered controls show three ways of being named in the failure: Export by its
    // title, this box by its object name, and the button without text by its tool tip. Save is
    // left uncovered and must not be listed.
    box->setObjectName(QStringLiteral("tavo.sample.scope"));
    auto* info = second.add(new QPushButton);
    info->setToolTip(QStringLiteral("More about this"));
    first.cover(covered);
    second.cover(box);
    second.cover(info);
    // Both windows go into one call, so the check must carry on after its first find. The entries
    // follow the order of the windows, then that of the controls, joined by semicolons.
    EXPECT_EQ(failureOf([&] {
                  F::checkHitTesting({first.window.get(), second.window.get()});
              }),
              failed(QStringLiteral("control hit testing [First: Export hit QLabel; Second: tavo.sample.scope hit "
                                    "QLabel; Second: More about this hit QLabel]")));
}

// Hidden, disabled, faded or idle controls and scroll bars may be covered without a failure. The
// later cases show the limit: a control that is itself visible and enabled is still reported when
// its container is hidden or when it lies outside the window.
TEST(WindowInteractionSteps, OnlyAControlsOwnStateExemptsItFromHitTesting) {
    struct Case {
        const char* name;
        // Builds the control on the page and returns the expected failure ("" for none).
        std::function<QString(Page&)> build;
    };
    const Case cases[] = {
        {"hidden control",
         [](Page& p) {
             auto* b = p.add(new QPushButton(QStringLiteral("Hidden")));
             p.cover(b);
             // Hidden only after the label is laid over it, because a hidden widget is given no
             // place by the layout and cover() would copy a geometry that means nothing.
             b->hide();
             return QString();
         }},
        {"disabled control",
         [](Page& p) {
             auto* b = p.add(new QPushButton(QStringLiteral("Off")));
             b->setEnabled(false);
             p.cover(b);
             return QString();
         }},
        {"faded control",
         [](Page& p) {
             auto* b = p.add(new QPushButton(QStringLiteral("Faded")));
             auto* effect = new QGraphicsOpacityEffect(b);
             // At this opacity the button still counts as visible and enabled for Qt, so the check
             // has to look at the effect to exempt it. The button takes ownership of the effect.
             effect->setOpacity(0.01);
             b->setGraphicsEffect(effect);
             p.cover(b);
             return QString();
         }},
        {"control without an action",
         [](Page& p) {
             p.cover(p.add(new QPushButton(QStringLiteral("Idle")), false));
             return QString();
         }},
        {"kit button without an action",
         [](Page& p) {
             // Its own press-down look listens to the press; nobody listens to the click.
             p.cover(p.add(new TavoActionButton(QStringLiteral("Idle"), TavoActionButton::Kind::primary), false));
             return QString();
         }},
        {"scroll bar",
         [](Page& p) {
             auto* bar = p.add(new QScrollBar(Qt::Horizontal), false);
             // The bar is given a listener so that it is not exempt merely for having no action;
             // it must be left out because it is a scroll bar.
             QObject::connect(bar, &QScrollBar::valueChanged, p.window.get(), [] {});
             p.cover(bar);
             return QString();
         }},
        {"control inside a hidden container",
         [](Page& p) {
             auto* box = new QWidget;
             auto* inner = new QHBoxLayout(box);
             auto* b = new TavoActionButton(QStringLiteral("Inside"), TavoActionButton::Kind::secondary);
             inner->addWidget(b);
             // Connected by hand because add() is given the container below, and would look at the
             // type of the container and not at the button inside it.
             QObject::connect(b, &QAbstractButton::clicked, p.window.get(), [] {});
             p.add(box, false);
             // Only the container is hidden. The button was never hidden itself, so it is still
             // checked, and a click at its place reaches no view at all: the failure says "hit
             // nothing" and not the name of a covering view.
             box->hide();
             return failed(QStringLiteral("control hit testing [Page: Inside hit nothing]"));
         }},
        {"control outside the window",
         [](Page& p) {
             auto* b = new QPushButton(QStringLiteral("Away"), p.window.get());
             QObject::connect(b, &QAbstractButton::clicked, p.window.get(), [] {});
             // The window is 600 wide and the button starts at x = 700, so no point of it can be
             // hit. It is not added to the row, since the layout would move it back inside.
             b->setGeometry(700, 10, 80, 30);
             return failed(QStringLiteral("control hit testing [Page: Away hit nothing]"));
         }},
        {"unnamed field under a label",
         [](Page& p) {
             // The field has no object name, title or tool tip, so the failure falls back on its
             // class name.
             p.cover(p.add(new QLineEdit));
             return failed(QStringLiteral("control hit testing [Page: QLineEdit hit QLabel]"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(QStringLiteral("Page"));
        // Building comes first, because it both fills the page and returns the text to expect.
        const QString expected = c.build(page);
        EXPECT_EQ(failureOf([&] { F::checkHitTesting({page.window.get()}); }), expected);
    }
    // A null window is a failure with a text of its own, not an empty page that passes.
    EXPECT_EQ(failureOf([] { F::checkHitTesting({nullptr}); }), failed(QStringLiteral("interactive window content")));
}

// The smallest transcript the speaker editor window needs here: one speaker with one segment, from
// 0 to 4, inside a duration of 12.
MeetingTranscript sampleTranscript() {
    MeetingTranscript transcript;
    transcript.title = QStringLiteral("Weekly sync");
    transcript.createdAt = QDateTime::currentDateTimeUtc();
    transcript.duration = 12;
    transcript.segments = {MeetingTranscriptSegment(0, 4, QStringLiteral("Speaker 1"), QStringLiteral("Hello there."))};
    return transcript;
}

// The fifteen windows of the check, built as the check builds them, in its order.
struct RealWindows {
    // Members are initialised in the order they are declared and destroyed in reverse. The
    // defaults and the stores must therefore stay above the windows built from them, so that they
    // exist first and go last. Each is given a temporary file, which keeps the user's own data out
    // of the test.
    UserDefaults defaults{F::temporaryFile(QStringLiteral("defaults.conf"))};
    FootprintsStore footprintsStore{F::temporaryFile(QStringLiteral("footprints.json"))};
    TranscriptionHistoryStore historyStore{F::temporaryFile(QStringLiteral("history.json"))};
    CustomDictionaryStore dictionaryStore{F::temporaryFile(QStringLiteral("dictionary.json"))};
    SettingsWindowController models{SettingsServices{}};
    // A second controller of the same kind, because one window shows one settings page at a time
    // and the check wants both the models and the general page.
    SettingsWindowController general{SettingsServices{}};
    TavoCheckupWindowController checkup{std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
                                        [](std::span<const float>) { return 0.0; }};
    FootprintsWindowController footprints{footprintsStore, defaults};
    WhatsNewWindowController whatsNew;
    VoiceStudioWindowController voiceStudio;
    MeetingWindowController meeting{soundServerMeetingCapture()};
    MeetingSpeakerEditorWindowController speakers{sampleTranscript()};
    std::unique_ptr<F::PersonalizationSubjects> personalization;
    FileTranscriptionWindowController fileTranscription;
    HistoryWindowController history{historyStore};
    CustomDictionaryWindowController dictionary{dictionaryStore};

    RealWindows() {
        models.prepareForDiagnostics(SettingsWindowController::models);
        general.prepareForDiagnostics(SettingsWindowController::general);
        // The size the Checkup's own steps leave it at.
        checkup.window()->resize(1000, 650);
        // The two steps must run in this order. The review builds the subjects, and the action-row
        // step then opens the remaining three pages in them. Without the second call, all() would
        // return fewer than fifteen windows.
        personalization = F::checkPersonalizationReview();
        F::checkPersonalizationActionRows(*personalization);
    }

    // The order is part of the test: indexes 0 to 7 are the windows listed first, 8 to 11 the four
    // personalization windows with learning in front, and 12 to 14 the last three. The caller
    // picks windows 8 and 11 by number.
    std::vector<QWidget*> all() const {
        std::vector<QWidget*> windows{models.window(),   general.window(),     checkup.window(), footprints.window(),
                                      whatsNew.window(), voiceStudio.window(), meeting.window(), speakers.window()};
        for (QWidget* window : F::personalizationWindows(*personalization))
            windows.push_back(window);
        for (QWidget* window : {fileTranscription.window(), history.window(), dictionary.window()})
            windows.push_back(window);
        return windows;
    }
};

TEST(WindowInteractionSteps, EveryRealWindowTracksNativelyAndTakesItsClicks) {
    RealWindows real;
    const std::vector<QWidget*> windows = real.all();
    ASSERT_EQ(windows.size(), 15u);
    EXPECT_EQ(failureOf([&] { F::checkNativeMouseTracking(windows); }), QString());
    // The untouched windows must pass first, so that what is reported further down can only come
    // from the two labels added there.
    EXPECT_EQ(failureOf([&] { F::checkHitTesting(windows); }), QString());

    // A label laid over a sidebar button of two real pages: both are named, in window order.
    const auto cover = [](QWidget* window, const QString& title) {
        QAbstractButton* button = F::findButton(window, title);
        // Inside the lambda this assertion leaves only the lambda, so the test goes on and the
        // comparison at the end fails as well.
        ASSERT_TRUE(button);
        auto* glass = new QLabel(window);
        // The button may sit several widgets deep, so its corner is mapped to the window; its
        // plain geometry would be relative to its direct parent and put the label elsewhere.
        glass->setGeometry(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
        glass->show();
    };
    // The later window is covered first on purpose: the failure must still list Learning before
    // Confidence, which shows that it follows the order of the windows. Both have the same title,
    // so only the button names tell them apart.
    cover(windows[11], QStringLiteral("Confidence"));
    cover(windows[8], QStringLiteral("Learning"));
    EXPECT_EQ(failureOf([&] { F::checkHitTesting(windows); }),
              failed(QStringLiteral("control hit testing [Tavo Personalization Studio: Learning hit QLabel; Tavo "
                                    "Personalization Studio: Confidence hit QLabel]")));
}

// --- Models page ---------------------------------------------------------------------------------

struct ModelsPage : ::testing::Test {
    // The model is a stored setting that outlives a test, so it is put back after each one, even
    // when an assertion ended it early. The test of the broken pages depends on this, as it does
    // not set the model itself.
    void TearDown() override { Settings::setTranscriptionModel(TranscriptionModelID::parakeetEnglish); }
};

TEST_F(ModelsPage, TheStoredModelsCardKeepsTheCompactLayout) {
    // The default model, and another one the user chose: each stored model's own card is measured.
    for (TranscriptionModelID stored :
         {TranscriptionModelID::parakeetEnglish, TranscriptionModelID::whisperBaseEnglish}) {
        SCOPED_TRACE(rawValue(stored).toStdString());
        // Stored before the controller is made, so the page is built with this model as the active
        // one.
        Settings::setTranscriptionModel(stored);
        SettingsWindowController settings{SettingsServices{}};
        settings.prepareForDiagnostics(SettingsWindowController::models);
        EXPECT_EQ(failureOf([&] { F::checkModelsLayout(settings); }), QString());
    }
}

TEST_F(ModelsPage, ABrokenModelsPageFails) {
    const QString compact = failed(QStringLiteral("Models must preserve the approved compact Studio Hardware layout"));
    struct Case {
        const char* name;
        std::function<void(SettingsWindowController&, ModelCardView&)> breakIt;
    };
    const Case cases[] = {
        {"card of the wrong size", [](auto&, ModelCardView& card) { card.setFixedWidth(420); }},
        {"dial missing", [](auto&, ModelCardView& card) { card.dial()->setObjectName(QString()); }},
        {"active label hidden", [](auto&, ModelCardView& card) { card.activeLabel()->hide(); }},
        {"button enabled", [](auto&, ModelCardView& card) { card.button()->setEnabled(true); }},
        {"window of another size", [](SettingsWindowController& s, auto&) { s.window()->setFixedSize(700, 802); }},
        {"scroll bars always shown",
         [](SettingsWindowController& s, auto&) {
             // The policy is set through the property system because findView returns a plain
             // QWidget, which has no setter for it.
             F::findView(s.window(), QStringLiteral("tavo.models.scroll"))
                 ->setProperty("verticalScrollBarPolicy", Qt::ScrollBarAlwaysOn);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWindowController settings{SettingsServices{}};
        settings.prepareForDiagnostics(SettingsWindowController::models);
        // Stays null when no card shows the model, and the assertion then ends the test before
        // anything is dereferenced. The card looked for is that of the stored model, since it is
        // the one the check measures.
        ModelCardView* card = nullptr;
        for (ModelCardView* each : settings.modelCards())
            if (each->model() == TranscriptionModelID::parakeetEnglish) card = each;
        ASSERT_TRUE(card);
        c.breakIt(settings, *card);
        EXPECT_EQ(failureOf([&] { F::checkModelsLayout(settings); }), compact);
    }
}

// --- Styling, focus ring, menu ---------------------------------------------------------------

TEST(WindowInteractionSteps, CardDepthAndHardwareButtons) {
    const QString treatment = failed(QStringLiteral("Studio Hardware matte depth treatment and compact controls"));
    EXPECT_EQ(failureOf([] { F::checkCardDepthAndHardwareButtons(); }), QString());

    // The exact parts of a correct card. The cases add one part, leave one out or give none, so
    // the check has to refuse extra parts as well as missing ones.
    const QStringList depth{QStringLiteral("tavo.card.matte-depth"), QStringLiteral("tavo.card.inner-border")};
    TavoActionButton use(QStringLiteral("Use Model"), TavoActionButton::Kind::hardware);
    TavoActionButton off(QStringLiteral("Identify Speakers…"), TavoActionButton::Kind::hardware);
    off.setEnabled(false);
    // Has the same title as the correct button and differs only in its kind, so the title alone
    // must not satisfy the check.
    TavoActionButton secondary(QStringLiteral("Use Model"), TavoActionButton::Kind::secondary);
    // The twin of the disabled button, with the same title and kind but left enabled; it takes the
    // place of the disabled one in the last case.
    TavoActionButton enabled(QStringLiteral("Identify Speakers…"), TavoActionButton::Kind::hardware);
    TavoActionButton smallFont(QStringLiteral("Use Model"), TavoActionButton::Kind::hardware);
    smallFont.setTitleFont(TavoFont::system(11, QFont::Medium));
    struct Case {
        const char* name;
        QStringList parts;
        // Points to the buttons declared above, which live until the test ends. Each failing case
        // changes one of the three arguments and keeps the other two correct.
        const TavoActionButton* use;
        const TavoActionButton* off;
        bool passes;
    };
    const Case cases[] = {
        {"as built", depth, &use, &off, true},
        {"card with a texture", depth + QStringList{QStringLiteral("tavo.card.texture")}, &use, &off, false},
        {"card with a radial depth", depth + QStringList{QStringLiteral("tavo.card.radial-depth")}, &use, &off, false},
        {"card without its inner border", {QStringLiteral("tavo.card.matte-depth")}, &use, &off, false},
        {"card with no parts", {}, &use, &off, false},
        {"a secondary button for Use Model", depth, &secondary, &off, false},
        {"a smaller font", depth, &smallFont, &off, false},
        {"a disabled button at full strength", depth, &use, &enabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { F::checkCardDepthAndHardwareButtons(c.parts, *c.use, *c.off); }),
                  c.passes ? QString() : treatment);
    }
}

TEST(WindowInteractionSteps, CustomButtonsDrawNoSystemFocusRing) {
    EXPECT_EQ(failureOf([] { F::checkCustomButtonFocusRing(); }), QString());
    TavoActionButton ringed(QStringLiteral("Focus Probe"), TavoActionButton::Kind::secondary);
    // The attribute only changes drawing on macOS, but it can be set and read on any platform, so
    // this test does not need a Mac. The button is otherwise an ordinary one.
    ringed.setAttribute(Qt::WA_MacShowFocusRect);
    EXPECT_EQ(failureOf([&] { F::checkCustomButtonFocusRing(ringed); }),
              failed(QStringLiteral("custom action buttons must not draw the system blue focus ring")));
}

TEST(WindowInteractionSteps, SelectAllMustBeInTheMainMenu) {
    const QString routing = failed(QStringLiteral("Command-A must route Select All through the application Edit menu"));
    struct Case {
        const char* name;
        std::function<void(QMenuBar&)> build;
        bool passes;
    };
    const Case cases[] = {
        {"in the Edit menu",
         [](QMenuBar& bar) {
             bar.addMenu(QStringLiteral("Edit"))
                 ->addAction(QStringLiteral("Select All"))
                 ->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
         },
         true},
        {"in a submenu",
         [](QMenuBar& bar) {
             // The action sits one level deeper, so a search that looked only at the direct
             // entries of each menu would miss it.
             bar.addMenu(QStringLiteral("Edit"))
                 ->addMenu(QStringLiteral("Selection"))
                 ->addAction(QStringLiteral("Select All"))
                 ->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
         },
         true},
        {"without a key",
         [](QMenuBar& bar) { bar.addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Select All")); }, false},
        {"without Select All",
         [](QMenuBar& bar) {
             // An Edit menu with a working shortcut is not enough by itself: the action has to be
             // Select All. The case before it shows the other half, where the action is there but
             // has no key.
             bar.addMenu(QStringLiteral("Edit"))
                 ->addAction(QStringLiteral("Copy"))
                 ->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty bar, which owns the menus and actions added to it, so
        // nothing carries over to the next one.
        QMenuBar bar;
        c.build(bar);
        EXPECT_EQ(failureOf([&] { F::checkSelectAllRouting(&bar); }), c.passes ? QString() : routing);
    }
    // This program has no main menu of its own: the application installs it.
    EXPECT_EQ(failureOf([] { F::checkSelectAllRouting(); }), routing);
}

} // namespace
} // namespace tavo

#include "WindowInteractionStepsTest.moc"
