// The clipboard service under the test's own X server, against xclip and a silent owner, and
// the text field's Control+C and Control+V through it.
#include "simhost/testing/host_test.h"
#include "simhost/testing/x_server.h"
#include "zqxp/clipboard/x11_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/widgets/text_field.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zqxp::clipboard {
namespace {

using xplane_ui::KEY_FLAG_CONTROL;
using xplane_ui::KEY_FLAG_DOWN;
using xplane_ui::widgets::TextFieldWidget;
namespace vk = xplane_ui::widgets::vk;

// A program's exit status and what it wrote to standard output.
struct Ran {
    int status = -1;
    std::string output;
};

// Runs a program with `input` on its standard input; waits for it to exit.
Ran run(std::vector<std::string> argv, const std::string& input = "")
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    Ran ran;
    if (spawned == 0) {
        (void)!write(in[1], input.data(), input.size());
        close(in[1]);
        char buf[4096];
        // xclip -i leaves a child serving the selection, which keeps the pipe open: read
        // only until the program itself has exited and the pipe has nothing more.
        while (true) {
            pollfd fd { out[0], POLLIN, 0 };
            if (poll(&fd, 1, 200) <= 0) {
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child) {
                    ran.status = status;
                    break;
                }
                continue;
            }
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) {
                waitpid(child, &ran.status, 0);
                break;
            }
            ran.output.append(buf, static_cast<std::size_t>(n));
        }
    } else {
        close(in[1]);
    }
    close(out[0]);
    return ran;
}

class X11Clipboard : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        release_clipboard_service();
        font::release_fonts();
        HostTest::TearDown();
    }
    static Ran xclip_out(const char* target = "UTF8_STRING")
    {
        return run({ "xclip", "-selection", "clipboard", "-t", target, "-o" });
    }

    simhost::testing::XServer x;
    testing::GlRecorder gl; // the fonts' textures and the fields' buffers
    testing::LogCapture log;
};

// Sends one key to the field and evaluates the answer.
void press(const support::Shared<TextFieldWidget>& field, int flags, std::uint8_t virtual_key)
{
    auto response = (*field.try_borrow_mut())->key_press(0, flags | KEY_FLAG_DOWN, virtual_key);
    (void)std::move(response).evaluate();
}

TEST_F(X11Clipboard, ControlCThenXclipPrintsTheSelection)
{
    auto field = TextFieldWidget::create();
    ASSERT_TRUE(field) << field.error().full();
    {
        auto f = *(*field).try_borrow_mut();
        f->set_contents("héllo wörld");
    }
    for (int i = 0; i < 5; ++i)
        press(*field, xplane_ui::KEY_FLAG_SHIFT, vk::RIGHT); // [0, 5)
    press(*field, KEY_FLAG_CONTROL, vk::C);
    EXPECT_EQ(xclip_out().output, "héllo");
    EXPECT_EQ(xclip_out("TEXT").output, "héllo");
    EXPECT_EQ(xclip_out("STRING").output, "h\xE9llo");
    const std::string targets = xclip_out("TARGETS").output;
    for (const char* target : { "TARGETS", "UTF8_STRING", "STRING", "TEXT" })
        EXPECT_NE(targets.find(target), std::string::npos) << targets;

    // Pasting what the plug-in owns reads its own copy.
    press(*field, KEY_FLAG_CONTROL, vk::V);
    EXPECT_EQ((*field->try_borrow())->contents(), "héllo wörld");
}

TEST_F(X11Clipboard, XclipInThenControlVInsertsIt)
{
    auto field = TextFieldWidget::create();
    ASSERT_TRUE(field) << field.error().full();
    (*(*field).try_borrow_mut())->set_contents("[]");
    press(*field, 0, vk::RIGHT); // caret at 1
    ASSERT_EQ(run({ "xclip", "-selection", "clipboard", "-i" }, "from xclip ✓\nline two").status, 0);
    press(*field, KEY_FLAG_CONTROL, vk::V);
    // One line: the line break goes.
    EXPECT_EQ((*field->try_borrow())->contents(), "[from xclip ✓line two]");
    EXPECT_EQ((*field->try_borrow())->selection_start(), 21u);

    // A Latin-1 text offered only as STRING arrives as UTF-8.
    ASSERT_EQ(run({ "xclip", "-selection", "clipboard", "-t", "STRING", "-i" }, "caf\xE9").status, 0);
    (*(*field).try_borrow_mut())->set_contents("");
    press(*field, KEY_FLAG_CONTROL, vk::V);
    EXPECT_EQ((*field->try_borrow())->contents(), "café");
}

TEST_F(X11Clipboard, AnOwnerThatDoesNotAnswerLeavesTheFieldAsItWas)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window silent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), silent, CurrentTime);
    XSync(other, False); // and never reads its events

    auto field = TextFieldWidget::create();
    ASSERT_TRUE(field) << field.error().full();
    (*(*field).try_borrow_mut())->set_contents("kept");
    press(*field, KEY_FLAG_CONTROL, vk::A);
    press(*field, KEY_FLAG_CONTROL, vk::V);
    EXPECT_TRUE(log.contains(
        "ERROR - Error accessing clipboard contents: the clipboard's owner did not answer within 250 ms"));
    auto f = *field->try_borrow();
    EXPECT_EQ(f->contents(), "kept");
    EXPECT_EQ(f->selection_end(), 4u);
    XCloseDisplay(other);
}

// An owner that first sends an answer for a target nobody asked (as a late answer to an
// earlier request arrives), with a property holding something else, then the real one.
TEST_F(X11Clipboard, OnlyTheAnswerForTheTargetAskedIsTaken)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, clipboard, owner, CurrentTime);
    XSync(other, False);
    std::atomic<bool> stop { false };
    std::thread serving([&] {
        auto notify = [&](const XSelectionRequestEvent& request, Atom target, Atom type, std::string_view text) {
            XChangeProperty(other, request.requestor, request.property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            XEvent reply {};
            reply.xselection = { .type = SelectionNotify, .display = other, .requestor = request.requestor,
                                 .selection = request.selection, .target = target, .property = request.property,
                                 .time = request.time };
            XSendEvent(other, request.requestor, False, NoEventMask, &reply);
            XFlush(other);
        };
        while (!stop) {
            pollfd fd { ConnectionNumber(other), POLLIN, 0 };
            if (XPending(other) == 0 && poll(&fd, 1, 20) <= 0)
                continue;
            XEvent event;
            XNextEvent(other, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.target == utf8) {
                notify(request, XA_STRING, XA_STRING, "stale");
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                notify(request, utf8, utf8, "fresh \u00e4");
            } else if (request.target == XA_STRING) {
                notify(request, XA_STRING, XA_STRING, "asked for STRING");
            }
        }
    });

    auto clip = open_clipboard();
    ASSERT_TRUE(clip) << clip.error().full();
    auto text = (*clip->try_borrow_mut())->get_text();
    stop = true;
    serving.join();
    XCloseDisplay(other);
    ASSERT_TRUE(text) << text.error().full();
    EXPECT_EQ(*text, "fresh \u00e4");
}

TEST_F(X11Clipboard, EveryHandleIsOnTheOneServiceUntilItIsReleased)
{
    auto first = open_clipboard();
    auto second = open_clipboard();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->same_as(*second));
    ASSERT_TRUE((*first->try_borrow_mut())->set_text("shared"));
    EXPECT_EQ((*second->try_borrow_mut())->get_text().value_or("?"), "shared");

    release_clipboard_service();
    auto after = (*first->try_borrow_mut())->get_text();
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().full(), "the clipboard service has stopped");
    // The owner went with the service; a new service starts on the next open.
    auto again = open_clipboard();
    ASSERT_TRUE(again);
    EXPECT_EQ((*again->try_borrow_mut())->get_text().error().full(), "the clipboard is empty");
}

TEST(X11ClipboardWithoutDisplay, FieldsCannotBeCreated)
{
    const char* saved = std::getenv("DISPLAY");
    const std::optional<std::string> display = saved ? std::optional<std::string>(saved) : std::nullopt;
    unsetenv("DISPLAY");
    auto field = TextFieldWidget::create();
    ASSERT_FALSE(field);
    EXPECT_EQ(field.error().full(), "Error creating clipboard: no X display (DISPLAY is not set)");

    setenv("DISPLAY", ":a-display-that-does-not-exist", 1);
    auto refused = open_clipboard();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().full(), "cannot open the X display :a-display-that-does-not-exist");
    if (display)
        setenv("DISPLAY", display->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// Sets DISPLAY for the scope, and puts back what it was.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& value)
    {
        if (const char* saved = std::getenv("DISPLAY"))
            m_saved = saved;
        setenv("DISPLAY", value.c_str(), 1);
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;
    ~DisplayVariable()
    {
        if (m_saved)
            setenv("DISPLAY", m_saved->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> m_saved;
};

// A display whose server takes the connection and never answers it (a stopped or wedged
// server): Xlib's local transport connects to this abstract socket first, and nothing
// accepts the connection.
TEST(X11ClipboardSilentServer, TheWaitForTheConnectionIsBounded)
{
    testing::LogCapture log;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const std::string number = std::to_string(3000 + getpid() % 30000);
    const std::string name = std::string(1, '\0') + "/tmp/.X11-unix/X" + number;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), length), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener, 4), 0);
    DisplayVariable display(":" + number);

    auto opened = open_clipboard();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().full(), "the X server did not answer within 1 s");
    // One helper at a time: none starts while the first still waits.
    auto again = open_clipboard();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().full(), "the X server has not yet answered an earlier connection");

    close(listener); // the waiting connection is refused at last; the helper ends
    release_clipboard_service();
    EXPECT_FALSE(log.contains("left to end by itself"));
    auto later = open_clipboard();
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().full().rfind("cannot open the X display :", 0), 0u) << later.error().full();
}

// A process out of room for another thread's stack: the open fails with an error where
// std::thread would have thrown into the caller. Forked, as the limit is the process's.
TEST(X11ClipboardWithoutThreads, AThreadThatCannotStartIsAnError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    DisplayVariable display(":a-display-that-does-not-exist");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream status("/proc/self/statm");
        unsigned long pages = 0;
        status >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit { now + (2u << 20), now + (2u << 20) }; // far less than a thread's stack
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        try {
            auto opened = open_clipboard();
            _exit(!opened && opened.error().full().starts_with("cannot start the clipboard's helper thread: ") ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the error expected; 2: an exception came out";
#endif
}

} // namespace
} // namespace zqxp::clipboard
