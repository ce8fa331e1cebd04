#include "diagnostics/FeatureDiagnostics.h"

#include "core/TavoError.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QUuid>
#include <QWidget>

#include <cmath>

namespace tavo::FeatureDiagnostics {
namespace {

// Child widgets in their stacking order, the order in which they were added.
QList<QWidget*> childWidgets(QWidget* view) {
    return view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

template <typename Match> QWidget* findFirst(QWidget* view, const Match& matches) {
    if (!view) return nullptr;
    if (matches(view)) return view;
    for (QWidget* child : childWidgets(view)) {
        if (QWidget* found = findFirst(child, matches)) return found;
    }
    return nullptr;
}

void collect(QWidget* view, std::vector<QWidget*>& into) {
    for (QWidget* child : childWidgets(view)) {
        into.push_back(child);
        collect(child, into);
    }
}

} // namespace

void fail(const QString& promise) { throw TavoError(QStringLiteral("Feature diagnostic failed: ") + promise); }

QString temporaryFile(const QString& name) {
    const QString folder = QDir::temp().filePath(QStringLiteral("TavoDiagnostics-") +
                                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

QWidget* findView(QWidget* view, const QString& identifier) {
    if (identifier.isEmpty()) return nullptr; // a view without an identifier never matches
    return findFirst(view, [&](QWidget* candidate) { return candidate->objectName() == identifier; });
}

std::vector<QWidget*> descendants(QWidget* view) {
    std::vector<QWidget*> all;
    if (view) collect(view, all);
    return all;
}

QAbstractButton* findButton(QWidget* view, const QString& title) {
    return static_cast<QAbstractButton*>(findFirst(view, [&](QWidget* candidate) {
        const auto* button = qobject_cast<QAbstractButton*>(candidate);
        return button && button->text() == title;
    }));
}

QSet<QString> jsonKeys(const QJsonValue& value) {
    QSet<QString> keys;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key().toLower());
            keys.unite(jsonKeys(it.value()));
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            keys.unite(jsonKeys(element));
    }
    return keys;
}

QAction* menuItem(const QMenu* menu, const QString& title, const QKeySequence& keyEquivalent) {
    if (!menu) return nullptr;
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->text() == title && item->shortcut() == keyEquivalent) return item;
        if (QAction* found = menuItem(QMenu::menuInAction(item), title, keyEquivalent)) return found;
    }
    return nullptr;
}

bool symmetricActionRow(QWidget* row, int count) {
    auto* layout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    if (!layout || count < 1) return false;
    layout->activate();
    std::vector<QWidget*> arranged;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget()) arranged.push_back(widget);
    }
    if (static_cast<int>(arranged.size()) != count) return false;
    const QSize first = arranged.front()->size();
    if (std::abs(first.height() - 40) > 1) return false;
    for (const QWidget* widget : arranged) {
        if (std::abs(widget->width() - first.width()) >= 1 || std::abs(widget->height() - first.height()) >= 1)
            return false;
    }
    return true;
}

} // namespace tavo::FeatureDiagnostics
