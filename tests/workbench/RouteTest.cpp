// Sections, routes, their clamping and the named pages.
#include "workbench/GuidedWorkbenchRoute.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavo;
using S = GuidedWorkbenchSection;

namespace {

// Checks the route model without opening a window: section names parsed and turned back, subpage
// numbers pulled into range, and named pages matched one to one with section and subpage pairs.
// The loops take their cases from the section and page lists, while the fixed total of 22 pins
// both lists, so a page added to one of them alone fails here. The tests share no state and can
// run in any order.
TEST(RouteTest, SectionsByName) {
    EXPECT_EQ(GuidedWorkbench::sectionFromRawValue(QStringLiteral("personalization")), S::personalization);
    // Matching is exact: a capital letter, an unknown name, an empty string or a trailing space
    // gives no section instead of a default one.
    for (const char* bad : {"Personalization", "voice-studio", "", "home "})
        EXPECT_FALSE(GuidedWorkbench::sectionFromRawValue(QString::fromLatin1(bad))) << bad;
    // The round trip also fails if two sections share a raw value, since parsing can give back
    // just one of them.
    for (const S section : GuidedWorkbench::allSections())
        EXPECT_EQ(GuidedWorkbench::sectionFromRawValue(GuidedWorkbench::info(section).rawValue), section);
}

TEST(RouteTest, SubpagesAreClamped) {
    struct Row {
        S section;
        int asked;
        int kept;
    };
    // Too high falls to the last index and negative rises to 0: settings has eight subpages, so 9
    // becomes 7, while models has one, so 1 becomes 0.
    const Row rows[] = {{S::settings, 9, 7},         {S::home, -3, 0},   {S::models, 1, 0},
                        {S::personalization, 12, 5}, {S::library, 1, 1}, {S::dictation, 2, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(GuidedWorkbenchRoute(row.section, row.asked).subpage, row.kept);
    EXPECT_NE(GuidedWorkbenchRoute(S::library, 0), GuidedWorkbenchRoute(S::library, 1));
    EXPECT_EQ(GuidedWorkbenchRoute(S::library, 1), GuidedWorkbenchRoute(S::library, 1));
}

TEST(RouteTest, TwentyTwoRoutesInThreeGroups) {
    int routes = 0;
    int groupChanges = 0;
    QString group;
    QStringList order;
    for (const S section : GuidedWorkbench::allSections()) {
        const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section);
        order << info.rawValue;
        // The clamp needs an index 0 to land on, so a section without subpages ends the test.
        ASSERT_FALSE(info.subpages.isEmpty());
        for (int i = 0; i < int(info.subpages.size()); ++i) {
            EXPECT_EQ(GuidedWorkbenchRoute(section, i).subpage, i);
            ++routes;
        }
        // Compares neighbours and skips the first section, so three unbroken groups give 2. A
        // section placed back among an earlier group would raise the count.
        if (!group.isEmpty() && info.group != group) ++groupChanges;
        group = info.group;
    }
    EXPECT_EQ(routes, 22);
    EXPECT_EQ(groupChanges, 2);
    EXPECT_EQ(order, (QStringList{"home", "dictation", "meetings", "voice", "library", "personalization", "models",
                                  "settings"}));
    EXPECT_EQ(GuidedWorkbench::info(S::settings).subpages[4], QStringLiteral("Checkup"));
    EXPECT_EQ(GuidedWorkbench::info(S::library).subpages[1], QStringLiteral("Audio File"));
    EXPECT_EQ(GuidedWorkbench::info(S::personalization).minimumWindowSize, QSizeF(1200, 780));
}

TEST(RouteTest, EveryPageHasARouteOfItsOwnAndEveryRouteAPage) {
    std::set<std::pair<int, int>> routes;
    for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages()) {
        const GuidedWorkbenchRoute route(page);
        const GuidedWorkbenchPageInfo& info = GuidedWorkbench::info(page);
        SCOPED_TRACE(info.title.toStdString());
        // Building the route again clamps the subpage, so the two are equal just when the page's
        // own subpage was already in range.
        EXPECT_EQ(route, GuidedWorkbenchRoute(route.section, route.subpage)) << "a valid subpage";
        EXPECT_EQ(route.page(), page);
        EXPECT_EQ(GuidedWorkbench::info(route.section).subpages[route.subpage], info.title);
        // The insert reports false when an earlier page already took this section and subpage.
        EXPECT_TRUE(routes.insert({GuidedWorkbench::indexOf(route.section), route.subpage}).second) << "shared";
    }
    EXPECT_EQ(routes.size(), 22u);
    for (const S section : GuidedWorkbench::allSections())
        for (int i = 0; i < int(GuidedWorkbench::info(section).subpages.size()); ++i)
            EXPECT_EQ(GuidedWorkbenchRoute(GuidedWorkbenchRoute(section, i).page()), GuidedWorkbenchRoute(section, i));
    // A route out of range names the page it is clamped to.
    EXPECT_EQ(GuidedWorkbenchRoute{}.page(), GuidedWorkbenchPage::home);
    // Setting the fields directly goes round the clamp in the constructor, so page() has to clamp
    // by itself: 40 becomes 7, the last settings page.
    GuidedWorkbenchRoute beyond;
    beyond.section = S::settings;
    beyond.subpage = 40;
    EXPECT_EQ(beyond.page(), GuidedWorkbenchPage::about);
    // The pages whose places other code relies on, and the two dictation settings pages that are
    // easily taken for each other.
    const std::tuple<GuidedWorkbenchPage, S, const char*> named[] = {
        {GuidedWorkbenchPage::checkup, S::settings, "Checkup"},
        {GuidedWorkbenchPage::audioFile, S::library, "Audio File"},
        {GuidedWorkbenchPage::dictionary, S::personalization, "Dictionary"},
        {GuidedWorkbenchPage::dictationSettings, S::dictation, "Settings"},
        {GuidedWorkbenchPage::settingsDictation, S::settings, "Dictation"},
    };
    for (const auto& [page, section, title] : named) {
        EXPECT_EQ(GuidedWorkbench::info(page).section, section) << title;
        EXPECT_EQ(GuidedWorkbench::info(page).title, QString::fromLatin1(title));
    }
}

} // namespace
