#pragma once

#include <QWidget>

namespace tavo {

// The Models page's header: the "LOCAL MODELS" eyebrow, a title and a paragraph.
class ModelSectionHeaderView : public QWidget {
    Q_OBJECT
public:
    ModelSectionHeaderView(const QString& title, const QString& detail, QWidget* parent = nullptr);
};

} // namespace tavo
