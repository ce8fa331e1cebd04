/*
 * Checks which settings program is opened for a pane, given the desktop's name and a predicate
 * telling which programs are installed. The predicate is passed in, so the results don't depend on
 * the machine running the test. The same commands are then checked against the page names shown to
 * the user, and the explanation texts are checked for their wording.
 */
#include "app/DesktopSettingsPanes.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::DesktopSettingsPanes;

namespace {

TEST(DesktopSettingsPanesTest, TheDesktopsOwnPageWhereThereIsOne) {
    const auto everything = [](const QString&) { return true; };
    // Captures just the pointer, which is fine for the string literals passed here.
    const auto only = [](const char* name) { return [name](const QString& p) { return p == QLatin1String(name); }; };
    const auto nothing = [](const QString&) { return false; };
    struct Case {
        Pane pane;
        const char* desktop;
        std::function<bool(const QString&)> installed;
        std::optional<Command> expected;
    };
    const Command gnomeAccess{QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}};
    const Command gnomeSound{QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}};
    const Command kdeAccess{QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}};
    const Command mixer{QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}};
    // The desktop may be a colon-separated list, as in "ubuntu:GNOME". The XFCE rows show that the
    // desktop's name decides, not just what is installed: the predicate accepts
    // gnome-control-center too, yet the microphone gets the mixer and accessibility gets nothing.
    const Case cases[] = {
        {Pane::accessibility, "ubuntu:GNOME", everything, gnomeAccess},
        {Pane::microphone, "GNOME", everything, gnomeSound},
        {Pane::accessibility, "KDE", everything, kdeAccess},
        // The desktop's settings program is not installed: the mixer for the microphone,
        // nothing (an explanation) for accessibility.
        {Pane::microphone, "GNOME", only("pavucontrol"), mixer},
        {Pane::accessibility, "GNOME", only("pavucontrol"), std::nullopt},
        {Pane::microphone, "XFCE", everything, mixer},
        {Pane::accessibility, "XFCE", everything, std::nullopt},
        {Pane::microphone, "", nothing, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command(c.pane, QString::fromLatin1(c.desktop), c.installed), c.expected) << c.desktop;
    }
    // Texts that send the user there name the page the command opens.
    const std::pair<Command, const char*> names[] = {
        {gnomeSound, "Sound Settings"},
        {gnomeAccess, "Accessibility Settings"},
        {Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}}, "Audio Settings"},
        {kdeAccess, "Accessibility Settings"},
        {Command{QStringLiteral("mate-volume-control"), {}}, "Sound Preferences"},
        {mixer, "PulseAudio Volume Control"},
    };
    // The program alone does not settle the name: gnome-control-center gives "Sound Settings" with
    // sound and "Accessibility Settings" with universal-access. Inside this loop, command is the
    // table's entry and hides the function called above.
    for (const auto& [command, expected] : names)
        EXPECT_EQ(name(command), QLatin1String(expected)) << command.program.toStdString();
    // The accessibility service is switched on only when the user agrees to the question.
    EXPECT_TRUE(explanation(Pane::accessibility).contains(QStringLiteral("asks once")));
    EXPECT_FALSE(explanation(Pane::accessibility).contains(QStringLiteral("by itself")));
    // Needed because the microphone can end up without a command, as in the last case.
    EXPECT_FALSE(explanation(Pane::microphone).isEmpty());
}

} // namespace
