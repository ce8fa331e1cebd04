#include "AccessiblePress.h"

#include "platform/atspi/AtspiSession.h"

#include <atspi/atspi.h>

namespace {

// Drops the references libatspi hands out.
struct Ref {
    explicit Ref(AtspiAccessible* object) : object(object) {}
    ~Ref() {
        if (object) g_object_unref(object);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    AtspiAccessible* object;
};

bool press(AtspiAccessible* node, const QByteArray& name, int depth) {
    if (depth > 40) return false;
    GError* error = nullptr;
    if (atspi_accessible_get_role(node, &error) == ATSPI_ROLE_PUSH_BUTTON) {
        g_clear_error(&error);
        gchar* own = atspi_accessible_get_name(node, &error);
        g_clear_error(&error);
        const bool named = own && name == own;
        g_free(own);
        if (named) {
            AtspiAction* action = atspi_accessible_get_action_iface(node);
            if (!action) return false;
            const bool done = atspi_action_do_action(action, 0, &error);
            g_clear_error(&error);
            g_object_unref(action);
            return done;
        }
    }
    g_clear_error(&error);
    const int count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int i = 0; i < count; ++i) {
        Ref child(atspi_accessible_get_child_at_index(node, i, &error));
        g_clear_error(&error);
        if (child.object && press(child.object, name, depth + 1)) return true;
    }
    return false;
}

} // namespace

bool pressAccessibleButton(qint64 pid, const QString& name) {
    const auto session = tavo::AtspiSession::shared();
    const auto guard = session->lock();
    if (!session->connect()) return false;
    Ref desktop(atspi_get_desktop(0));
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop.object, &error);
    g_clear_error(&error);
    for (int i = 0; i < count; ++i) {
        Ref application(atspi_accessible_get_child_at_index(desktop.object, i, &error));
        g_clear_error(&error);
        if (!application.object) continue;
        const guint owner = atspi_accessible_get_process_id(application.object, &error);
        g_clear_error(&error);
        if (owner == static_cast<guint>(pid) && press(application.object, name.toUtf8(), 0)) return true;
    }
    return false;
}
