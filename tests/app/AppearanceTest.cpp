#include "app/Appearance.h"
#include "core/Settings.h"
#include "ui/TavoPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <string>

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

// The standard dialogs (alerts, confirmations, save panels) take the application's dark look
// like its own windows, also where the desktop's theme gave some widget classes light palettes of
// their own, and the save panel is Qt's (the desktop's own would keep its colours).
TEST(AppearanceTest, DialogsAreDarkToo) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    const QPalette light = fusion->standardPalette();
    for (const char* className : {"QMessageBoxLabel", "QLabel", "QAbstractButton", "QLineEdit", "QAbstractItemView",
                                  "QHeaderView", "QToolButton", "QComboBox"})
        QApplication::setPalette(light, className);
    Appearance::applyDark(*qApp);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavo"), QStringLiteral("Clear history?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setInformativeText(QStringLiteral("This cannot be undone."));
    QFileDialog save(nullptr, QStringLiteral("Export"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&box, &save}) {
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        dialog->show();
        QList<QWidget*> parts = dialog->findChildren<QWidget*>();
        parts.prepend(dialog);
        for (QWidget* part : parts) {
            if (!part->isVisible()) continue;
            const QPalette palette = part->palette();
            const std::string name =
                std::string(part->metaObject()->className()) + " " + part->objectName().toStdString();
            EXPECT_LT(palette.color(part->backgroundRole()).lightnessF(), 0.3) << name;
            // Disabled controls (the folder history arrows) are dimmed on purpose.
            if (part->isEnabled()) {
                EXPECT_GT(palette.color(part->foregroundRole()).lightnessF(), 0.6) << name;
            }
        }
        const QImage shot = dialog->grab().toImage();
        EXPECT_LT(shot.pixelColor(shot.width() / 2, 4).lightnessF(), 0.3) << dialog->metaObject()->className();
        dialog->hide();
    }
}

} // namespace
