// An X server of the test's own, for tests that reach the clipboard or draw through a real
// display: each one starts an Xvfb on a display number the server picks itself (-displayfd),
// so parallel runs of both presets never collide, and points DISPLAY at it while it runs.
//
//     XServer x;
//     ASSERT_TRUE(x.running()) << "Xvfb did not start";
#pragma once

#include <sys/types.h>

#include <string>

namespace simhost::testing {

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    [[nodiscard]] bool running() const { return !m_display.empty(); }
    // ":N", or empty when the server did not start.
    [[nodiscard]] const std::string& display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

} // namespace simhost::testing
