// The self-tests' lookup helpers, the runner's order and stop at the first failure, and the
// error line a failing mode ends with.
#include "core/ErrorLine.h"
#include "core/TavoError.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureRun.h"
#include "diagnostics/OverlayModes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;

// Tests the parts that the self-tests are built from, without starting the program. The lookup
// helpers run on small widget trees, menus and JSON values built inside each test, arranged so
// that a wrong search order finds the wrong object. The runner gets made-up checks and captured
// streams, so its exit code, output and stopping point can be compared exactly; the real checks
// are only listed by name and not run. The remaining tests fix the text of error lines and the
// sample data of the overlay previews. The helper here gives a new widget to its parent, which
// deletes it, so a tree goes away with its root.
QWidget* named(QWidget* parent, const QString& name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

// Asking twice for the same name must give two folders, so that checks using the same file name do
// not read each other's data. The folder exists on return and sits directly under the temporary
// path.
TEST(DiagnosticHelpersTest, TemporaryFilesGetFoldersOfTheirOwn) {
    const QString first = F::temporaryFile(QStringLiteral("learning.json"));
    const QString second = F::temporaryFile(QStringLiteral("learning.json"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    for (const QString& file : {first, second}) {
        const QFileInfo folder(QFileInfo(file).absolutePath());
        EXPECT_TRUE(folder.isDir());
        EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("TavoDiagnostics-")));
        // For a QFileInfo that describes a folder, absolutePath is the folder's parent, so this
        // compares the parent with the temporary path.
        EXPECT_EQ(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("learning.json"));
        EXPECT_FALSE(QFileInfo::exists(file)); // the file itself is the caller's to write
    }
}

TEST(DiagnosticHelpersTest, ViewsAreFoundDepthFirstInChildOrder) {
    QWidget root;
    root.setObjectName(QStringLiteral("tavo.root"));
    QWidget* first = named(&root, QStringLiteral("tavo.first"));
    QWidget* child = named(first, QStringLiteral("tavo.twin"));
    // Shares its name with child, which lies deeper but under an earlier sibling. A search level
    // by level would reach this widget first; depth-first order reaches child.
    QWidget* second = named(&root, QStringLiteral("tavo.twin"));
    auto* button = new QPushButton(QStringLiteral("Try Dictation"), second);

    EXPECT_EQ(F::findView(&root, QStringLiteral("tavo.root")), &root);
    EXPECT_EQ(F::findView(&root, QStringLiteral("tavo.twin")), child); // the first in pre-order wins
    EXPECT_EQ(F::findView(&root, QStringLiteral("tavo.missing")), nullptr);
    EXPECT_EQ(F::findView(&root, QString()), nullptr); // unnamed views never match
    // The root itself is left out, although findView does consider it. The order is a parent, then
    // its children, then the next sibling.
    EXPECT_EQ(F::descendants(&root), (std::vector<QWidget*>{first, child, second, button}));
    EXPECT_TRUE(F::descendants(button).empty());
    EXPECT_EQ(F::findButton(&root, QStringLiteral("Try Dictation")), button);
    // The label must match in case as well; a lower-case d is enough to miss.
    EXPECT_EQ(F::findButton(&root, QStringLiteral("Try dictation")), nullptr);
}

TEST(DiagnosticHelpersTest, JsonKeysAtEveryDepthLowerCased) {
    // QJsonValue has to be built from an object or an array, so the lambda picks the form that the
    // parsed text has.
    const auto keys = [](const char* json) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        return F::jsonKeys(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    };
    // A key counts whatever its value is: C is found although it holds an empty object. The array
    // between b and C is searched but adds no name.
    EXPECT_EQ(keys(R"({"A": 1, "b": [{"C": {}}]})"),
              (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(keys(R"([{"x": {"Deep": [1, {"deeper": null}]}}])"),
              (QSet<QString>{QStringLiteral("x"), QStringLiteral("deep"), QStringLiteral("deeper")}));
    // A bare number has no keys and gives an empty set.
    EXPECT_TRUE(F::jsonKeys(QJsonValue(3)).isEmpty());
}

TEST(DiagnosticHelpersTest, MenuItemsInsideSubmenusComeBeforeLaterItems) {
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    QAction* inner = sub->addAction(QStringLiteral("Quit Tavo"));
    inner->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Has the same title and shortcut as inner, so only the search order decides which is
    // returned. A search that finished the top level before entering submenus would return this
    // one.
    QAction* later = menu.addAction(QStringLiteral("Quit Tavo"));
    later->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    EXPECT_EQ(F::menuItem(&menu, QStringLiteral("Quit Tavo"), QKeySequence(QStringLiteral("Ctrl+Q"))), inner);
    // Title and shortcut must both match: the title exists twice here, but not with Ctrl+W.
    EXPECT_EQ(F::menuItem(&menu, QStringLiteral("Quit Tavo"), QKeySequence(QStringLiteral("Ctrl+W"))), nullptr);
}

// A row passes only with the requested number of buttons, all of one size and close to 40 pixels
// high. Height has a tolerance of one pixel, so 41 passes and 42 fails, but widths of 120 and 121
// already count as unequal.
TEST(DiagnosticHelpersTest, SymmetricActionRows) {
    struct Case {
        std::vector<QSize> buttons;
        int count;
        bool symmetric;
    };
    const Case cases[] = {
        {{{120, 40}, {120, 40}, {120, 40}}, 3, true},
        {{{120, 40}, {120, 40}}, 3, false}, // one missing
        {{{120, 40}, {121, 40}}, 2, false}, // a pixel wider
        {{{120, 42}, {120, 42}}, 2, false}, // too tall for an action row
        {{{120, 41}, {120, 41}}, 2, true},  // within a pixel of 40
        {{}, 0, false},                     // empty, even when nothing is asked for
    };
    for (const Case& c : cases) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        for (const QSize size : c.buttons) {
            auto* button = new QPushButton(QStringLiteral("Action"));
            // A fixed size stops the layout from stretching the buttons to fill the row, which
            // would hide the differences under test.
            button->setFixedSize(size);
            // The button was made without a parent; adding it to the layout gives it to row, which
            // deletes it at the end of the case.
            layout->addWidget(button);
        }
        // Leaves ample width: three buttons of 120 need 360 of the 600 pixels, plus margins and
        // spacing.
        row.resize(600, 60);
        EXPECT_EQ(F::symmetricActionRow(&row, c.count), c.symmetric) << c.buttons.size() << " buttons";
    }
}

using Captured = test::CapturedStream;

TEST(FeatureRunTest, StopsAtTheFirstFailureWithOneErrorLine) {
    std::vector<int> ran;
    std::vector<FeatureCheck> checks;
    for (int i = 1; i <= 20; ++i) {
        checks.push_back({QString::number(i), [i, &ran] {
                              // The number is recorded before the failure, so the failing fifth
                              // check appears in the list too. The loop variable is captured by
                              // value because the lambda runs after the loop has ended.
                              ran.push_back(i);
                              if (i == 5) F::fail(QStringLiteral("meeting exports"));
                          }});
    }
    Captured out, err;
    // The result serves as the exit status: 1 after a failure, 0 when all checks return.
    EXPECT_EQ(runFeatureChecks(checks, out.stream(), err.stream()), 1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5}));
    // A failed run must leave standard output empty, so a caller cannot mistake part of a pass
    // line for success.
    EXPECT_EQ(out.text(), QString());
    EXPECT_EQ(err.text(),
              QStringLiteral("Error: TavoError(message: \"Feature diagnostic failed: meeting exports\")\n"));
}

TEST(FeatureRunTest, PassLineWhenEveryCheckReturns) {
    // The names one and two do not appear in the expected output. The pass line is fixed text, not
    // assembled from the checks that ran.
    std::vector<FeatureCheck> checks{{QStringLiteral("one"), [] {}}, {QStringLiteral("two"), [] {}}};
    Captured out, err;
    EXPECT_EQ(runFeatureChecks(checks, out.stream(), err.stream()), 0);
    EXPECT_EQ(out.text(), QStringLiteral("Tavo feature diagnostics passed: checkup, undo/retry, privacy, support, "
                                         "Footprints, selection, learning, meetings, voice halo, signal meter, and "
                                         "Voice Studio\n"));
    EXPECT_EQ(err.text(), QString());
}

// The whole list is compared, so adding, removing, renaming or moving a check means changing this
// list as well.
TEST(FeatureRunTest, ChecksOfThisBuildInTheirFixedOrder) {
    QStringList names;
    for (const FeatureCheck& check : featureChecks())
        names.append(check.name);
    EXPECT_EQ(names, (QStringList{"checkDarkOnlyAppearance",
                                  "checkCorrectionMemory",
                                  "checkVoiceSnippets",
                                  "checkContextVocabulary",
                                  "checkMeetingExports",
                                  "checkFileTranscriptExports",
                                  "checkDictationMenuCopy",
                                  "checkTavoCheckup",
                                  "checkUndoAndRetry",
                                  "checkDictationTransientRecovery",
                                  "checkShortcutReleaseRecovery",
                                  "checkMeetingCapturePrivacy",
                                  "checkSupportBundle",
                                  "checkFootprints",
                                  "checkPhraseBoundaries",
                                  "checkGuidedWorkbench",
                                  "checkWindowInteractions",
                                  "checkVoiceStudio",
                                  "checkModelFileIntegrity",
                                  "checkVoiceSectionJoining"}));
}

// Quotes, backslashes, line breaks, tabs and carriage returns are written as escapes, which keeps
// the error on one line. The message a\b is printed as a\\b. Accented letters, dashes and curly
// quotes stay as they are, and an empty message still gets its pair of quotes.
TEST(ErrorLineTest, EscapesTheMessageAsAStringLiteral) {
    struct Case {
        QString message;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("No saved voice profile."),
         QStringLiteral("Error: TavoError(message: \"No saved voice profile.\")\n")},
        {QStringLiteral("Say \"hi\""), QStringLiteral("Error: TavoError(message: \"Say \\\"hi\\\"\")\n")},
        {QStringLiteral("a\\b"), QStringLiteral("Error: TavoError(message: \"a\\\\b\")\n")},
        {QStringLiteral("one\ntwo\tthree\r"), QStringLiteral("Error: TavoError(message: \"one\\ntwo\\tthree\\r\")\n")},
        {QStringLiteral("Café — “ok”"), QStringLiteral("Error: TavoError(message: \"Café — “ok”\")\n")},
        {QString(), QStringLiteral("Error: TavoError(message: \"\")\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorLine(std::make_exception_ptr(TavoError(c.message))), c.line) << c.message.toStdString();
    // Errors of the system print their own description.
    EXPECT_EQ(errorLine(std::make_exception_ptr(std::runtime_error("disk full"))),
              QStringLiteral("Error: disk full\n"));
}

TEST(OverlayPreviewTest, SampleFramesAndTheGrowingTranscript) {
    const std::vector<float> frame = OverlayPreview::syntheticFrame(0.28F);
    ASSERT_EQ(frame.size(), 760u);
    EXPECT_EQ(frame[0], 0.0F);
    // Works out sample 5 by hand: 1.55 is 5 times 0.31 and 0.185 is 5 times 0.037. The slow factor
    // is about 0.47, so the sample is about 0.131. The tolerance allows for rounding to float.
    EXPECT_NEAR(frame[5], std::sin(1.55) * 0.28 * (0.35 + 0.65 * std::abs(std::sin(0.185))), 1e-6);
    const float peak = *std::max_element(frame.begin(), frame.end());
    // The slow factor lies between 0.35 and 1, so no sample may exceed the requested level of
    // 0.28. The lower bound shows that the frame also comes near that level.
    EXPECT_LE(peak, 0.28F);
    EXPECT_GT(peak, 0.2F);

    EXPECT_EQ(OverlayPreview::transcriptAfter(0), QString());
    const QString four = OverlayPreview::transcriptAfter(4);
    EXPECT_EQ(four, QStringList(OverlayPreview::phrases.begin(), OverlayPreview::phrases.end()).join(QLatin1Char(' ')));
    // After four steps the phrases are used up, so the fifth starts again with the first one and
    // appends it instead of clearing the text.
    EXPECT_EQ(OverlayPreview::transcriptAfter(5), four + QLatin1Char(' ') + OverlayPreview::phrases[0]);
}

} // namespace
} // namespace tavo
