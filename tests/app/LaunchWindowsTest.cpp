/*
 * Tests the choice of windows to open at launch, from environment variables, arguments and stored
 * settings. The environment is passed in as a value, so each case states its variables in full and
 * the process's real ones play no part. The workbench and section checks depend on their arguments
 * alone. The version check also reads and writes the settings, so the order of its calls matters.
 */
#include "app/LaunchWindows.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

// Starts from an empty environment, so a variable that is not listed is unset rather than
// inherited.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> entries) {
    QProcessEnvironment env;
    for (const auto& [key, value] : entries)
        env.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    return env;
}

TEST(LaunchWindowsTest, WorkbenchHome) {
    const QStringList plain{QStringLiteral("tavo")};
    EXPECT_FALSE(LaunchWindows::opensWorkbenchHome(environment({}), plain, false));
    EXPECT_TRUE(LaunchWindows::opensWorkbenchHome(environment({{"TAVO_OPEN_WORKBENCH", "1"}}), plain, false));
    // Only the exact value "1" counts.
    EXPECT_FALSE(LaunchWindows::opensWorkbenchHome(environment({{"TAVO_OPEN_WORKBENCH", "true"}}), plain, false));
    // The last argument alone is enough: the same variable value was refused just above with
    // false.
    EXPECT_TRUE(LaunchWindows::opensWorkbenchHome(environment({{"TAVO_OPEN_WORKBENCH", "true"}}), plain, true));
    // The flag is found behind another argument, so its position does not matter.
    EXPECT_TRUE(LaunchWindows::opensWorkbenchHome(
        environment({}), {QStringLiteral("tavo"), QStringLiteral("x"), QStringLiteral("--preview-workbench")}, false));
}

TEST(LaunchWindowsTest, SectionsInTheirFixedOrder) {
    EXPECT_TRUE(LaunchWindows::sectionsAskedFor(environment({})).empty());
    // Listed out of order on purpose: models comes first here but last in the result. The meeting
    // section is left out because its value is "yes" and not "1".
    const auto windows = LaunchWindows::sectionsAskedFor(environment({{"TAVO_OPEN_MODELS", "1"},
                                                                      {"TAVO_OPEN_CHECKUP", "1"},
                                                                      {"TAVO_OPEN_MEETING", "yes"},
                                                                      {"TAVO_OPEN_FOOTPRINTS", "1"}}));
    EXPECT_EQ(windows, (std::vector{GuidedWorkbenchPage::checkup, GuidedWorkbenchPage::footprints,
                                    GuidedWorkbenchPage::models}));
}

TEST(LaunchWindowsTest, WhatsNewOncePerVersion) {
    // One settings file in a new scratch folder serves the whole test, and each call below builds
    // on the version stored by those before it.
    UserDefaults defaults(test::makeScratchDir() + QStringLiteral("/Tavo.conf"));
    const auto none = environment({});
    EXPECT_EQ(LaunchWindows::whatsNewVersionToShow(none, defaults, QStringLiteral("1.2")), QStringLiteral("1.2"));
    // Asking for the version also records it as seen, which is why the same question below gets no
    // answer.
    EXPECT_EQ(defaults.string(SettingsKey::lastSeenWhatsNewVersion), QStringLiteral("1.2"));
    EXPECT_FALSE(LaunchWindows::whatsNewVersionToShow(none, defaults, QStringLiteral("1.2")).has_value());
    EXPECT_EQ(LaunchWindows::whatsNewVersionToShow(environment({{"TAVO_FORCE_WHATS_NEW", "1"}}), defaults,
                                                   QStringLiteral("1.2")),
              QStringLiteral("1.2"));
    // Suppressed: never shown, and the stored version is left alone.
    EXPECT_FALSE(LaunchWindows::whatsNewVersionToShow(
                     environment({{"TAVO_SUPPRESS_WHATS_NEW", "1"}, {"TAVO_FORCE_WHATS_NEW", "1"}}), defaults,
                     QStringLiteral("1.3"))
                     .has_value());
    EXPECT_EQ(defaults.string(SettingsKey::lastSeenWhatsNewVersion), QStringLiteral("1.2"));
    // Still shown, because the suppressed call for 1.3 did not record it.
    EXPECT_EQ(LaunchWindows::whatsNewVersionToShow(none, defaults, QStringLiteral("1.3")), QStringLiteral("1.3"));
    // An empty version falls back to the word New, which is shown and stored like a version.
    EXPECT_EQ(LaunchWindows::whatsNewVersionToShow(none, defaults, QString()), QStringLiteral("New"));
    EXPECT_EQ(defaults.string(SettingsKey::lastSeenWhatsNewVersion), QStringLiteral("New"));
}

} // namespace
