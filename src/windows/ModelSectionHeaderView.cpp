/*
 * Stacks three labels in a column once, at construction, and keeps no pointers to them, so the
 * texts are settled then; adding each label to the layout makes it a child of this view.
 */
#include "windows/ModelSectionHeaderView.h"

#include "ui/TavoPalette.h"
#include "windows/SettingsCard.h"

#include <QBoxLayout>

namespace tavo {

ModelSectionHeaderView::ModelSectionHeaderView(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(6);
    column->addWidget(
        SettingsLayout::label(QStringLiteral("LOCAL MODELS"), 10, QFont::Bold, TavoPalette::accentText()));
    column->addWidget(SettingsLayout::label(title, 19, QFont::DemiBold, TavoPalette::primaryText()));
    column->addWidget(SettingsLayout::label(detail, 13, QFont::Normal, TavoPalette::secondaryText()));
}

} // namespace tavo
