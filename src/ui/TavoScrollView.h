#pragma once

#include <QScrollArea>

namespace tavo {

// A scroll area with the application's background: a translucent canvas fill, a hairline
// border and 8 rounded corners; its scroll bars overlay the content and hide when idle. Without
// `fillsBackground` it draws neither fill nor border.
class TavoScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit TavoScrollView(QWidget* parent = nullptr);

    void setFillsBackground(bool fills);
    bool fillsBackground() const { return fillsBackground_; }
    QColor fillColor() const;
    qreal borderWidth() const { return fillsBackground_ ? 1 : 0; }
    qreal cornerRadius() const { return 8; }
    // Whether the vertical scroll bar is the transient overlay kind.
    bool hasTransientScrollBars() const;
    // Gives any scroll area (a table, a text view) the same overlay vertical scroll bar; a
    // sideways one stays in sight while it is needed.
    static void makeScrollBarsTransient(QAbstractScrollArea& area);
    // Sets the document; it stays transparent so the view's own fill shows through.
    void setWidget(QWidget* document);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool fillsBackground_ = true;
};

} // namespace tavo
