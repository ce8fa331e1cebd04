// Sections, routes and their clamping.
#include "workbench/GuidedWorkbenchRoute.h"

#include <gtest/gtest.h>

using namespace tavo;
using S = GuidedWorkbenchSection;

namespace {

TEST(RouteTest, SectionsByName) {
    EXPECT_EQ(GuidedWorkbench::sectionFromRawValue(QStringLiteral("personalization")), S::personalization);
    for (const char* bad : {"Personalization", "voice-studio", "", "home "})
        EXPECT_FALSE(GuidedWorkbench::sectionFromRawValue(QString::fromLatin1(bad))) << bad;
    for (const S section : GuidedWorkbench::allSections())
        EXPECT_EQ(GuidedWorkbench::sectionFromRawValue(GuidedWorkbench::info(section).rawValue), section);
}

TEST(RouteTest, SubpagesAreClamped) {
    struct Row {
        S section;
        int asked;
        int kept;
    };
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
        ASSERT_FALSE(info.subpages.isEmpty());
        for (int i = 0; i < int(info.subpages.size()); ++i) {
            EXPECT_EQ(GuidedWorkbenchRoute(section, i).subpage, i);
            ++routes;
        }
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

} // namespace
