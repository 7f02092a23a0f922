// Starting a helper program of a test (an X server, a message bus) that announces itself on a
// file descriptor of its own: the first line it writes there is returned, and the program
// runs until it is stopped. Its own output goes to /dev/null, so that the test's output
// closes when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace simhost::testing {

struct Announced {
    pid_t pid = 0;    // 0 when the program could not be started
    std::string line; // empty when it said nothing within the time
};

// Runs `argv` (looked up in PATH) with a pipe on descriptor 3 and reads one line from it.
[[nodiscard]] Announced spawn_announcing(std::vector<std::string> argv, std::chrono::milliseconds wait);

// Sends SIGTERM to the program and waits for it to end.
void stop_child(pid_t pid);

} // namespace simhost::testing
