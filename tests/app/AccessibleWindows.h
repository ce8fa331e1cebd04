#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Reads another process's windows the way a screen reader does, over the accessibility bus:
// what is shown, its role, its name or text, and where it is on the screen. A test uses it to
// find a control of the real application and click it with the mouse.
class AccessibleWindows {
public:
    struct Element {
        QString role;  // "push button", "label", "text", …
        QString name;  // a button's title, a label's text
        QString text;  // the content of a text field
        QRect extents; // on the screen
        QString description;
        int children = 0;      // as the element counts them, shown or not
        bool selected = false; // a page tab that is the current page, a chosen item
        bool editable = false;
        QStringList actions;
        QStringList items; // a drop-down list's items
        QList<int> path;   // child indices from the application down to the element
    };

    explicit AccessibleWindows(qint64 pid);

    // Every element that is shown on the screen, depth-first; empty while the application has
    // not joined the bus.
    std::vector<Element> shown() const;
    std::optional<Element> find(const std::function<bool(const Element&)>& match) const;
    // Waits until an element matching `match` is shown.
    std::optional<Element> waitFor(const std::function<bool(const Element&)>& match,
                                   std::chrono::milliseconds timeout) const;
    static std::function<bool(const Element&)> named(const QString& role, const QString& name);
    // Does the element's first action (a button's press, a page tab's choice), as a screen reader
    // does; false when it is gone or has none.
    bool act(const Element& element) const;

private:
    qint64 pid_;
};
