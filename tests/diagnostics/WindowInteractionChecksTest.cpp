// The window-interaction check passes on the real pages and, step by step, fails with its own line
// when a page or the workbench's key loop is broken: a missing identifier, a wrong button size,
// an action enabled in an empty page, a wrong tint, a loop that does not wrap.
#include "diagnostics/WindowInteractionChecks.h"
#include "CheckFailure.h"
#include "app/ApplicationMenu.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/SoundServerMeetingCapture.h"
#include "dictation/VoiceLevelMeter.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/TavoCheckupWindowController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;
using test::failed;
using test::failureOf;

// Finds a widget on a page by its identifier. EXPECT_NE reports a missing identifier by name but
// does not stop the test, and callers here use the result without a null check. An identifier
// passed in must therefore exist on the unbroken page.
QWidget* view(QWidget* window, const char* identifier) {
    QWidget* found = F::findView(window, QString::fromLatin1(identifier));
    EXPECT_NE(found, nullptr) << identifier;
    return found;
}

// Gives these tests a settings file of their own. Pages are built inside the test bodies, which
// run after SetUp, so the file is already chosen by then.
class WindowInteractionChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
};

// Runs the complete check in one go. The tests below take its steps one at a time, with pages and
// rules that are broken on purpose.
TEST_F(WindowInteractionChecksTest, TheWholeCheckPassesOnTheRealPages) {
    // The program installs its main menu before any self-test runs.
    ApplicationMenu::install();
    // An empty string from failureOf means that the check raised no failure. The same convention
    // lets the case tables below leave the message of a passing case as {}.
    EXPECT_EQ(failureOf(&F::checkWindowInteractions), QString());
}

TEST_F(WindowInteractionChecksTest, TabModifiersMapToTheirTraversal) {
    using T = WorkbenchTabTraversal;
    const QString line = failed(QStringLiteral("Workbench must honor standard and all-controls Tab traversal"));
    // Fixes the key to Tab, so the window's rule fits a function of the modifiers alone. The
    // broken rules below fall back on it and differ from it only for the modifiers they are about.
    const auto real = [](Qt::KeyboardModifiers m) { return WorkbenchWindow::traversalFor(Qt::Key_Tab, m); };
    struct Case {
        const char* what;
        F::TabTraversalRule rule;
        QString message;
    };
    // The Option case tests a bit, so it also catches Option together with other modifiers. The
    // Control and Command cases compare with ==, so Control with Shift still gets the window's own
    // answer. The Shift case strips the bit first, so Shift-Tab is answered as if it were plain
    // Tab.
    const std::vector<Case> cases = {
        {"the window's own rule", real, {}},
        {"Option-Tab is not a traversal",
         [real](Qt::KeyboardModifiers m) { return m & Qt::AltModifier ? std::nullopt : real(m); }, line},
        {"Control-Tab moves forward",
         [real](Qt::KeyboardModifiers m) { return m == Qt::ControlModifier ? std::optional(T::forward) : real(m); },
         line},
        {"Command-Tab moves backward",
         [real](Qt::KeyboardModifiers m) { return m == Qt::MetaModifier ? std::optional(T::backward) : real(m); },
         line},
        {"Shift is ignored", [real](Qt::KeyboardModifiers m) { return real(m & ~Qt::ShiftModifier); }, line},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { F::checkTabModifiers(c.rule); }), c.message) << c.what;
}

TEST_F(WindowInteractionChecksTest, ScrollAreasAreNeverKeyViewsButWhatTheyHoldIs) {
    // QScrollArea, QTableView and QTextEdit share the base class QAbstractScrollArea. A rule that
    // tested for that base could not tell the plain container from the table and the text, which
    // must stay reachable by Tab.
    const QScrollArea scrollArea;
    const QTableView table;
    const QTextEdit text;
    EXPECT_FALSE(WorkbenchWindow::isRouteKeyViewType(&scrollArea));
    EXPECT_TRUE(WorkbenchWindow::isRouteKeyViewType(&table));
    EXPECT_TRUE(WorkbenchWindow::isRouteKeyViewType(&text));
    EXPECT_EQ(failureOf([] { F::checkRouteKeyViewTypes(&WorkbenchWindow::isRouteKeyViewType); }), QString());
    // A rule that accepts any widget also accepts containers, so the check has to reject it. This
    // shows that the check looks at what must be left out as well as at what must be let in.
    EXPECT_EQ(
        failureOf([] { F::checkRouteKeyViewTypes([](const QWidget*) { return true; }); }),
        failed(QStringLiteral("Workbench route traversal must register document controls, not composite containers")));
}

// Returns an empty title for a widget that is not a button and also for null, because qobject_cast
// passes null through. It can therefore be called on focusWidget() when nothing has the focus.
QString titleOf(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button ? button->text() : QString();
}

TEST_F(WindowInteractionChecksTest, KeyLoopTraversesWrapsReversesAndMovesThroughTheSidebar) {
    using T = WorkbenchTabTraversal;
    // The three lines belong to different stages of the key loop check: forward traversal, reverse
    // traversal and arrow keys. Each broken loop below must fail with the line of its own stage,
    // which also shows that the other stages did not trip first.
    const QString loopLine =
        failed(QStringLiteral("Workbench route-aware key loop must traverse, wrap, and restore its sidebar origin"));
    const QString reverseLine =
        failed(QStringLiteral("Workbench reverse traversal must enter the route from its sidebar origin"));
    const QString arrowsLine = failed(QStringLiteral("Workbench sidebar must support standard arrow-key navigation"));
    // Tells by button title whether the focus is in the sidebar. If the sidebar of the checked
    // window used other titles, the Shift-Tab case below would no longer break anything and would
    // wrongly pass.
    const auto onSidebar = [](WorkbenchWindow& w) {
        const QString title = titleOf(w.focusWidget());
        return title == QStringLiteral("Home") || title == QStringLiteral("Dictation") ||
               title == QStringLiteral("Meetings");
    };
    // A loop holds replaceable functions for Tab traversal and for arrow keys. A case sets one of
    // them and leaves the other unset, and the first case, with nothing set, stands for the
    // window's own behaviour.
    struct Case {
        const char* what;
        F::KeyLoop loop;
        QString message;
    };
    std::vector<Case> cases;
    cases.push_back({"the window's own loop", {}, {}});
    {
        F::KeyLoop loop;
        loop.traverse = [](WorkbenchWindow& w, T direction) {
            // Refuses to go forward from the button titled Third, so the focus cannot wrap round
            // to the start. Other moves are passed on to the window, which keeps the failure to
            // this one step.
            if (direction == T::forward && titleOf(w.focusWidget()) == QStringLiteral("Third")) return false;
            return w.performRouteTraversal(direction);
        };
        cases.push_back({"forward traversal stops at the last key view", loop, loopLine});
    }
    {
        F::KeyLoop loop;
        // Reports success without moving the focus. The check can only catch this by looking at
        // where the focus is, not by relying on the returned value.
        loop.traverse = [](WorkbenchWindow&, T) { return true; };
        cases.push_back({"traversal claims moves it does not make", loop, loopLine});
    }
    {
        F::KeyLoop loop;
        loop.traverse = [onSidebar](WorkbenchWindow& w, T direction) {
            // Turns the direction round only when going backward from the sidebar. Going backward
            // inside the route still works, so the failure must come from the entry into the
            // route, with the reverse line.
            return w.performRouteTraversal(direction == T::backward && onSidebar(w) ? T::forward : direction);
        };
        cases.push_back({"Shift-Tab from the sidebar enters the route at its first key view", loop, reverseLine});
    }
    {
        F::KeyLoop loop;
        loop.navigateSidebar = [](WorkbenchWindow& w, int delta) {
            // Moves twice by the same delta, so a step of 1 lands two items away. The second move
            // runs only if the first succeeded. The result can still be true, so the check has to
            // notice the wrong landing place.
            return w.performSidebarNavigation(delta) && w.performSidebarNavigation(delta);
        };
        cases.push_back({"an arrow key moves two items", loop, arrowsLine});
    }
    {
        F::KeyLoop loop;
        // Here neither the selection nor the return value changes. The case expects the same line
        // as the double move, since both break the arrow-key step.
        loop.navigateSidebar = [](WorkbenchWindow&, int) { return false; };
        cases.push_back({"the sidebar ignores arrow keys", loop, arrowsLine});
    }
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { F::checkWorkbenchKeyLoop(c.loop); }), c.message) << c.what;
}

// A fresh page of each kind, broken by `breakPage` before its step runs.
template <typename Page> using Breakage = std::function<void(Page&)>;

TEST_F(WindowInteractionChecksTest, SettingsCheckboxTint) {
    const QString line = failed(QStringLiteral("checkbox labels must use the readable accent text token"));
    struct Case {
        const char* what;
        Breakage<SettingsWindowController> breakPage;
        QString message;
    };
    // Both broken cases expect the same line. A checkbox that has lost its title is reported like
    // one with the wrong tint, so this line in a real run can mean either.
    const std::vector<Case> cases = {
        {"the real page", [](SettingsWindowController&) {}, {}},
        {"the checkbox tinted with the body text colour",
         [](SettingsWindowController& page) {
             // Only the colour changes. The title stays as it was, so this case tests the tint
             // itself and not the search for the checkbox.
             F::findButton(page.window(), QStringLiteral("Launch Tavo at login"))
                 ->setProperty("contentTintColor", TavoPalette::primaryText());
         },
         line},
        {"the checkbox retitled",
         [](SettingsWindowController& page) {
             F::findButton(page.window(), QStringLiteral("Launch Tavo at login"))->setText(QStringLiteral("Launch"));
         },
         line},
    };
    for (const Case& c : cases) {
        // The check takes two settings pages, and only the second is broken. Both are built anew
        // for each case, because a breakage changes the widgets for as long as the page lives.
        SettingsWindowController models{SettingsServices{}};
        SettingsWindowController general{SettingsServices{}};
        c.breakPage(general);
        EXPECT_EQ(failureOf([&] { F::checkSettingsGeneral(models, general); }), c.message) << c.what;
    }
}

TEST_F(WindowInteractionChecksTest, CheckupPage) {
    using Page = TavoCheckupWindowController;
    // The cast is not checked at run time, so the identifier must belong to a TavoActionButton.
    const auto buttonOf = [](Page& page, const char* identifier) {
        return static_cast<TavoActionButton*>(view(page.window(), identifier));
    };
    struct Case {
        const char* what;
        Breakage<Page> breakPage;
        QString pattern; // the whole failure line, as a regular expression; empty when it passes
    };
    // Matches a decimal with an optional minus sign and a required fraction: 850.0 matches, 850
    // does not.
    const QString number = QStringLiteral(R"(-?\d+\.\d+)");
    // A single arg() call replaces each %1, so the result matches a frame of four numbers, such as
    // (12.0, 8.5, 100.0, 30.0).
    const QString rect = QStringLiteral(R"(\(%1, %1, %1, %1\))").arg(number);
    // The patterns without numbers are plain text, as their lines contain no characters special to
    // a regular expression. The squeezed button's pattern leaves positions open but fixes the size
    // at 100.0 by 30.0, the values given to setFixedSize. This proves that the line reports the
    // measured frame of the button.
    const std::vector<Case> cases = {
        {"the real page", [](Page&) {}, {}},
        {"no microphone picker identifier", [](Page& page) { page.microphonePopup()->setObjectName(QString()); },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup controls")},
        {"the eyebrow in the body text colour",
         [&](Page& page) {
             static_cast<TavoLabel*>(view(page.window(), "tavo.checkup.eyebrow"))
                 ->setTextColor(TavoPalette::primaryText());
         },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup controls")},
        {"a Test shortcut button squeezed to 100 wide",
         [&](Page& page) { buttonOf(page, "tavo.checkup.readiness.shortcut.action")->setFixedSize(100, 30); },
         QStringLiteral(R"(Feature diagnostic failed: Tavo Checkup shortcut row must resist compression at width )"
                        R"(850\.0 guidance=%1 detail=%1 action=\(%2, %2, 100\.0, 30\.0\) row=\(0\.0, 0\.0, %2, %2\))")
             .arg(rect, number)},
        {"a Test shortcut button that does nothing",
         [&](Page& page) { buttonOf(page, "tavo.checkup.readiness.shortcut.action")->disconnect(); },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup shortcut recovery must be actionable from its "
                        "unresolved row")},
        {"a practice button 36 high", [&](Page& page) { page.practiceButton()->setFixedHeight(36); },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup action hierarchy")},
        {"a practice control that is not the kit's button",
         [&](Page& page) { page.practiceButton()->setObjectName(QStringLiteral("tavo.checkup.practice-old")); },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup in-card practice control")},
        {"a body without its identifier",
         [&](Page& page) { view(page.window(), "tavo.checkup.body")->setObjectName(QString()); },
         QStringLiteral("Feature diagnostic failed: Tavo Checkup responsive body")},
    };
    for (const Case& c : cases) {
        Page page(std::make_unique<AudioRecorder>(SoundServer::makeCapture()), &VoiceLevelMeter::normalizedLevel);
        c.breakPage(page);
        const QString message = failureOf([&] { F::checkCheckupPage(page); });
        // An empty pattern marks the case that must pass. Comparing with an empty string prints
        // the unexpected line if the check fails.
        if (c.pattern.isEmpty()) {
            EXPECT_EQ(message, QString()) << c.what;
        } else {
            // The anchored pattern must match the whole message. Without the anchors, a longer
            // line that merely contained the expected text would be accepted.
            EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.pattern)).match(message).hasMatch())
                << c.what << ": " << message.toStdString();
        }
    }
}

TEST_F(WindowInteractionChecksTest, FootprintsPage) {
    const QString line = failed(QStringLiteral("Footprints controls"));
    struct Case {
        const char* what;
        Breakage<FootprintsWindowController> breakPage;
        QString message;
    };
    const std::vector<Case> cases = {
        {"the real page", [](FootprintsWindowController&) {}, {}},
        {"no eyebrow identifier",
         [](FootprintsWindowController& page) { view(page.window(), "tavo.footprints.eyebrow")->setObjectName({}); },
         line},
        {"an untinted enable checkbox",
         [](FootprintsWindowController& page) {
             // Qt removes a dynamic property when it is set to an invalid QVariant, so this case
             // covers a missing tint, while the settings test covers a wrong one.
             view(page.window(), "tavo.footprints.enable")->setProperty("contentTintColor", QVariant());
         },
         line},
        {"Reset Footprints renamed",
         [](FootprintsWindowController& page) {
             static_cast<QAbstractButton*>(view(page.window(), "tavo.footprints.reset"))
                 ->setText(QStringLiteral("Reset"));
         },
         line},
    };
    for (const Case& c : cases) {
        // The page is new for each case, but the store and the defaults are shared. A breakage
        // should touch widgets only, since a change to the store would carry over into the next
        // case.
        FootprintsWindowController page(FootprintsStore::shared(), UserDefaults::standard());
        c.breakPage(page);
        EXPECT_EQ(failureOf([&] { F::checkFootprintsPage(page); }), c.message) << c.what;
    }
}

TEST_F(WindowInteractionChecksTest, MeetingPageAndSpeakerEditorInTheirEmptyState) {
    const QString meetingLine = failed(QStringLiteral("disabled Meeting Hardware button contrast"));
    struct Case {
        const char* what;
        Breakage<MeetingWindowController> breakPage;
        QString message;
    };
    // The two size cases separate height from width: 92 x 36 is there for its height, and 110 x 40
    // for its width compared with the export button. setFixedSize sets both, so each case has to
    // give the other dimension too.
    const std::vector<Case> cases = {
        {"the real page", [](MeetingWindowController&) {}, {}},
        {"export enabled before anything was recorded",
         [](MeetingWindowController& page) { page.exportButton()->setEnabled(true); }, meetingLine},
        {"copy 36 high", [](MeetingWindowController& page) { page.copyButton()->setFixedSize(92, 36); }, meetingLine},
        {"copy wider than export", [](MeetingWindowController& page) { page.copyButton()->setFixedSize(110, 40); },
         meetingLine},
        {"no empty state identifier",
         [](MeetingWindowController& page) { view(page.window(), "tavo.meeting.empty")->setObjectName({}); },
         meetingLine},
        {"Identify Speakers without its ellipsis",
         [](MeetingWindowController& page) {
             // Three full stops look much like the single ellipsis character but are different
             // text, so the check must treat this title as wrong.
             page.identifySpeakersButton()->setTitle(QStringLiteral("Identify Speakers..."));
         },
         meetingLine},
    };
    for (const Case& c : cases) {
        MeetingWindowController page{soundServerMeetingCapture()};
        c.breakPage(page);
        EXPECT_EQ(failureOf([&] { F::checkMeetingPage(page); }), c.message) << c.what;
    }

    const QString editorLine = failed(QStringLiteral("Meeting speaker guided workflow state"));
    // Each editor gets its own transcript and is used for one check, so the enabled button of the
    // second cannot influence the result of the third. The untouched editor comes first and shows
    // that the state passes before anything is broken.
    MeetingSpeakerEditorWindowController fresh(F::diagnosticMeetingTranscript());
    EXPECT_EQ(failureOf([&] { F::checkMeetingSpeakerEditor(fresh); }), QString());
    MeetingSpeakerEditorWindowController enabled(F::diagnosticMeetingTranscript());
    enabled.assignButton()->setEnabled(true);
    EXPECT_EQ(failureOf([&] { F::checkMeetingSpeakerEditor(enabled); }), editorLine);
    MeetingSpeakerEditorWindowController unnamed(F::diagnosticMeetingTranscript());
    unnamed.renameButton()->setObjectName({});
    EXPECT_EQ(failureOf([&] { F::checkMeetingSpeakerEditor(unnamed); }), editorLine);
}

TEST_F(WindowInteractionChecksTest, FileTranscriptionAndDictionaryInTheirEmptyState) {
    const QString fileLine = failed(QStringLiteral("File transcription guided empty state"));
    struct FileCase {
        const char* what;
        Breakage<FileTranscriptionWindowController> breakPage;
        QString message;
    };
    const std::vector<FileCase> fileCases = {
        {"the real page", [](FileTranscriptionWindowController&) {}, {}},
        {"export enabled without a transcript",
         [](FileTranscriptionWindowController& page) {
             // No file has been transcribed on this new page, so there is nothing to export and an
             // enabled button contradicts the empty state.
             view(page.window(), "tavo.file-transcript.export")->setEnabled(true);
         },
         fileLine},
        {"a drop target hidden from assistive technologies",
         [](FileTranscriptionWindowController& page) {
             markDecorative(view(page.window(), "tavo.file-transcript.drop-target"));
         },
         fileLine},
        {"no file stack identifier",
         [](FileTranscriptionWindowController& page) {
             view(page.window(), "tavo.file-transcript.file-stack")->setObjectName({});
         },
         fileLine},
    };
    // File pages are built without arguments, while the dictionary pages further down share one
    // store. That is why the two groups have separate case types and loops.
    for (const FileCase& c : fileCases) {
        FileTranscriptionWindowController page;
        c.breakPage(page);
        EXPECT_EQ(failureOf([&] { F::checkFileTranscriptionPage(page); }), c.message) << c.what;
    }

    const QString dictionaryLine = failed(QStringLiteral("Dictionary validation and empty state"));
    struct DictionaryCase {
        const char* what;
        Breakage<CustomDictionaryWindowController> breakPage;
        QString message;
    };
    const std::vector<DictionaryCase> dictionaryCases = {
        {"the real page", [](CustomDictionaryWindowController&) {}, {}},
        {"add enabled with empty fields",
         [](CustomDictionaryWindowController& page) { page.addButton()->setEnabled(true); }, dictionaryLine},
        {"no table surface identifier",
         [](CustomDictionaryWindowController& page) {
             view(page.window(), "tavo.dictionary.table.surface")->setObjectName({});
         },
         dictionaryLine},
    };
    for (const DictionaryCase& c : dictionaryCases) {
        CustomDictionaryWindowController page(CustomDictionaryStore::shared());
        // The breakage has to come after construction and before the check, because it alters
        // widgets that the constructor has set up.
        c.breakPage(page);
        EXPECT_EQ(failureOf([&] { F::checkDictionaryPage(page); }), c.message) << c.what;
    }
}

TEST_F(WindowInteractionChecksTest, HistoryNamesBothFramesWhenItFails) {
    // Matches a button frame at any position that is not negative, with its size fixed at 80.0 by
    // 40.0. A frame such as (610.0, 20.0, 80.0, 40.0) matches, and one with a height of 36.0 does
    // not.
    const QString frames = QStringLiteral(R"(\((\d+\.\d+), (\d+\.\d+), 80\.0, 40\.0\))");
    struct Case {
        const char* what;
        Breakage<HistoryWindowController> breakPage;
        QString pattern;
    };
    // The failure line carries both button frames even when the table is at fault, so most cases
    // share one pattern. A copy button without its identifier cannot be found and shows up as a
    // frame of four zeros, while the delete frame is still measured.
    const std::vector<Case> cases = {
        {"the real page", [](HistoryWindowController&) {}, {}},
        {"delete enabled without a selection",
         [](HistoryWindowController& page) { page.deleteButton()->setEnabled(true); },
         QStringLiteral("History selection-aware actions copy=%1 delete=%1").arg(frames)},
        {"no copy identifier", [](HistoryWindowController& page) { page.copyButton()->setObjectName({}); },
         QStringLiteral(R"(History selection-aware actions copy=\(0\.0, 0\.0, 0\.0, 0\.0\) delete=%1)").arg(frames)},
        {"rows 30 high",
         [](HistoryWindowController& page) {
             // In a QTableView, the default section size of the vertical header is the row height,
             // so this makes the rows 30 high.
             static_cast<QTableView*>(view(page.window(), "tavo.history.table"))
                 ->verticalHeader()
                 ->setDefaultSectionSize(30);
         },
         QStringLiteral("History selection-aware actions copy=%1 delete=%1").arg(frames)},
        {"every column stretching",
         [](HistoryWindowController& page) {
             // Called without a column index, setSectionResizeMode applies to the whole header, so
             // no column keeps a resize mode of its own.
             static_cast<QTableView*>(view(page.window(), "tavo.history.table"))
                 ->horizontalHeader()
                 ->setSectionResizeMode(QHeaderView::Stretch);
         },
         QStringLiteral("History selection-aware actions copy=%1 delete=%1").arg(frames)},
        {"no table surface identifier",
         [](HistoryWindowController& page) { view(page.window(), "tavo.history.table.surface")->setObjectName({}); },
         QStringLiteral("History selection-aware actions copy=%1 delete=%1").arg(frames)},
    };
    for (const Case& c : cases) {
        HistoryWindowController page(TranscriptionHistoryStore::shared());
        c.breakPage(page);
        const QString message = failureOf([&] { F::checkHistoryPage(page); });
        if (c.pattern.isEmpty()) {
            EXPECT_EQ(message, QString()) << c.what;
        } else {
            // The patterns in this table leave out the common prefix, unlike those of the checkup
            // test, so it is added before the match.
            const QString whole = QStringLiteral("Feature diagnostic failed: ") + c.pattern;
            EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(whole)).match(message).hasMatch())
                << c.what << ": " << message.toStdString();
        }
    }
}

TEST_F(WindowInteractionChecksTest, WindowsOfTheMouseChecksInTheirOrder) {
    // Only the checkup and history windows are created. The other members stay unset, which shows
    // how the list treats windows that do not exist.
    F::WindowInteractionObjects objects;
    objects.checkup = std::make_unique<TavoCheckupWindowController>(
        std::make_unique<AudioRecorder>(SoundServer::makeCapture()), &VoiceLevelMeter::normalizedLevel);
    objects.history = std::make_unique<HistoryWindowController>(TranscriptionHistoryStore::shared());
    // Plain widgets are enough here, because the test compares addresses and does not look at
    // their contents.
    QWidget personalization[4];
    const std::vector<QWidget*> windows = F::interactiveWindows(
        objects, {&personalization[0], &personalization[1], &personalization[2], &personalization[3]});
    ASSERT_EQ(windows.size(), 15u);
    // A window that does not exist keeps its place as a null entry and is not dropped. Counting
    // from 0, checkup is at 2, the personalization windows are at 8 to 11 and history is at 13, so
    // a window added, removed or moved in the list changes this table and the size above.
    const std::vector<QWidget*> expected = {nullptr,
                                            nullptr,
                                            objects.checkup->window(),
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            &personalization[0],
                                            &personalization[1],
                                            &personalization[2],
                                            &personalization[3],
                                            nullptr,
                                            objects.history->window(),
                                            nullptr};
    EXPECT_EQ(windows, expected);
}

} // namespace
} // namespace tavo
