/*
 * Turns a path into a percent-encoded file URI and asks the desktop's file manager to reveal the
 * file. Outside macOS, show_in_file_manager takes a live connection from the shared BUS, sends one
 * ShowItems call over it and closes the connection when the send fails, so the following call
 * begins with a new one. BUS keeps its connection between calls and has no lock, so these
 * functions belong on one thread. On macOS a child process does the work and no state is kept.
 */
#include "zqxp/file_manager/show_file.h"

#include "support/log.h"

#if defined(__APPLE__)
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#else
#include <dbus/dbus.h>
#endif

#include <cstdlib>
#include <system_error>

namespace zqxp::file_manager {
namespace {

// Written as they are in a URI path: the unreserved characters and the separator.
bool kept_in_uri(unsigned char c)
{
    // Compares against ASCII ranges instead of using isalnum, whose answer depends on the locale;
    // a byte of 0x80 or above fails every test and is therefore encoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

#if !defined(__APPLE__)

constexpr const char* SERVICE = "org.freedesktop.FileManager1";
constexpr const char* OBJECT = "/org/freedesktop/FileManager1";
// The bus answers its greeting at once; a bus that does not is treated as none.
constexpr int HELLO_TIMEOUT_MS = 1000;

// The plug-in's own connection, and the one place that opens and closes it.
class BusConnection {
public:
    ~BusConnection() { close(); }

    support::Result<DBusConnection*> get()
    {
        if (m_connection && dbus_connection_get_is_connected(m_connection))
            return m_connection;
        // Reached with no connection or a dead one; the dead one must be given up before
        // m_connection is overwritten, or it would leak.
        close();
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address)
            return support::make_error("no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address, &error);
        if (!connection)
            return std::unexpected(failed(error, "cannot connect to the session bus"));
        // A private connection: a lost bus must never end the process.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        // Stored before the greeting so that the failure paths below can give the connection up
        // through close().
        m_connection = connection;
        // The greeting, with a bounded wait (dbus_bus_register would wait 25 s for it).
        DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
        if (!hello) {
            close();
            return support::make_error("cannot greet the session bus: out of memory");
        }
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, hello, HELLO_TIMEOUT_MS, &error);
        dbus_message_unref(hello);
        if (!reply) {
            close();
            return std::unexpected(failed(error, "cannot greet the session bus"));
        }
        const char* name = nullptr;
        // The name points into the reply's memory, so it is handed to the connection before the
        // reply is released.
        if (dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            dbus_bus_set_unique_name(connection, name);
        dbus_message_unref(reply);
        dbus_error_free(&error);
        QVX_DEBUG("Connected to the session bus at {}", address);
        return m_connection;
    }

    void close()
    {
        if (!m_connection)
            return;
        // libdbus wants a private connection closed explicitly before its last reference is
        // dropped; the null afterwards makes a second close() do nothing.
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
    }

private:
    static support::Error failed(DBusError& error, std::string what)
    {
        support::Error e(std::move(what));
        if (dbus_error_is_set(&error)) {
            e = support::Error(error.message ? error.message : "unknown error").context(e.message());
            dbus_error_free(&error);
        }
        return e;
    }

    DBusConnection* m_connection = nullptr;
};

BusConnection BUS;

support::Result<void> send_show_items(DBusConnection* connection, const std::string& uri)
{
    DBusMessage* message = dbus_message_new_method_call(SERVICE, OBJECT, SERVICE, "ShowItems");
    if (!message)
        return support::make_error("cannot build the ShowItems call: out of memory");
    dbus_message_set_no_reply(message, TRUE);
    // Both strings are ASCII (the URI is percent-encoded), as D-Bus requires valid UTF-8.
    const char* uri_text = uri.c_str();
    const char* startup_id = "";
    DBusMessageIter args, uris;
    dbus_message_iter_init_append(message, &args);
    // Builds the arguments as an array of strings holding the one URI, then a string. libdbus
    // takes the address of the char pointer, not the pointer itself, and the chain stops at the
    // first step that fails.
    bool built = dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &uris)
        && dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri_text)
        && dbus_message_iter_close_container(&args, &uris)
        && dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &startup_id);
    const bool sent = built && dbus_connection_send(connection, message, nullptr);
    dbus_message_unref(message);
    if (!sent)
        return support::make_error("the ShowItems call could not be sent");
    // No main loop serves this connection, so the flush is what writes the queue out. A lost bus
    // does not fail the send itself, which is why the connection is tested afterwards.
    dbus_connection_flush(connection);
    if (!dbus_connection_get_is_connected(connection))
        return support::make_error("the session bus closed the connection");
    return {};
}

#endif

} // namespace

std::string file_uri(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    if (ec)
        absolute = path;
    constexpr const char* HEX = "0123456789ABCDEF";
    std::string uri = "file://";
    // The bytes are read as unsigned so that c >> 4 stays within 0 to 15 for bytes above 0x7F:
    // 0xC3 gives HEX[12] and HEX[3], written %C3.
    for (unsigned char c : absolute.native()) {
        if (kept_in_uri(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 0xF];
        }
    }
    return uri;
}

#if defined(__APPLE__)

support::Result<void> show_in_file_manager(const std::filesystem::path& path)
{
    std::string program = "/usr/bin/open", flag = "-R", target = path.native();
    char* argv[] = { program.data(), flag.data(), target.data(), nullptr };
    pid_t child = 0;
    if (int e = posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ); e != 0)
        return support::make_error("/usr/bin/open: " + std::generic_category().message(e));
    int status = 0;
    // Blocks until the child ends, which also collects it so that no zombie stays behind, and
    // gives its exit status.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return support::make_error("/usr/bin/open failed");
    return {};
}

void release_file_manager() { }

#else

support::Result<void> show_in_file_manager(const std::filesystem::path& path)
{
    DBusConnection* connection = QVX_TRY(BUS.get());
    auto sent = send_show_items(connection, file_uri(path));
    if (!sent)
        BUS.close(); // the next show connects afresh
    return sent;
}

void release_file_manager() { BUS.close(); }

#endif

} // namespace zqxp::file_manager
