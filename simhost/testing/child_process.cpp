/*
 * Spawns a helper with descriptors 0 to 2 on /dev/null and a pipe on 3, then collects characters
 * from the pipe until a newline, end of file or the deadline. The caller owns the returned pid and
 * passes it to stop_child, which also reaps the process. A non-zero pid with an empty line means
 * the helper started but announced nothing.
 */
#include "simhost/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace simhost::testing {

Announced spawn_announcing(std::vector<std::string> argv, std::chrono::milliseconds wait)
{
    Announced announced;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return announced;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&announced.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or read would not see end of file when the
    // helper exits early.
    close(fds[1]);
    if (spawned != 0) {
        announced.pid = 0;
        close(fds[0]);
        return announced;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char c;
    pollfd fd { fds[0], POLLIN, 0 };
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        announced.line += c;
    }
    close(fds[0]);
    return announced;
}

void stop_child(pid_t pid)
{
    // kill with pid 0 would signal the caller's whole process group, so a failed start ends here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace simhost::testing
