/*
 * Runs a private dbus-daemon for a test and, on a background thread, a service that answers
 * ShowItems calls sent to it. The session address variable is taken before the daemon starts and
 * put back by the same object's destructor, so nested holders must end in reverse order. The
 * service thread shares its call list and start flag with the test under one mutex and condition
 * variable, and a stop flag ends its loop. Built on a bus that is not running, the service starts
 * no thread and records nothing.
 */
#include "simhost/testing/session_bus.h"

#include "simhost/testing/child_process.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

namespace simhost::testing {
namespace {

constexpr const char* BUS_VARIABLE = "DBUS_SESSION_BUS_ADDRESS";

// An empty optional means the variable was unset, which restore_variable has to tell from set but
// empty to bring the old state back exactly.
std::optional<std::string> take_variable()
{
    std::optional<std::string> previous;
    if (const char* value = std::getenv(BUS_VARIABLE))
        previous = value;
    unsetenv(BUS_VARIABLE);
    return previous;
}

void restore_variable(const std::optional<std::string>& previous)
{
    if (previous)
        setenv(BUS_VARIABLE, previous->c_str(), 1);
    else
        unsetenv(BUS_VARIABLE);
}

// The strings of a ShowItems call: an array of URIs, then the startup id.
std::optional<FakeFileManager::ShowItems> read_show_items(DBusMessage* message)
{
    FakeFileManager::ShowItems call;
    if (const char* path = dbus_message_get_path(message))
        call.object_path = path;
    DBusMessageIter args;
    if (!dbus_message_iter_init(message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY
        || dbus_message_iter_get_element_type(&args) != DBUS_TYPE_STRING)
        return std::nullopt;
    DBusMessageIter uris;
    dbus_message_iter_recurse(&args, &uris);
    while (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        call.uris.emplace_back(uri);
        dbus_message_iter_next(&uris);
    }
    if (!dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING)
        return std::nullopt;
    const char* startup_id = nullptr;
    dbus_message_iter_get_basic(&args, &startup_id);
    call.startup_id = startup_id;
    return call;
}

} // namespace

SessionBus::SessionBus()
    : m_previous(take_variable())
{
    // An address of its own in /tmp (a socket path under the build tree could be too long).
    auto daemon = spawn_announcing(
        { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3", "--address=unix:tmpdir=/tmp" },
        std::chrono::seconds(20));
    m_pid = daemon.pid;
    // m_pid is already kept, so a daemon that started but sent no address in time is still stopped
    // by the destructor; the variable stays unset.
    if (daemon.line.empty())
        return;
    m_address = daemon.line;
    setenv(BUS_VARIABLE, m_address.c_str(), 1);
}

SessionBus::~SessionBus()
{
    stop_child(m_pid);
    restore_variable(m_previous);
}

NoSessionBus::NoSessionBus()
    : m_previous(take_variable())
{
}

NoSessionBus::~NoSessionBus() { restore_variable(m_previous); }

FakeFileManager::FakeFileManager(const SessionBus& bus)
{
    if (!bus.running())
        return;
    m_thread = std::thread([this, address = bus.address()] { serve(address); });
    std::unique_lock lock(m_mutex);
    // m_started is set whether or not the name was won, so this wait ends on failure too and
    // serving() is final afterwards.
    m_changed.wait(lock, [&] { return m_started; });
}

FakeFileManager::~FakeFileManager()
{
    m_stop = true;
    // The loop looks at m_stop again after a wait of at most 20 ms, and the members it uses must
    // outlive it.
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<FakeFileManager::ShowItems> FakeFileManager::wait_for_calls(std::size_t count, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    // On a timeout the list can be shorter than count, so a caller has to check its size before
    // indexing.
    m_changed.wait_for(lock, wait, [&] { return m_calls.size() >= count; });
    return m_calls;
}

void FakeFileManager::serve(std::string address)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection may be closed by its user, which libdbus forbids for shared ones; it
    // must be registered on the bus before it can ask for a name.
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    bool owned = false;
    if (connection && dbus_bus_register(connection, &error)) {
        owned = dbus_bus_request_name(connection, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
            == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&error);
    {
        std::lock_guard lock(m_mutex);
        m_serving = owned;
        m_started = true;
    }
    m_changed.notify_all();
    while (owned && !m_stop) {
        if (!dbus_connection_read_write(connection, 20))
            break;
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            if (dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems")) {
                auto call = read_show_items(message);
                // The reply goes out even when the arguments could not be read, so the sender is
                // not left waiting; such a call is not recorded.
                if (!dbus_message_get_no_reply(message)) {
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    dbus_connection_send(connection, reply, nullptr);
                    dbus_message_unref(reply);
                }
                if (call) {
                    std::lock_guard lock(m_mutex);
                    m_calls.push_back(std::move(*call));
                }
                m_changed.notify_all();
            }
            dbus_message_unref(message);
        }
    }
    if (connection) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
}

} // namespace simhost::testing
