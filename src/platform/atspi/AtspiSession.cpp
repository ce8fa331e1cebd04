#include "platform/atspi/AtspiSession.h"

#include <QtGlobal>

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tavo {
namespace {

constexpr const char* statusService = "org.a11y.Bus";
constexpr const char* statusPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* statusProperty = "IsEnabled";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// The launcher announces a change of the switch; and when it goes away or comes back, what it
// said may no longer hold.
constexpr const char* changeRule = "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                   "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                   "arg0='org.a11y.Status'";
constexpr const char* launcherRule = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                     "member='NameOwnerChanged',arg0='org.a11y.Bus'";

// The switch in a reply to Properties.Get: a variant holding a boolean.
std::optional<bool> enabledInReply(DBusMessage* reply) {
    DBusMessageIter iter, variant;
    if (!dbus_message_iter_init(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
        return std::nullopt;
    dbus_message_iter_recurse(&iter, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    return value != FALSE;
}

struct Change {
    std::optional<bool> enabled;
    bool invalidated = false; // changed, without the new value
};

// What a PropertiesChanged signal (interface, changed a{sv}, invalidated as) says of the switch.
Change changeIn(DBusMessage* signal) {
    Change change;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(signal, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING)
        return change;
    const char* interface = nullptr;
    dbus_message_iter_get_basic(&iter, &interface);
    if (!interface || std::strcmp(interface, statusInterface) != 0) return change;
    if (!dbus_message_iter_next(&iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return change;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&iter, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (!name || std::strcmp(name, statusProperty) != 0 || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) continue;
        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic(&variant, &value);
        change.enabled = value != FALSE;
    }
    if (dbus_message_iter_next(&iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        DBusMessageIter names;
        dbus_message_iter_recurse(&iter, &names);
        for (; dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING; dbus_message_iter_next(&names)) {
            const char* name = nullptr;
            dbus_message_iter_get_basic(&names, &name);
            if (name && std::strcmp(name, statusProperty) == 0) change.invalidated = true;
        }
    }
    return change;
}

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
    std::lock_guard guard(busMutex_);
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
    // On a busy desktop libatspi may fail to register on the accessibility bus in time, and it
    // sets itself up only once: without a bus it would stay blind for the whole session. It tries
    // the bus again whenever asked for it.
    if (initialised_) return atspi_get_a11y_bus() != nullptr;
    // libatspi gives up on a missing bus only with warnings and null objects later: it is set up
    // once the bus launcher has answered.
    const AccessibilitySwitch state = enabledState();
    if (state == AccessibilitySwitch::unknown) return false;
    {
        std::lock_guard guard(busMutex_);
        if (busMissing_) return false;
    }
    if (!accessibilityBusAnswers()) return false;
    atspi_init();
    atspi_set_timeout(requestTimeoutMs, 4 * requestTimeoutMs);
    context_ = g_main_context_new();
    atspi_set_main_context(context_);
    initialised_ = true;
    return atspi_get_a11y_bus() != nullptr;
}

// The bus's address as libatspi finds it first: the variable set for it, or what the launcher says.
std::string AtspiSession::accessibilityBusAddress() {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return address;
    std::lock_guard guard(busMutex_);
    DBusConnection* bus = sessionBus();
    if (!bus) return {};
    DBusMessage* call = dbus_message_new_method_call(statusService, statusPath, "org.a11y.Bus", "GetAddress");
    if (!call) return {};
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, requestTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return {};
    const char* address = nullptr;
    std::string result;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) && address)
        result = address;
    dbus_message_unref(reply);
    return result;
}

// libatspi connects to the accessibility bus once and waits for the bus's greeting without a
// time limit: a bus daemon that stopped answering would hold every question on the desktop queue,
// the paste's included, until it goes on. The bus is greeted first on a connection of our own.
bool AtspiSession::accessibilityBusAnswers() {
    const std::string address = accessibilityBusAddress();
    if (address.empty()) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* probe = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!probe) return false;
    dbus_connection_set_exit_on_disconnect(probe, FALSE);
    // Driven by hand with a deadline: libdbus's blocking call waits for the greeting's
    // authentication without one.
    bool answered = false;
    DBusPendingCall* pending = nullptr;
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (hello && dbus_connection_send_with_reply(probe, hello, &pending, requestTimeoutMs) && pending) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(requestTimeoutMs);
        while (!dbus_pending_call_get_completed(pending) && dbus_connection_get_is_connected(probe)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            dbus_connection_read_write_dispatch(probe, static_cast<int>(left.count()));
        }
        if (dbus_pending_call_get_completed(pending)) {
            if (DBusMessage* reply = dbus_pending_call_steal_reply(pending)) {
                answered = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
                dbus_message_unref(reply);
            }
        } else {
            dbus_pending_call_cancel(pending);
        }
        dbus_pending_call_unref(pending);
    }
    if (hello) dbus_message_unref(hello);
    dbus_connection_close(probe);
    dbus_connection_unref(probe);
    return answered;
}

_AtspiAccessible* AtspiSession::desktop() {
    // libatspi makes its desktop once, asking the registry for its list of applications, and a
    // registry that does not answer then (stopped, or far behind) leaves it releasing an object
    // it never got. Until the desktop is made, the registry is asked first; once made, each
    // question goes to the registry on its own and a silence reads as no answer.
    if (!desktopMade_) {
        if (!registryAnswers()) return nullptr;
        desktopMade_ = true;
    }
    return atspi_get_desktop(0);
}

// The registry's list of applications, asked as libatspi asks for it.
bool AtspiSession::registryAnswers() {
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus) return false;
    DBusMessage* call = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                     "org.a11y.atspi.Accessible", "GetChildren");
    if (!call) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, requestTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return false;
    const bool listed = std::strcmp(dbus_message_get_signature(reply), "a(so)") == 0;
    dbus_message_unref(reply);
    return listed;
}

DBusConnection* AtspiSession::sessionBus() {
    if (bus_ && dbus_connection_get_is_connected(bus_)) return bus_;
    if (bus_) {
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }
    // A new connection has heard nothing yet; the last answer stays until a new one comes.
    confirmed_ = false;
    unansweredQuestion_.reset();
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!bus_) return nullptr;
    dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    // Sent without waiting for the bus's reply; the question that follows is queued behind them.
    dbus_bus_add_match(bus_, changeRule, nullptr);
    dbus_bus_add_match(bus_, launcherRule, nullptr);
    return bus_;
}

AccessibilitySwitch AtspiSession::enabledState(bool askIfUnheard) {
    std::lock_guard guard(busMutex_);
    DBusConnection* bus = sessionBus();
    if (!bus) return AccessibilitySwitch::off; // no session bus, so no accessibility bus either
    takeMessages(bus);
    if (!confirmed_ && askIfUnheard) ask(bus);
    if (busMissing_) return AccessibilitySwitch::off;
    if (!enabled_) return AccessibilitySwitch::unknown;
    return *enabled_ ? AccessibilitySwitch::on : AccessibilitySwitch::off;
}

void AtspiSession::ask(DBusConnection* bus) {
    DBusMessage* call = dbus_message_new_method_call(statusService, statusPath, propertiesInterface, "Get");
    if (!call) return;
    const char* interface = statusInterface;
    const char* property = statusProperty;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, requestTimeoutMs, &error);
    const unsigned serial = dbus_message_get_serial(call);
    dbus_message_unref(call);
    if (reply) {
        busMissing_ = false;
        unansweredQuestion_.reset();
        takeAnswer(reply, enabledInReply(reply));
        dbus_message_unref(reply);
    } else if (dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
               dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        // Nobody runs the accessibility bus: that is a real "off". Asked again next time, as a
        // launcher may start later.
        busMissing_ = true;
        unansweredQuestion_.reset();
    } else {
        // Too slow (a busy desktop): the last answer stands, and the late reply still counts
        // when it comes.
        unansweredQuestion_ = serial;
    }
    dbus_error_free(&error);
}

// Change signals, and late replies to a question that timed out, waiting on the connection.
void AtspiSession::takeMessages(DBusConnection* bus) {
    dbus_connection_read_write(bus, 0);
    while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        if (dbus_message_is_signal(message, propertiesInterface, "PropertiesChanged")) {
            const Change change = changeIn(message);
            if (change.enabled) takeAnswer(message, change.enabled);
            if (change.invalidated) confirmed_ = false;
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            // The launcher went away or came back: what it said before may no longer hold.
            confirmed_ = false;
        } else if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN && unansweredQuestion_ &&
                   dbus_message_get_reply_serial(message) == *unansweredQuestion_) {
            unansweredQuestion_.reset();
            busMissing_ = false;
            takeAnswer(message, enabledInReply(message));
        }
        dbus_message_unref(message);
    }
}

void AtspiSession::takeAnswer(DBusMessage* message, std::optional<bool> enabled) {
    if (!enabled) return;
    const char* sender = dbus_message_get_sender(message);
    const std::string from = sender ? sender : "";
    const unsigned serial = dbus_message_get_serial(message);
    // A signal the launcher sent before the answer already in hand is older news.
    if (from == answerSender_ && serial < answerSerial_) return;
    answerSender_ = from;
    answerSerial_ = serial;
    enabled_ = enabled;
    confirmed_ = true;
}

bool AtspiSession::writeEnabled(bool enabled) {
    std::lock_guard guard(busMutex_);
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
    if (ok) {
        busMissing_ = false;
        takeAnswer(reply, enabled);
    }
    if (reply) dbus_message_unref(reply);
    return ok;
}

} // namespace tavo
