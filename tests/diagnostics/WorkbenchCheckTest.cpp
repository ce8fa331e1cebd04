// The workbench contract check passes on the real window and pages, and each deliberately broken
// page fails it with the line that names the broken promise.
#include "CheckFailure.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "diagnostics/DiagnosticCommands.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/WorkbenchChecks.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoNavButton.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;
using test::failed;
using test::failureOf;

// A frame as the failure texts write it, for whole-pixel geometry.
QString frameText(const QRect& r) {
    // The ".0" is fixed text, so QRect(8, 120, 200, 36) reads "(8.0, 120.0, 200.0, 36.0)". That
    // matches F::describe for a QRectF with whole coordinates, which is the form the measured part
    // of a failure text uses.
    return QStringLiteral("(%1.0, %2.0, %3.0, %4.0)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Prepares settings, appearance and screen for the tests that build real windows and pages. The
// plain TEST suites further down do without it.
class WorkbenchCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings file is switched before a test body builds its windows, so what they read
        // comes from the scratch directory and not from the account that runs the test.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        // The cast result is dereferenced at once, so a QApplication has to exist before the
        // fixture runs. A plain QCoreApplication would make the cast give null.
        Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        // A fatal failure in SetUp keeps the test body from running, so a narrow screen is
        // reported here as such and not as a broken layout promise. 1240 is also the smallest
        // width that F::requireWindowCheckScreen accepts.
        ASSERT_GE(screen->availableGeometry().width(), 1240) << "the test runs on a configured 1920 x 1080 screen";
    }
};

TEST_F(WorkbenchCheckTest, TheRealWindowAndPagesKeepTheContract) {
    // failureOf gives the text of the failure, or an empty string when the check passes, so a
    // broken promise shows up in the test output in its own words.
    EXPECT_EQ(failureOf([] { F::checkGuidedWorkbench(); }), QString());
}

// Stage 1 on a real window that a case breaks after it is shown.
TEST_F(WorkbenchCheckTest, ABrokenShellFailsWithItsLine) {
    // The expected promise is returned by the breaking function instead of being stored in the
    // table, because the last case has to write a frame that is known only once the window has
    // been laid out.
    struct Case {
        const char* what;
        std::function<QString(GuidedWorkbenchWindowController&)> breakShell; // gives the expected promise
    };
    // The result is used below without a null test, so each identifier named in the table must
    // exist in the intact window.
    const auto find = [](GuidedWorkbenchWindowController& w, const char* identifier) {
        return F::findView(w.window(), QString::fromLatin1(identifier));
    };
    // The first five cases expect the same general shell line, so the what text printed on a
    // mismatch is what tells them apart. The last one expects a routing line with the item, the
    // class that was hit and the frame.
    const std::vector<Case> cases = {
        {"release line lost its identifier",
         [&](GuidedWorkbenchWindowController& w) {
             // The widget stays where it is and keeps its text. Losing the object name is enough
             // to break the promise, since the name is how findView reaches it.
             find(w, "tavo.workbench.release")->setObjectName(QStringLiteral("release"));
             return QStringLiteral("Guided Workbench shell");
         }},
        {"product label reads otherwise",
         [&](GuidedWorkbenchWindowController& w) {
             qobject_cast<QLabel*>(find(w, "tavo.workbench.sidebar.corvantle-product-label"))
                 ->setText(QStringLiteral("A Corvantle Technologies product."));
             return QStringLiteral("Guided Workbench shell");
         }},
        {"logo drawn at the wrong size",
         [&](GuidedWorkbenchWindowController& w) {
             // setFixedSize sets the minimum and the maximum together, so a later layout pass
             // cannot bring the logo back to its proper size before the check measures it.
             find(w, "tavo.workbench.sidebar.corvantle-logo")->setFixedSize(150, 32);
             return QStringLiteral("Guided Workbench shell");
         }},
        {"logo does nothing when clicked",
         [&](GuidedWorkbenchWindowController& w) {
             // With null for signal, receiver and method, disconnect drops everything connected to
             // the logo's signals. It looks the same as before, so the failure has to come from
             // the missing reaction to a click.
             QObject::disconnect(find(w, "tavo.workbench.sidebar.corvantle-logo"), nullptr, nullptr, nullptr);
             return QStringLiteral("Guided Workbench shell");
         }},
        {"a quick dictation control came back",
         [&](GuidedWorkbenchWindowController& w) {
             // The label is owned by the sidebar and goes away with it. It is not shown, because a
             // child added to a visible parent stays hidden until show() is called, so the
             // presence of the identifier alone must fail the check.
             auto* extra = new QLabel(find(w, "tavo.workbench.sidebar"));
             extra->setObjectName(QStringLiteral("tavo.workbench.quick-dictation"));
             return QStringLiteral("Guided Workbench shell");
         }},
        {"a view covers a navigation item",
         [&](GuidedWorkbenchWindowController& w) {
             QWidget* window = w.window();
             QWidget* item = find(w, "tavo.workbench.nav.meetings");
             auto* cover = new QLabel(window);
             // The cover is a child of the window, so the item's corner is mapped to window
             // coordinates first. The label must then be shown and raised, or the hit test would
             // still find the navigation item beneath it.
             cover->setGeometry(QRect(item->mapTo(window, QPoint(0, 0)), item->size()));
             cover->show();
             cover->raise();
             // The frame in the text is item->geometry(), which is relative to the item's parent,
             // and not the mapped rectangle that the cover was given.
             return QStringLiteral("Guided Workbench native click routing [tavo.workbench.nav.meetings hit QLabel "
                                   "frame=") +
                    frameText(item->geometry()) + QLatin1Char(']');
         }},
    };
    // The damage cannot be taken back, so each case gets a new window. The expectation is not
    // fatal, and one wrong line does not hide the cases after it.
    for (const Case& c : cases) {
        GuidedWorkbenchWindowController workbench;
        workbench.autosavesFrame = false;
        F::showOffScreen(*workbench.window());
        // The break comes after the window is shown, when the geometry is settled, and before the
        // check. It stands outside the check's lambda because its return value is needed for the
        // expected text.
        const QString promise = c.breakShell(workbench);
        EXPECT_EQ(failureOf([&] { F::checkWorkbenchShell(workbench); }), failed(promise)) << c.what;
    }
}

// Both stages run in turn on one window, so the resizing stage has to work from the state that the
// shell stage leaves behind.
TEST_F(WorkbenchCheckTest, TheShellAndResizingStagesPassOnTheRealWindow) {
    GuidedWorkbenchWindowController workbench;
    workbench.autosavesFrame = false;
    F::showOffScreen(*workbench.window());
    EXPECT_EQ(failureOf([&] { F::checkWorkbenchShell(workbench); }), QString());
    EXPECT_EQ(failureOf([&] { F::checkWorkbenchHostedResizing(workbench); }), QString());
}

TEST_F(WorkbenchCheckTest, ABrokenHomeOrDictationPageFailsWithItsLine) {
    // One full set of what the check takes, built anew for each case. The second home view is
    // passed along as well, though no case here damages it.
    struct Pages {
        GuidedWorkbenchWindowController workbench;
        GuidedWorkbenchHomeView home;
        GuidedWorkbenchHomeView wideHome;
        GuidedWorkbenchDictationView dictation;
    };
    struct Case {
        const char* what;
        std::function<void(Pages&)> breakPage;
        QString promise;
    };
    const auto in = [](QWidget& root, const char* identifier) {
        return F::findView(&root, QString::fromLatin1(identifier));
    };
    // Most promises are plain sentences, while the button size case also checks the measured
    // lists. setFixedSize(90, 30) touches the shortcut button, which comes last in them: its width
    // reads 90.0 beside three of 104.0, while its height of 30.0 and its x of 0.0 agree with the
    // others.
    const std::vector<Case> cases = {
        {"shortcut help forgets the configured shortcut",
         [&](Pages& p) {
             // The label keeps its identifier and still holds a sentence, but one without the
             // shortcut. The expected line is the general readiness promise, which covers this
             // help text too.
             qobject_cast<QLabel*>(in(p.home, "tavo.workbench.home.shortcut-help"))
                 ->setText(QStringLiteral("In any text field: press a key."));
         },
         QStringLiteral("Home readiness must reflect incomplete live checks")},
        {"voice illustration lost its identifier",
         [&](Pages& p) { in(p.dictation, "tavo.workbench.dictation.voice-visual")->setObjectName(QString()); },
         QStringLiteral("Dictation surface must distinguish configured and hands-free shortcuts")},
        {"hero artwork lost its identifier",
         [&](Pages& p) { in(p.home, "tavo.workbench.home.hero")->setObjectName(QStringLiteral("hero")); },
         QStringLiteral("Home hero artwork must be decorative")},
        {"model row opens the Checkup",
         [&](Pages& p) {
             // The old connections go first. If they stayed, a click would still open the models
             // beside the Checkup, and the check could find its promise kept.
             QWidget* action = in(p.home, "tavo.workbench.home.readiness.model.action");
             QObject::disconnect(action, nullptr, nullptr, nullptr);
             QObject::connect(qobject_cast<QAbstractButton*>(action), &QAbstractButton::clicked, &p.home,
                              &GuidedWorkbenchHomeView::openCheckup);
         },
         QStringLiteral("Home readiness action tavo.workbench.home.readiness.model.action must open models")},
        {"a readiness button of the wrong size",
         [&](Pages& p) { in(p.home, "tavo.workbench.home.readiness.shortcut.action")->setFixedSize(90, 30); },
         QStringLiteral("Home readiness actions must share one aligned column x=[0.0, 0.0, 0.0, 0.0] "
                        "widths=[104.0, 104.0, 104.0, 90.0] heights=[30.0, 30.0, 30.0, 30.0]")},
        {"the first-dictation row offers its own button",
         [&](Pages& p) { in(p.home, "tavo.workbench.home.readiness.first-dictation.action")->show(); },
         QStringLiteral("First dictation must use the single hero action")},
    };
    // The workbench window is shown before the damage is done, while the home and dictation pages
    // are handed to the check just as they were built.
    for (const Case& c : cases) {
        Pages pages;
        pages.workbench.autosavesFrame = false;
        F::showOffScreen(*pages.workbench.window());
        c.breakPage(pages);
        EXPECT_EQ(failureOf([&] {
                      F::checkWorkbenchHomeAndDictation(pages.workbench, pages.home, pages.wideHome, pages.dictation);
                  }),
                  failed(c.promise))
            << c.what;
    }
}

TEST_F(WorkbenchCheckTest, ABrokenEmbeddedPageFailsWithItsLine) {
    // Members are initialized in the order they are declared, so settings and personalization must
    // stay above the page pointers that are taken from them.
    struct Pages {
        SettingsWindowController settings{SettingsServices{}};
        PersonalizationWindowController personalization{PersonalizationWindowController::sharedStores(),
                                                        PersonalizationWindowController::Importers{}};
        GuidedWorkbenchAboutView about;
        QWidget* general = settings.workbenchPage(SettingsWindowController::general);
        QWidget* dictation = settings.workbenchPage(SettingsWindowController::dictation);
        QWidget* learning = personalization.workbenchPage(std::nullopt, PersonalizationWindowController::learning);
    };
    struct Case {
        const char* what;
        std::function<void(Pages&)> breakPage;
        QString promise;
    };
    // Takes a pointer because three of the four pages are held as pointers. The About page is a
    // member by value, so its cases pass its address.
    const auto in = [](QWidget* root, const char* identifier) {
        return F::findView(root, QString::fromLatin1(identifier));
    };
    // A cleared object name stands for a missing control, though the widget stays in the layout.
    // The stretched editor starts at 38 and is 884 wide, so it ends at 922, 38 short of the page's
    // 960. It lies wholly inside the page and still fails, so the check has to do more than test
    // that the editor fits.
    const std::vector<Case> cases = {
        {"General page carries a sidebar button",
         [](Pages& p) { new TavoNavButton(QStringLiteral("General"), QStringLiteral("gearshape"), p.general); },
         QStringLiteral("Workbench content must not embed legacy sidebars")},
        {"automatic downloads checkbox missing",
         [&](Pages& p) { in(p.general, "tavo.settings.automatic-update-downloads")->setObjectName(QString()); },
         QStringLiteral("Workbench content must not embed legacy sidebars")},
        {"About logo at the wrong size",
         [&](Pages& p) { in(&p.about, "tavo.workbench.about.corvantle-logo")->setFixedSize(300, 64); },
         QStringLiteral("About actions and Corvantle footer must keep one button size, a 285-point logo at 16:75 "
                        "and a 12-point label 14 points above it on a clear footer")},
        {"About buttons of two sizes",
         [&](Pages& p) { in(&p.about, "tavo.workbench.about.checkup")->setFixedSize(180, 40); },
         QStringLiteral("About actions and Corvantle footer must keep one button size, a 285-point logo at 16:75 "
                        "and a 12-point label 14 points above it on a clear footer")},
        {"suggestion editor lost its identifier",
         [&](Pages& p) { in(p.learning, "tavo.personalization.suggestion-editor")->setObjectName(QString()); },
         QStringLiteral("Personalization suggestion editor surface")},
        {"listening position menu missing",
         [&](Pages& p) { in(p.dictation, "tavo.listening-display-position")->setObjectName(QString()); },
         QStringLiteral("Listening display position row")},
        {"suggestion editor stretched across the card",
         [&](Pages& p) { in(p.learning, "tavo.personalization.suggestion-editor")->setMaximumWidth(QWIDGETSIZE_MAX); },
         QStringLiteral("Personalization suggestion editor must remain visible at narrow widths "
                        "frame=(38.0, 246.0, 884.0, 171.0) page=(0.0, 0.0, 960.0, 900.0)")},
        {"listening position menu pushed away from its label",
         [&](Pages& p) {
             // Index 1 lies between the label and the menu. The 30 added there and the 10 that the
             // row already has make the reported gap of 40.0.
             qobject_cast<QBoxLayout*>(in(p.dictation, "tavo.settings.listening-position-row")->layout())
                 ->insertSpacing(1, 30);
         },
         QStringLiteral("Listening display label and menu must stay grouped gap=40.0")},
        {"sound menu pushed away from its label",
         [&](Pages& p) {
             // The same 30 pixels as for the listening position, but this row and the speech
             // profile row share a general promise that names the row, so the text also proves
             // that the right row was measured.
             qobject_cast<QBoxLayout*>(in(p.general, "tavo.settings.sound-row")->layout())->insertSpacing(1, 30);
         },
         QStringLiteral("Settings label and control must stay grouped row=tavo.settings.sound-row gap=40.0")},
        {"speech profile menu pushed away from its label",
         [&](Pages& p) {
             qobject_cast<QBoxLayout*>(in(p.dictation, "tavo.settings.speech-profile-row")->layout())
                 ->insertSpacing(1, 30);
         },
         QStringLiteral("Settings label and control must stay grouped row=tavo.settings.speech-profile-row gap=40.0")},
        {"microphone row lost its menu",
         [&](Pages& p) { in(p.general, "tavo.settings.microphone")->setObjectName(QString()); },
         QStringLiteral("Grouped settings control tavo.settings.microphone-row")},
    };
    // No workbench window is needed for this stage. The three page pointers are dereferenced for
    // the call, so workbenchPage must have given a page for each.
    for (const Case& c : cases) {
        Pages pages;
        c.breakPage(pages);
        EXPECT_EQ(failureOf([&] {
                      F::checkWorkbenchEmbeddedPages(*pages.general, *pages.dictation, *pages.learning, pages.about);
                  }),
                  failed(c.promise))
            << c.what;
    }
}

// The size is passed in as a value, so small screens and a missing one can be tried on whatever
// screen the test has.
TEST(WorkbenchCheckScreenTest, WindowChecksNameAScreenTooSmallForThem) {
    struct Case {
        std::optional<QSize> area;
        QString failure; // empty: the screen is large enough
    };
    const QString need =
        QStringLiteral("Feature diagnostic failed: window checks need a screen of at least 1240 x 840; ");
    // The limits are inclusive: 1240 x 840 passes. 1280 x 800 is wide enough and fails on height,
    // while 1239 x 1000 is tall enough and fails on width by one pixel. An empty size stands for
    // no screen and gets an ending of its own.
    const Case cases[] = {
        {QSize(1240, 840), {}},
        {QSize(1920, 1053), {}},
        {QSize(1280, 800), need + QStringLiteral("this screen is 1280 x 800")},
        {QSize(1239, 1000), need + QStringLiteral("this screen is 1239 x 1000")},
        {std::nullopt, need + QStringLiteral("there is no screen")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { F::requireWindowCheckScreen(c.area); }), c.failure);
}

TEST(WorkbenchCheckFormsTest, MeasuredValuesReadInTheirStandardForms) {
    struct Case {
        QString text;
        QString expected;
    };
    // Whole numbers keep a ".0", and other values get the shortest digits that read back as the
    // same double: 0.1 stays "0.1", but 16/75 needs seventeen digits. At 1e16 the exponent form
    // takes over and the ".0" goes. An optional with a value is wrapped, an empty one reads "nil",
    // and strings in a list are quoted.
    const Case cases[] = {
        {F::describe(850.0), QStringLiteral("850.0")},
        {F::describe(0.0), QStringLiteral("0.0")},
        {F::describe(-14.0), QStringLiteral("-14.0")},
        {F::describe(1215.5), QStringLiteral("1215.5")},
        {F::describe(0.1), QStringLiteral("0.1")},
        {F::describe(16.0 / 75.0), QStringLiteral("0.21333333333333335")},
        {F::describe(1e16), QStringLiteral("1e+16")},
        {F::describe(QRectF(0, 12.5, 900, 650)), QStringLiteral("(0.0, 12.5, 900.0, 650.0)")},
        {F::describe(QSizeF(642, 818)), QStringLiteral("(642.0, 818.0)")},
        {F::describe(std::optional<QRectF>(QRectF(0, 0, 900, 650))),
         QStringLiteral("Optional((0.0, 0.0, 900.0, 650.0))")},
        {F::describe(std::optional<QRectF>()), QStringLiteral("nil")},
        {F::describe(std::vector<double>{104, 90.5}), QStringLiteral("[104.0, 90.5]")},
        {F::describe(std::vector<double>{}), QStringLiteral("[]")},
        {F::describe(QStringList{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")}),
         QStringLiteral("[\"Inter\", \"DejaVu Sans\"]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// Runs a preview command's event loop until `look` finds what it waits for in the preview's
// windows (or gives up after a while), then ends the loop.
void runPreviewUntil(int (*preview)(const QStringList&), const QStringList& arguments,
                     const std::function<bool()>& look) {
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    // The lambda refers to locals of this function. That holds because the preview runs its loop
    // inside the call below, and the timer is destroyed before the function returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // After ten seconds the loop ends even if nothing was found. The caller's string is then
        // still empty, and its own expectation reports the failure.
        if (look() || waited.elapsed() > 10000) QApplication::quit();
    });
    // Started before the preview has a loop. The ticks are delivered once that loop runs, which is
    // also when quit() has something to end.
    poll.start(20);
    preview(arguments);
}

// The previews show what they say they show: the listening preview's header names listening,
// and the Checkup preview's microphone picker lists this computer's microphones (or says there
// is none) instead of staying blank.
TEST(WorkbenchPreviewsTest, HeaderAndPickerSayWhatThePreviewShows) {
    struct Case {
        QString flag;
        QString header;
    };
    for (const Case& c : {Case{QStringLiteral("--preview-dictation-listening"), QStringLiteral("● Listening")},
                          Case{QStringLiteral("--preview-dictation"), QStringLiteral("● Ready")}}) {
        // Declared inside the loop, so the header found for the first flag cannot satisfy the
        // search for the second.
        QString header;
        runPreviewUntil(runPreviewDictation, {QStringLiteral("tavo"), c.flag}, [&] {
            // The header is recognized by its leading dot and not by its wording. A wrong header
            // therefore ends the wait at once and fails the comparison below, instead of running
            // into the time limit.
            for (QWidget* top : QApplication::topLevelWidgets())
                for (const TavoLabel* label : top->findChildren<TavoLabel*>())
                    if (label->isVisible() && label->text().startsWith(QStringLiteral("● "))) header = label->text();
            return !header.isEmpty();
        });
        EXPECT_EQ(header, c.header) << c.flag.toStdString();
    }

    QString microphone;
    runPreviewUntil(runPreviewCheckupModelPreparation,
                    {QStringLiteral("tavo"), QStringLiteral("--preview-checkup-model-preparation")}, [&] {
                        // The text is copied while the preview is running, since its windows need
                        // not outlive the call. A picker that is still blank keeps the polling
                        // going, which leaves it time to be filled.
                        for (QWidget* top : QApplication::topLevelWidgets())
                            if (const auto* picker =
                                    top->findChild<QComboBox*>(QStringLiteral("tavo.checkup.microphone")))
                                microphone = picker->currentText();
                        return !microphone.isEmpty();
                    });
    // The entry depends on the computer, so the test asks for some text and not for a certain
    // name.
    EXPECT_FALSE(microphone.isEmpty());
}

} // namespace
} // namespace tavo
