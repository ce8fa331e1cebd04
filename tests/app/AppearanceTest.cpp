#include "app/Appearance.h"
#include "core/Settings.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>

using namespace tavo;

namespace {

TEST(AppearanceTest, EveryStartIsDark) {
    UserDefaults::standard().set(SettingsKey::appearanceMode, QStringLiteral("light"));
    Appearance::applyDark(*qApp);
    EXPECT_EQ(UserDefaults::standard().string(SettingsKey::appearanceMode), QStringLiteral("dark"));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), TavoPalette::canvas());
    EXPECT_EQ(palette.color(QPalette::WindowText), TavoPalette::primaryText());
    EXPECT_EQ(palette.color(QPalette::Highlight), TavoPalette::accent());
    // Dark, whichever way it is asked: light text on dark backgrounds in every colour group.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto [background, text] :
             {std::pair{QPalette::Window, QPalette::WindowText}, std::pair{QPalette::Base, QPalette::Text},
              std::pair{QPalette::Button, QPalette::ButtonText}}) {
            EXPECT_LT(palette.color(group, background).lightnessF(), 0.25) << group << " " << background;
            EXPECT_GT(palette.color(group, text).lightnessF(), palette.color(group, background).lightnessF() + 0.25)
                << group << " " << text;
        }
    }
}

} // namespace
