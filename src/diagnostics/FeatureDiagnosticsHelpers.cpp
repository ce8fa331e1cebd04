/*
 * Supplies the shared tools of the feature checks: raising a failure, making temporary paths,
 * searching widget trees and menus, collecting JSON keys and printing measured values. The widget
 * searches share one pre-order walk over direct children, so the first match in tree order wins.
 * Searches answer a null root or a missing match with null or an empty list, and leave it to the
 * check to call fail. The describe overloads build on the one for a single number, so measurements
 * look alike in every failure text.
 */
#include "diagnostics/FeatureDiagnostics.h"

#include "core/TavoError.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QUuid>
#include <QWidget>

#include <charconv>
#include <cmath>

namespace tavo::FeatureDiagnostics {
namespace {

// Child widgets in their stacking order, the order in which they were added.
QList<QWidget*> childWidgets(QWidget* view) {
    // An empty name matches any child. The search stays at one level because the callers recurse
    // themselves, and a deep search would visit the same widget several times.
    return view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// Testing the widget before its children makes the walk pre-order. The null test here also covers
// findView and findButton.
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
    // Each call makes a new folder, so two calls with the same name do not meet. A caller that
    // wants files side by side derives the second path from the first, as checkSupportBundle does.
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
    // The cast is sound because the test accepts only widgets that are buttons, and a null result
    // stays null. The text is compared as stored, including any ampersand that marks a shortcut
    // letter.
    return static_cast<QAbstractButton*>(findFirst(view, [&](QWidget* candidate) {
        const auto* button = qobject_cast<QAbstractButton*>(candidate);
        return button && button->text() == title;
    }));
}

// Plain values add nothing, which ends the recursion. An object App holding a field Name gives
// "app" and "name", with no trace of the nesting.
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
        // An item without a submenu gives a null menu, which the first line of this function
        // answers with null.
        if (QAction* found = menuItem(QMenu::menuInAction(item), title, keyEquivalent)) return found;
    }
    return nullptr;
}

bool symmetricActionRow(QWidget* row, int count) {
    auto* layout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    if (!layout || count < 1) return false;
    // Layout work may still be pending, and the sizes read below would then be out of date.
    layout->activate();
    std::vector<QWidget*> arranged;
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are not counted.
        if (QWidget* widget = layout->itemAt(i)->widget()) arranged.push_back(widget);
    }
    // With count at least 1, this test also guarantees that front has an element to return.
    if (static_cast<int>(arranged.size()) != count) return false;
    const QSize first = arranged.front()->size();
    if (std::abs(first.height() - 40) > 1) return false;
    for (const QWidget* widget : arranged) {
        // Sizes are whole pixels, so a difference of a single pixel already fails here, while the
        // height test above still accepts 39 to 41.
        if (std::abs(widget->width() - first.width()) >= 1 || std::abs(widget->height() - first.height()) >= 1)
            return false;
    }
    return true;
}

QString describe(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Plain decimals between 1e-4 and 2^53, as a reader writes measurements; an exponent beyond.
    const double magnitude = std::abs(value);
    // Zero is named apart because it lies below the lower bound. So 850 is written as "850" and
    // then gains ".0", while 1e16 lies above the upper bound and becomes "1e+16".
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    QString text = QString::fromLatin1(buffer, int(written.ptr - buffer));
    if (plain && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString describe(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(describe(rect.x()), describe(rect.y()), describe(rect.width()), describe(rect.height()));
}

QString describe(const QSizeF& size) {
    return QStringLiteral("(%1, %2)").arg(describe(size.width()), describe(size.height()));
}

QString describe(const std::optional<QRectF>& rect) {
    return rect ? QStringLiteral("Optional(") + describe(*rect) + QLatin1Char(')') : QStringLiteral("nil");
}

QString describe(const std::vector<double>& values) {
    QStringList parts;
    for (const double value : values)
        parts << describe(value);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Keeps the order given, so a wrong order stays visible in the failure text.
QString describe(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names)
        parts << QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void requireWindowCheckScreen(const std::optional<QSize>& availableArea) {
    const QString need = QStringLiteral("window checks need a screen of at least %1 x %2; ")
                             .arg(minimumWindowCheckScreen.width())
                             .arg(minimumWindowCheckScreen.height());
    // fail does not return, so the size can be read without a further test below.
    if (!availableArea) fail(need + QStringLiteral("there is no screen"));
    // One short side is enough to fail: 1920 x 800 is refused because 800 is less than 840.
    if (availableArea->width() < minimumWindowCheckScreen.width() ||
        availableArea->height() < minimumWindowCheckScreen.height())
        fail(need + QStringLiteral("this screen is %1 x %2").arg(availableArea->width()).arg(availableArea->height()));
}

void requireWindowCheckScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    requireWindowCheckScreen(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt);
}

} // namespace tavo::FeatureDiagnostics
