// Every page of the real program as a screen reader reaches it, over the accessibility bus of the
// test's desktop: sections through the sidebar's buttons, subpages through the rail's page tabs,
// each chosen with its accessible action. On every page, every control a reader can land on has a
// name, a drop-down list is named by its label rather than its chosen item and says which item
// is chosen, buttons that read the same are told apart by their description, a rail lists its
// pages, and the sidebar's button of the open section is the selected one.
#include "AccessibleWindows.h"
#include "RealDesktop.h"
#include "TavoProcess.h"
#include "X11Probe.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "workbench/GuidedWorkbenchRoute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Element = AccessibleWindows::Element;

// The roles a reader lands on and announces by name.
bool isControl(const Element& e) {
    static const QStringList roles = {
        QStringLiteral("push button"),   QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"),  QStringLiteral("combo box"),     QStringLiteral("text"),
        QStringLiteral("entry"),         QStringLiteral("password text"), QStringLiteral("spin button"),
        QStringLiteral("slider"),        QStringLiteral("table"),         QStringLiteral("tree table"),
        QStringLiteral("list"),          QStringLiteral("tree"),          QStringLiteral("page tab"),
        QStringLiteral("page tab list"), QStringLiteral("link"),          QStringLiteral("progress bar")};
    return roles.contains(e.role);
}

QString describe(const Element& e) {
    return QStringLiteral("%1 \"%2\" [%3] at %4,%5 %6x%7")
        .arg(e.role, e.name.left(60), e.text.left(40))
        .arg(e.extents.x())
        .arg(e.extents.y())
        .arg(e.extents.width())
        .arg(e.extents.height());
}

class AccessibleTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "no X server";
        ASSERT_TRUE(RealDesktop::setAccessibility(true));
        home = test::makeScratchDir(QStringLiteral("accessible-tree"));
        UserDefaults defaults(home + QStringLiteral("/config/Tavo/Tavo.conf"));
        defaults.set(SettingsKey::accessibilityRequestAnswered, true);
        defaults.set(SettingsKey::soundStyle, QStringLiteral("subtle"));
        tavo = std::make_unique<TavoProcess>(home);
    }
    void TearDown() override {
        if (tavo && tavo->isRunning()) tavo->terminate();
    }

    AccessibleWindows& windows() {
        if (!accessible) accessible = std::make_unique<AccessibleWindows>(tavo->process().processId());
        return *accessible;
    }

    std::optional<Element> waitFor(const std::function<bool(const Element&)>& match) {
        return windows().waitFor(match, 20s);
    }

    // Chooses the element (a sidebar button, a page tab) with its accessible action.
    bool choose(const std::function<bool(const Element&)>& match) {
        const std::optional<Element> found = waitFor(match);
        return found && windows().act(*found);
    }

    // What a reader would stumble on in the windows shown now, the section `section` being open.
    void inspect(const QString& route, const QString& section) {
        const std::vector<Element> shown = windows().shown();
        std::map<std::pair<QString, QString>, int> buttons; // by name and description
        for (const Element& e : shown)
            if (e.role == QStringLiteral("push button")) ++buttons[{e.name, e.description}];
        for (const Element& e : shown) {
            QString fault;
            if (isControl(e) && e.name.trimmed().isEmpty())
                fault = QStringLiteral("has no name");
            else if (e.role == QStringLiteral("combo box") && e.items.contains(e.name))
                fault = QStringLiteral("is named by its chosen item, not its label");
            else if (e.role == QStringLiteral("combo box") && !e.editable && !e.items.isEmpty() &&
                     !e.items.contains(e.text))
                fault = QStringLiteral("does not say which item is chosen");
            else if (e.role == QStringLiteral("page tab list") && e.children == 0)
                fault = QStringLiteral("lists no pages");
            else if (e.role == QStringLiteral("push button") && buttons[{e.name, e.description}] > 1)
                fault = QStringLiteral("reads the same as another button and has no description of its own");
            else if (e.role == QStringLiteral("push button") && e.selected && e.name != section)
                fault = QStringLiteral("is selected, but another section is open");
            if (fault.isEmpty()) continue;
            const QString line = describe(e) + QStringLiteral(" ") + fault;
            if (seen.insert(line).second) faults.append(route + QStringLiteral(": ") + line);
        }
        const bool sectionSelected = std::any_of(shown.begin(), shown.end(), [&](const Element& e) {
            return e.role == QStringLiteral("push button") && e.name == section && e.selected;
        });
        if (!sectionSelected)
            faults.append(route + QStringLiteral(": the sidebar's button of the open section is not selected"));
    }

    QString home;
    std::unique_ptr<TavoProcess> tavo;
    std::unique_ptr<AccessibleWindows> accessible;
    std::set<QString> seen;
    QStringList faults;
};

TEST_F(AccessibleTreeTest, EveryRouteNamesEveryControlAndEveryRailListsItsPages) {
    ASSERT_TRUE(tavo->start());
    X11Probe screen;
    ASSERT_TRUE(test::waitUntil([&] { return screen.windowTitled(QStringLiteral("Tavo Workbench")).has_value(); }, 30s))
        << tavo->log().toStdString();

    int routes = 0;
    for (const GuidedWorkbenchSection section : GuidedWorkbench::allSections()) {
        const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section);
        SCOPED_TRACE(info.title.toStdString());
        ASSERT_TRUE(choose(AccessibleWindows::named(QStringLiteral("push button"), info.title)))
            << "the sidebar's " << info.title.toStdString() << " cannot be chosen";
        if (info.subpages.size() < 2) {
            ASSERT_TRUE(waitFor(AccessibleWindows::named(QStringLiteral("label"), info.title)));
            inspect(info.title, info.title);
            ++routes;
            continue;
        }
        // The rail is named after its section and lists the section's pages, the first chosen.
        const std::optional<Element> rail = waitFor(
            [&](const Element& e) { return e.role == QStringLiteral("page tab list") && e.name == info.title; });
        ASSERT_TRUE(rail) << "no rail of pages named " << info.title.toStdString();
        EXPECT_EQ(rail->children, info.subpages.size());
        for (int subpage = 0; subpage < int(info.subpages.size()); ++subpage) {
            const QString title = info.subpages[subpage];
            const auto tab = AccessibleWindows::named(QStringLiteral("page tab"), title);
            if (subpage > 0) {
                ASSERT_TRUE(choose(tab)) << "the page tab " << title.toStdString() << " cannot be chosen";
            }
            ASSERT_TRUE(waitFor([&](const Element& e) { return tab(e) && e.selected; }))
                << "the page tab " << title.toStdString() << " is not shown as the chosen page";
            inspect(info.title + QStringLiteral(" › ") + title, info.title);
            ++routes;
        }
    }
    EXPECT_EQ(routes, int(GuidedWorkbench::pageCount));
    // A control the page explains is described with the page's words.
    ASSERT_TRUE(choose(AccessibleWindows::named(QStringLiteral("page tab"), QStringLiteral("General"))));
    const std::optional<Element> microphone =
        waitFor(AccessibleWindows::named(QStringLiteral("combo box"), QStringLiteral("Microphone")));
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->description,
              QStringLiteral("Choose the microphone Tavo uses for dictation, meetings, and voice recording."));
    // A drop-down list says its label and, as its text, the item chosen in it.
    const std::optional<Element> sounds =
        waitFor(AccessibleWindows::named(QStringLiteral("combo box"), QStringLiteral("Dictation sounds")));
    ASSERT_TRUE(sounds);
    EXPECT_EQ(sounds->text, QStringLiteral("Subtle"));
    EXPECT_TRUE(faults.isEmpty()) << "Controls a screen reader cannot tell apart:\n  "
                                  << faults.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(tavo->isRunning()) << tavo->log().toStdString();
}

} // namespace
} // namespace tavo
