#include "platform/atspi/AtspiSession.h"

#include <QtGlobal>

#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace tavo {
namespace {

constexpr const char* statusService = "org.a11y.Bus";
constexpr const char* statusPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* statusProperty = "IsEnabled";

} // namespace

namespace {
constexpr const char* noGlib = "QT_NO_GLIB";
} // namespace

AtspiSession::GuiLoopGuard::GuiLoopGuard() : wasSet_(qEnvironmentVariableIsSet(noGlib)) {
    if (!wasSet_) qputenv(noGlib, "1");
}

AtspiSession::GuiLoopGuard::~GuiLoopGuard() { applicationCreated(); }

void AtspiSession::GuiLoopGuard::applicationCreated() {
    if (restored_) return;
    restored_ = true;
    // Qt chose the GUI thread's event dispatcher when the application was built; what Tavo
    // starts later (a file manager, the desktop's settings) must keep its own GLib loop.
    if (!wasSet_) qunsetenv(noGlib);
}

std::shared_ptr<AtspiSession> AtspiSession::shared() {
    // libatspi is set up once per process, so its session is one per process too.
    static const auto session = std::make_shared<AtspiSession>();
    return session;
}

AtspiSession::~AtspiSession() {
    if (bus_) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

std::unique_lock<std::mutex> AtspiSession::lock() {
    std::unique_lock guard(mutex_);
    drain();
    return guard;
}

void AtspiSession::releaseLater(void* object) {
    if (!object) return;
    std::lock_guard guard(releaseMutex_);
    releases_.push_back(object);
}

void AtspiSession::drain() {
    std::vector<void*> releases;
    {
        std::lock_guard guard(releaseMutex_);
        releases.swap(releases_);
    }
    for (void* object : releases)
        g_object_unref(object);
    if (context_) {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }
}

bool AtspiSession::connect() {
    if (initialised_) return true;
    // libatspi gives up on a missing bus only with warnings and null objects later; ask the
    // bus launcher first.
    if (!readEnabled().has_value()) return false;
    atspi_init();
    atspi_set_timeout(requestTimeoutMs, 4 * requestTimeoutMs);
    context_ = g_main_context_new();
    atspi_set_main_context(context_);
    initialised_ = true;
    return true;
}

DBusConnection* AtspiSession::sessionBus() {
    if (bus_ && dbus_connection_get_is_connected(bus_)) return bus_;
    if (bus_) {
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (bus_) dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    return bus_;
}

std::optional<bool> AtspiSession::readEnabled() {
    DBusConnection* bus = sessionBus();
    if (!bus) return std::nullopt;
    DBusMessage* call =
        dbus_message_new_method_call(statusService, statusPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call) return std::nullopt;
    const char* interface = statusInterface;
    const char* property = statusProperty;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, requestTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return std::nullopt;
    std::optional<bool> result;
    DBusMessageIter iter, variant;
    if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&iter, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&variant, &value);
            result = value != FALSE;
        }
    }
    dbus_message_unref(reply);
    return result;
}

bool AtspiSession::writeEnabled(bool enabled) {
    DBusConnection* bus = sessionBus();
    if (!bus) return false;
    DBusMessage* call =
        dbus_message_new_method_call(statusService, statusPath, "org.freedesktop.DBus.Properties", "Set");
    if (!call) return false;
    DBusMessageIter iter, variant;
    dbus_message_iter_init_append(call, &iter);
    const char* interface = statusInterface;
    const char* property = statusProperty;
    const dbus_bool_t value = enabled ? TRUE : FALSE;
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &property);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
    dbus_message_iter_close_container(&iter, &variant);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, requestTimeoutMs, &error);
    dbus_message_unref(call);
    const bool ok = reply != nullptr && !dbus_error_is_set(&error);
    dbus_error_free(&error);
    if (reply) dbus_message_unref(reply);
    return ok;
}

} // namespace tavo
