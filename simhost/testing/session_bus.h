// A session message bus of the test's own and a stand-in for the desktop's file manager on it.
//
// `SessionBus` starts `dbus-daemon --session` on an address of its own and points
// DBUS_SESSION_BUS_ADDRESS at it while it runs (the previous value comes back afterwards);
// `NoSessionBus` takes the variable away for its lifetime, as on a machine without a bus.
//
// `FakeFileManager` owns the name org.freedesktop.FileManager1 on the bus and records every
// ShowItems call it is sent, answering each with an empty reply, on a thread of its own:
//
//     SessionBus bus;
//     FakeFileManager files(bus);
//     ... code that asks the file manager to show a file ...
//     auto calls = files.wait_for_calls(1, std::chrono::seconds(5));
//     EXPECT_EQ(calls[0].uris, std::vector<std::string> { "file:///x/a%20b" });
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace simhost::testing {

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    [[nodiscard]] bool running() const { return !m_address.empty(); }
    [[nodiscard]] const std::string& address() const { return m_address; }

private:
    pid_t m_pid = 0;
    std::string m_address;
    std::optional<std::string> m_previous;
};

class NoSessionBus {
public:
    NoSessionBus();
    ~NoSessionBus();
    NoSessionBus(const NoSessionBus&) = delete;
    NoSessionBus& operator=(const NoSessionBus&) = delete;

private:
    std::optional<std::string> m_previous;
};

class FakeFileManager {
public:
    struct ShowItems {
        std::vector<std::string> uris;
        std::string startup_id;
        std::string object_path; // the object the call was sent to
    };

    explicit FakeFileManager(const SessionBus& bus);
    ~FakeFileManager();
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    // True once the service owns its name on the bus.
    [[nodiscard]] bool serving() const { return m_serving; }
    // The calls so far, once there are at least `count` or the time is up.
    [[nodiscard]] std::vector<ShowItems> wait_for_calls(std::size_t count, std::chrono::milliseconds wait);

private:
    void serve(std::string address);

    std::atomic<bool> m_stop { false };
    bool m_serving = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    std::vector<ShowItems> m_calls;
    std::thread m_thread;
};

} // namespace simhost::testing
