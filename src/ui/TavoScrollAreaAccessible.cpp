#include "ui/TavoScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace tavo {
namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList shown = children();
        if (index < 0 || index >= shown.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // What a reader sees of the area, in the order Qt's own interface gives it: the viewport,
    // then the frames of the scroll bars and the corner that are shown.
    QWidgetList children() const {
        QWidgetList list;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(object());
        if (!area) return list;
        if (QWidget* viewport = area->viewport()) list.append(viewport);
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget() && bar->parentWidget() != area)
                list.append(bar->parentWidget());
        }
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible()) list.append(corner);
        return list;
    }
};

QAccessibleInterface* scrollAreaFactory(const QString& className, QObject* object) {
    // Only where Qt would give its generic scroll area interface: text fields, lists and tables
    // that are scroll areas too keep their own, found under their own class names first.
    if (className != QLatin1String("QAbstractScrollArea") && className != QLatin1String("QScrollArea")) return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(object)) return new ScrollAreaAccessible(area);
    return nullptr;
}

} // namespace

void installScrollAreaAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(scrollAreaFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tavo
