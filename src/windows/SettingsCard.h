#pragma once

#include "ui/TavoCardView.h"

#include <QList>

namespace tavo {

// A titled card of a Settings page: title, subtitle and a column of controls.
class SettingsCard : public TavoCardView {
    Q_OBJECT
public:
    SettingsCard(const QString& title, const QString& subtitle, const QList<QWidget*>& views,
                 QWidget* parent = nullptr);
};

// The building blocks the Settings pages are made of.
namespace SettingsLayout {

// A scrolling page: the views in a column 28 in from each side, each as wide as the column.
QWidget* page(const QList<QWidget*>& views);
// A label and its controls side by side, 10 apart; the controls keep their natural width.
QWidget* labelledRow(const QString& label, const QList<QWidget*>& controls, const QString& identifier);
// A checkbox with an info button right after its title.
QWidget* informativeToggle(QWidget* checkbox, const QString& title, const QString& detail);
// A wrapping label in the kit's type.
QWidget* label(const QString& text, qreal size, int weight, const QColor& color);

} // namespace SettingsLayout
} // namespace tavo
