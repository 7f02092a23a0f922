/*
 * Starts Xvfb, turns the number it writes to descriptor 3 into a display name, such as 5 into
 * ":5", and keeps that in DISPLAY until the destructor unsets the variable and stops the server.
 */
#include "simhost/testing/x_server.h"

#include "simhost/testing/child_process.h"

#include <cstdlib>

namespace simhost::testing {

XServer::XServer()
{
    auto server = spawn_announcing({ "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24" },
                                   std::chrono::seconds(20));
    m_pid = server.pid;
    if (server.line.empty())
        return;
    m_display = ":" + server.line;
    setenv("DISPLAY", m_display.c_str(), 1);
}

XServer::~XServer()
{
    unsetenv("DISPLAY");
    stop_child(m_pid);
}

} // namespace simhost::testing
