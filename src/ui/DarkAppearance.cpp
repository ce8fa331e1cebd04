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
    const QPalette palette = darkPalette();
    QApplication::setPalette(palette);
    // A desktop theme gives some classes palettes of their own (the message box's text, labels,
    // buttons, fields and lists of the standard dialogs), which the application palette does not
    // replace: without these the alerts and save panels stay in the desktop's light colours.
    for (const char* className :
         {"QMessageBoxLabel", "QLabel",       "QAbstractButton", "QPushButton",       "QToolButton",
          "QCheckBox",        "QRadioButton", "QGroupBox",       "QComboBox",         "QAbstractSpinBox",
          "QLineEdit",        "QTextEdit",    "QTextControl",    "QAbstractItemView", "QHeaderView",
          "QTabBar",          "QScrollBar",   "QMenu",           "QMenuBar",          "QDialog"})
        QApplication::setPalette(palette, className);
    // The desktop's own file dialogs draw in its colours; Qt's dialogs take the palette.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

} // namespace tavo::Appearance
