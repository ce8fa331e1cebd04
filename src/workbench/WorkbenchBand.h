#pragma once

#include <QColor>
#include <QWidget>

namespace tavo {

// A strip of the window chrome (the context bar, the tab rail): a fill with a hairline border.
// The fill is readable so the window's checks can tell the strip's background.
class WorkbenchBand : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor)
public:
    explicit WorkbenchBand(QColor fill, QWidget* parent = nullptr);
    QColor fillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

} // namespace tavo
