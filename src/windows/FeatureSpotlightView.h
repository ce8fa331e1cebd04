#pragma once

#include <QWidget>

namespace tavo {

// A symbol beside an eyebrow, a title and a paragraph; it draws no background of its own.
class FeatureSpotlightView : public QWidget {
    Q_OBJECT
public:
    FeatureSpotlightView(const QString& eyebrow, const QString& title, const QString& detail, const QString& symbol,
                         QWidget* parent = nullptr);
};

} // namespace tavo
