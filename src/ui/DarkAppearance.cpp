#include "ui/DarkAppearance.h"

#include "core/Settings.h"
#include "ui/TavoPalette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tavo::Appearance {

QPalette darkPalette() { return TavoPalette::applicationPalette(); }

void applyDark(QApplication& application) {
    Settings::setAppearanceMode(AppAppearanceMode::dark);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    application.setPalette(darkPalette());
}

} // namespace tavo::Appearance
