#include "AccessibleWindows.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <atspi/atspi.h>

namespace {

// Owns one reference of a GObject.
template <typename T> struct Ref {
    T* object = nullptr;
    explicit Ref(T* o) : object(o) {}
    ~Ref() {
        if (object) g_object_unref(object);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

QString take(gchar* text) {
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

bool isShown(AtspiAccessible* node) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    return states.object && atspi_state_set_contains(states.object, ATSPI_STATE_SHOWING) &&
           atspi_state_set_contains(states.object, ATSPI_STATE_VISIBLE);
}

// The names of a drop-down list's items: they sit in its list, which is not shown while the
// list is closed.
QStringList itemsOf(AtspiAccessible* comboBox) {
    QStringList items;
    Ref<AtspiAccessible> list(atspi_accessible_get_child_at_index(comboBox, 0, nullptr));
    if (!list.object) return items;
    const gint count = std::min(atspi_accessible_get_child_count(list.object, nullptr), 64);
    for (gint i = 0; i < count; ++i) {
        Ref<AtspiAccessible> item(atspi_accessible_get_child_at_index(list.object, i, nullptr));
        if (item.object) items.append(take(atspi_accessible_get_name(item.object, nullptr)));
    }
    return items;
}

void collect(AtspiAccessible* node, std::vector<AccessibleWindows::Element>& into, const QList<int>& path, int depth) {
    if (depth > 60) return;
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, nullptr));
        if (!child.object || !isShown(child.object)) continue;
        AccessibleWindows::Element element;
        element.path = path;
        element.path.append(i);
        element.role = take(atspi_accessible_get_role_name(child.object, nullptr));
        element.name = take(atspi_accessible_get_name(child.object, nullptr));
        element.description = take(atspi_accessible_get_description(child.object, nullptr));
        element.children = atspi_accessible_get_child_count(child.object, nullptr);
        {
            Ref<AtspiStateSet> states(atspi_accessible_get_state_set(child.object));
            if (states.object) {
                element.selected = atspi_state_set_contains(states.object, ATSPI_STATE_SELECTED);
                element.editable = atspi_state_set_contains(states.object, ATSPI_STATE_EDITABLE);
            }
        }
        if (AtspiAction* action = atspi_accessible_get_action_iface(child.object)) {
            const gint actions = atspi_action_get_n_actions(action, nullptr);
            for (gint a = 0; a < actions; ++a)
                element.actions.append(take(atspi_action_get_action_name(action, a, nullptr)));
            g_object_unref(action);
        }
        if (atspi_accessible_get_role(child.object, nullptr) == ATSPI_ROLE_COMBO_BOX)
            element.items = itemsOf(child.object);
        if (AtspiComponent* component = atspi_accessible_get_component_iface(child.object)) {
            if (AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                element.extents = QRect(rect->x, rect->y, rect->width, rect->height);
                g_free(rect);
            }
            g_object_unref(component);
        }
        if (AtspiText* text = atspi_accessible_get_text_iface(child.object)) {
            const gint length = atspi_text_get_character_count(text, nullptr);
            element.text = take(atspi_text_get_text(text, 0, length, nullptr));
            g_object_unref(text);
        }
        const QList<int> below = element.path;
        into.push_back(element);
        collect(child.object, into, below, depth + 1);
    }
}

} // namespace

AccessibleWindows::AccessibleWindows(qint64 pid) : pid_(pid) { atspi_init(); }

std::vector<AccessibleWindows::Element> AccessibleWindows::shown() const {
    std::vector<Element> elements;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop.object) return elements;
    const gint count = atspi_accessible_get_child_count(desktop.object, nullptr);
    for (gint i = 0; i < count; ++i) {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.object, i, nullptr));
        if (!application.object || atspi_accessible_get_process_id(application.object, nullptr) != guint(pid_))
            continue;
        // Pages come and go: every look asks the application afresh instead of a cache.
        atspi_accessible_set_cache_mask(application.object, ATSPI_CACHE_NONE);
        collect(application.object, elements, {i}, 0);
    }
    return elements;
}

std::optional<AccessibleWindows::Element>
AccessibleWindows::find(const std::function<bool(const Element&)>& match) const {
    for (const Element& element : shown())
        if (match(element)) return element;
    return std::nullopt;
}

std::optional<AccessibleWindows::Element> AccessibleWindows::waitFor(const std::function<bool(const Element&)>& match,
                                                                     std::chrono::milliseconds timeout) const {
    std::optional<Element> found;
    QElapsedTimer timer;
    timer.start();
    // Each look walks the application's tree over the bus: a few looks a second are enough.
    while (!(found = find(match)) && timer.elapsed() < timeout.count())
        tavo::test::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    return found;
}

bool AccessibleWindows::act(const Element& element) const {
    if (element.path.isEmpty()) return false;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop.object) return false;
    AtspiAccessible* node = atspi_accessible_get_child_at_index(desktop.object, element.path.first(), nullptr);
    if (!node || atspi_accessible_get_process_id(node, nullptr) != guint(pid_)) {
        if (node) g_object_unref(node);
        return false;
    }
    for (qsizetype i = 1; node && i < element.path.size(); ++i) {
        AtspiAccessible* next = atspi_accessible_get_child_at_index(node, element.path[i], nullptr);
        g_object_unref(node);
        node = next;
    }
    if (!node) return false;
    Ref<AtspiAccessible> target(node);
    // The tree may have changed since the element was read: act only on the same element.
    if (take(atspi_accessible_get_role_name(node, nullptr)) != element.role ||
        take(atspi_accessible_get_name(node, nullptr)) != element.name)
        return false;
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    if (!action) return false;
    GError* error = nullptr;
    const bool done = atspi_action_get_n_actions(action, nullptr) > 0 && atspi_action_do_action(action, 0, &error);
    g_clear_error(&error);
    g_object_unref(action);
    return done;
}

std::function<bool(const AccessibleWindows::Element&)> AccessibleWindows::named(const QString& role,
                                                                                const QString& name) {
    return [role, name](const Element& element) {
        return (role.isEmpty() || element.role == role) && element.name == name;
    };
}
