#include "ui/DarkAppearance.h"

#include "core/Settings.h"
#include "ui/TavoPalette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tavo::Appearance {

QPalette darkPalette() {
    namespace P = TavoPalette;
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, P::canvas());
    set(QPalette::WindowText, P::primaryText());
    set(QPalette::Base, P::hardwareControl());
    set(QPalette::AlternateBase, P::surface());
    set(QPalette::ToolTipBase, P::elevatedSurface());
    set(QPalette::ToolTipText, P::primaryText());
    set(QPalette::PlaceholderText, P::tertiaryText());
    set(QPalette::Text, P::primaryText());
    set(QPalette::Button, P::elevatedSurface());
    set(QPalette::ButtonText, P::primaryText());
    set(QPalette::BrightText, P::onAccentText());
    set(QPalette::Light, P::strongStroke());
    set(QPalette::Midlight, P::stroke());
    set(QPalette::Mid, P::surface());
    set(QPalette::Dark, P::sidebar());
    set(QPalette::Shadow, QColor(0, 0, 0));
    set(QPalette::Highlight, P::accent());
    set(QPalette::HighlightedText, P::onAccentText());
    set(QPalette::Link, P::accentText());
    set(QPalette::LinkVisited, P::khaki());

    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(QPalette::Disabled, role, P::tertiaryText());
    palette.setColor(QPalette::Disabled, QPalette::Button, P::surface());
    palette.setColor(QPalette::Disabled, QPalette::Highlight, P::strongStroke());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, P::secondaryText());
    return palette;
}

void applyDark(QApplication& application) {
    Settings::setAppearanceMode(AppAppearanceMode::dark);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    application.setPalette(darkPalette());
}

} // namespace tavo::Appearance
