#include "zqxp/clipboard/x11_clipboard.h"

#include "support/channel.h"
#include "support/log.h"
#include "zqgeometry/ucstring.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

// Index:
//   - requests and replies between the main thread and the helper
//   - the X error handlers
//   - Worker: the helper thread's side (the connection, the window, the owned text)
//   - Service: the main thread's side (the thread, the channels, the self-pipe)
//   - X11Clipboard, the handles, and the process-wide service

namespace zqxp::clipboard {
namespace {

namespace uc = zqgeometry::ucstring;
using Clock = std::chrono::steady_clock;

// --- requests and replies -------------------------------------------------------------------

struct SetText {
    std::string text;
};
struct GetText {};
struct Request {
    std::variant<SetText, GetText> body;
    // The text read (empty after a write), or what went wrong.
    support::Sender<support::Result<std::string>> reply;
};

// --- X error handlers -----------------------------------------------------------------------

// Xlib's protocol error handler is one for the whole process, and its default ends the
// process. Ours takes the errors of the helper's connection and hands every other
// connection's to the handler installed before it, so the host's own X use is unchanged.
std::atomic<Display*> SERVICE_DISPLAY { nullptr };
std::atomic<XErrorHandler> PREVIOUS_ERROR_HANDLER { nullptr };

int on_x_error(Display* display, XErrorEvent* event)
{
    if (display == SERVICE_DISPLAY.load()) {
        QVX_DEBUG("X error {} (request {}) on the clipboard's connection", static_cast<int>(event->error_code),
                  static_cast<int>(event->request_code));
        return 0;
    }
    const XErrorHandler previous = PREVIOUS_ERROR_HANDLER.load();
    return previous ? previous(display, event) : 0;
}

// Without it Xlib ends the process when the connection breaks.
void on_connection_lost(Display*, void* broken) { static_cast<std::atomic<bool>*>(broken)->store(true); }

// UTF-8 to Latin-1 for the STRING target: characters beyond U+00FF as '?'.
std::string to_latin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const uc::Decoded d = uc::decode_at(text, pos);
        pos += d.length;
        out += d.value <= 0xFF ? static_cast<char>(d.value) : '?';
    }
    return out;
}

std::string from_latin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        uc::append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string capped(std::string text)
{
    if (text.size() > MAX_TEXT_BYTES)
        text.resize(MAX_TEXT_BYTES); // the reader decodes lossily: a cut character is U+FFFD
    return text;
}

// --- the helper thread ----------------------------------------------------------------------

class Worker {
public:
    Worker(support::Receiver<Request> inbox, int wake_fd)
        : m_inbox(std::move(inbox))
        , m_wake_fd(wake_fd)
    {
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker()
    {
        if (m_display) {
            SERVICE_DISPLAY.store(nullptr);
            XCloseDisplay(m_display);
            restore_error_handler();
        }
        close(m_wake_fd);
    }

    // Connects and makes the window; the error says why not.
    support::Result<void> connect()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return support::make_error(std::string("cannot open the X display ") + XDisplayName(nullptr));
        XSetIOErrorExitHandler(m_display, on_connection_lost, &m_broken);
        SERVICE_DISPLAY.store(m_display);
        PREVIOUS_ERROR_HANDLER.store(XSetErrorHandler(on_x_error));
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, 0);
        const char* names[] = { "CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "INCR", "QVX_CLIPBOARD" };
        std::array<Atom, 6> atoms {};
        XInternAtoms(m_display, const_cast<char**>(names), 6, False, atoms.data());
        m_clipboard = atoms[0];
        m_targets = atoms[1];
        m_utf8_string = atoms[2];
        m_text = atoms[3];
        m_incr = atoms[4];
        m_property = atoms[5];
        XFlush(m_display);
        if (m_broken)
            return support::make_error("the X server closed the connection");
        return {};
    }

    // Until the main thread's end of the channel goes.
    void run()
    {
        while (true) {
            if (!m_broken)
                drain_events();
            if (!answer_requests())
                return;
            std::array<pollfd, 2> fds { { { m_wake_fd, POLLIN, 0 }, { -1, POLLIN, 0 } } };
            if (!m_broken)
                fds[1].fd = ConnectionNumber(m_display);
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                QVX_ERROR("Clipboard service stopped: poll failed: {}", std::strerror(errno));
                return;
            }
            if (fds[0].revents != 0)
                drain_wake_pipe();
        }
    }

private:
    void drain_wake_pipe() const
    {
        char bytes[64];
        while (read(m_wake_fd, bytes, sizeof bytes) > 0) {
        }
    }

    // False once the main thread has let go of the channel.
    bool answer_requests()
    {
        while (true) {
            auto request = m_inbox.try_recv();
            if (!request)
                return request.error() == support::TryRecvError::Empty;
            auto reply = std::visit([&](auto& body) { return handle(body); }, request->body);
            (void)request->reply.send(std::move(reply)); // the main thread may have stopped waiting
        }
    }

    support::Result<std::string> handle(SetText& request)
    {
        if (m_broken)
            return support::make_error("the connection to the X server was lost");
        m_owned = std::move(request.text);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        if (XGetSelectionOwner(m_display, m_clipboard) != m_window) {
            m_owned.reset();
            return support::make_error("the X server did not give the clipboard to the plug-in");
        }
        return std::string();
    }

    support::Result<std::string> handle(GetText&)
    {
        if (m_broken)
            return support::make_error("the connection to the X server was lost");
        const Window owner = XGetSelectionOwner(m_display, m_clipboard);
        if (owner == None)
            return support::make_error("the clipboard is empty");
        if (owner == m_window && m_owned)
            return capped(*m_owned);
        const auto deadline = Clock::now() + READ_TIMEOUT;
        for (const Atom target : { m_utf8_string, Atom { XA_STRING } }) {
            auto text = QVX_TRY(convert(target, deadline));
            if (text)
                return std::move(*text);
        }
        return support::make_error("the clipboard holds no text");
    }

    // The owner's text as `target`; none when the owner refuses that target.
    support::Result<std::optional<std::string>> convert(Atom target, Clock::time_point deadline)
    {
        XDeleteProperty(m_display, m_window, m_property);
        XConvertSelection(m_display, m_clipboard, target, m_property, m_window, CurrentTime);
        XFlush(m_display);
        const std::optional<XSelectionEvent> notify = wait_for_notify(target, deadline);
        if (m_broken)
            return support::make_error("the connection to the X server was lost");
        if (!notify)
            return support::make_error("the clipboard's owner did not answer within 250 ms");
        if (notify->property == None)
            return std::optional<std::string>();
        return read_property();
    }

    // The owner's answer for `target`. An answer for another target is a late one, to a request
    // given up on before (the UTF8_STRING an owner sends after the paste has moved on to
    // STRING, or after it timed out): taking it would read a property that belongs to no
    // request, or refuse this one for a target it does not concern.
    std::optional<XSelectionEvent> wait_for_notify(Atom target, Clock::time_point deadline)
    {
        while (!m_broken) {
            while (!m_broken && XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionNotify && event.xselection.requestor == m_window
                    && event.xselection.selection == m_clipboard && event.xselection.target == target)
                    return event.xselection;
                handle_event(event);
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
            if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return std::nullopt;
        }
        return std::nullopt;
    }

    support::Result<std::optional<std::string>> read_property()
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(m_display, m_window, m_property, 0, MAX_TEXT_BYTES / 4, True,
                                              AnyPropertyType, &type, &format, &items, &after, &data);
        const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
        if (status != Success || m_broken)
            return support::make_error("the clipboard's answer could not be read");
        if (type == m_incr)
            return support::make_error("the clipboard's owner sends its text in pieces (INCR), which is not read");
        if (format != 8)
            return std::optional<std::string>();
        std::string text(reinterpret_cast<const char*>(data), items);
        if (type == XA_STRING)
            text = from_latin1(text);
        return std::optional<std::string>(capped(std::move(text)));
    }

    void drain_events()
    {
        while (!m_broken && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle_event(event);
        }
    }

    void handle_event(const XEvent& event)
    {
        if (event.type == SelectionRequest)
            answer(event.xselectionrequest);
        else if (event.type == SelectionClear && event.xselectionclear.selection == m_clipboard)
            m_owned.reset(); // another program owns the clipboard now
    }

    // Another program asks for what the plug-in copied.
    void answer(const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = m_display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None; // refused, unless answered below
        // Old clients name no property: the target stands for it.
        const Atom property = request.property != None ? request.property : request.target;
        if (request.selection == m_clipboard && request.owner == m_window && m_owned) {
            if (request.target == m_targets) {
                const Atom targets[] = { m_targets, m_utf8_string, XA_STRING, m_text };
                XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 4);
                reply.xselection.property = property;
            } else if (request.target == m_utf8_string || request.target == m_text) {
                if (put_text(request.requestor, property, m_utf8_string, *m_owned))
                    reply.xselection.property = property;
            } else if (request.target == XA_STRING) {
                if (put_text(request.requestor, property, XA_STRING, to_latin1(*m_owned)))
                    reply.xselection.property = property;
            }
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
        XFlush(m_display);
    }

    // A text too long for one request would need INCR, which is not offered: refused.
    bool put_text(Window requestor, Atom property, Atom type, const std::string& text)
    {
        long max_units = XExtendedMaxRequestSize(m_display);
        if (max_units == 0)
            max_units = XMaxRequestSize(m_display);
        if (text.size() + 64 > static_cast<std::size_t>(max_units) * 4)
            return false;
        XChangeProperty(m_display, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        return true;
    }

    void restore_error_handler() const
    {
        // Put back the handler from before, unless someone installed theirs after ours.
        const XErrorHandler current = XSetErrorHandler(PREVIOUS_ERROR_HANDLER.load());
        if (current != on_x_error)
            XSetErrorHandler(current);
    }

    support::Receiver<Request> m_inbox;
    int m_wake_fd;
    Display* m_display = nullptr;
    std::atomic<bool> m_broken { false };
    Window m_window = None;
    Atom m_clipboard = None;
    Atom m_targets = None;
    Atom m_utf8_string = None;
    Atom m_text = None;
    Atom m_incr = None;
    Atom m_property = None;
    std::optional<std::string> m_owned; // what the plug-in copied, while it owns the clipboard
};

// --- the main thread's side -----------------------------------------------------------------

class Service {
public:
    [[nodiscard]] static support::Result<std::unique_ptr<Service>> start()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return support::make_error("no X display (DISPLAY is not set)");
        QVX_TRY_VOID(finish_stuck_start());
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return support::make_error(std::string("cannot make the wake-up pipe: ") + std::strerror(errno));
        auto [requests, inbox] = support::make_channel<Request>();
        auto [started, started_inbox] = support::make_channel<support::Result<void>>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // Owns the read end from here: the thread's state, or this scope when there is none.
        auto worker = std::make_unique<Worker>(std::move(inbox), fds[0]);
        std::thread thread;
        try {
            thread = std::thread([worker = std::move(worker), started = std::move(started), ended]() mutable {
                // The simulator's signals are for its own threads.
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                auto connected = worker->connect();
                const bool ok = connected.has_value();
                (void)started.send(std::move(connected));
                if (ok)
                    worker->run();
                worker.reset();
                ended->store(true);
            });
        } catch (const std::exception& e) {
            // Out of threads or memory: no clipboard, which the fields report; never an
            // exception into the host.
            close(fds[1]);
            return support::make_error(std::string("cannot start the clipboard's helper thread: ") + e.what());
        }
        // XOpenDisplay has no timeout of its own: a server that accepts the connection and
        // never answers (stopped, or wedged) would hold the main thread for good.
        auto connected = started_inbox.recv_for(CONNECT_TIMEOUT);
        if (!connected && !ended->load()) {
            close(fds[1]); // with `requests` gone too, a late connection ends the helper at once
            STUCK_START.emplace(StuckStart { std::move(thread), ended });
            return support::make_error("the X server did not answer within 1 s");
        }
        if (!connected || !*connected) {
            thread.join();
            close(fds[1]);
            if (!connected)
                return support::make_error("the clipboard's helper thread ended at once");
            return std::unexpected(std::move(connected->error()));
        }
        QVX_DEBUG("Clipboard service started on {}", display);
        return std::unique_ptr<Service>(new Service(std::move(requests), fds[1], std::move(thread)));
    }

    // A helper still inside XOpenDisplay from an earlier start that gave up on it. There is
    // only ever one helper: two would share the process-wide X error handler. Joined once it
    // has ended; until then no service starts.
    [[nodiscard]] static support::Result<void> finish_stuck_start()
    {
        if (!STUCK_START)
            return {};
        if (!STUCK_START->ended->load())
            return support::make_error("the X server has not yet answered an earlier connection");
        STUCK_START->thread.join();
        STUCK_START.reset();
        return {};
    }

    // At stop: a stuck helper is waited for as long as any reply, then left to end by itself
    // (joining it could hold the simulator's stop for good).
    static void release_stuck_start()
    {
        if (!STUCK_START)
            return;
        const auto deadline = Clock::now() + REPLY_TIMEOUT;
        while (!STUCK_START->ended->load() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (STUCK_START->ended->load()) {
            STUCK_START->thread.join();
        } else {
            QVX_ERROR("The clipboard's helper thread is still waiting for the X server; it is left to end by itself");
            STUCK_START->thread.detach();
        }
        STUCK_START.reset();
    }

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service()
    {
        m_requests.reset(); // the helper sees the channel closed ...
        wake();             // ... as soon as it wakes
        m_thread.join();
        close(m_wake_fd);
        QVX_DEBUG("Clipboard service stopped");
    }

    [[nodiscard]] support::Result<std::string> call(std::variant<SetText, GetText> body)
    {
        auto [reply, reply_inbox] = support::make_channel<support::Result<std::string>>();
        if (!m_requests->send(Request { std::move(body), std::move(reply) }))
            return support::make_error("the clipboard service has stopped");
        wake();
        auto answer = reply_inbox.recv_for(REPLY_TIMEOUT);
        if (!answer)
            return support::make_error("the clipboard service did not answer");
        return std::move(*answer);
    }

private:
    Service(support::Sender<Request> requests, int wake_fd, std::thread thread)
        : m_requests(std::move(requests))
        , m_wake_fd(wake_fd)
        , m_thread(std::move(thread))
    {
    }

    void wake() const
    {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        while (write(m_wake_fd, &byte, 1) < 0 && errno == EINTR) {
        }
    }

    struct StuckStart {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Main thread only, as the service itself.
    static inline std::optional<StuckStart> STUCK_START;

    std::optional<support::Sender<Request>> m_requests;
    int m_wake_fd;
    std::thread m_thread;
};

// The process-wide service; main thread only.
std::shared_ptr<Service> SERVICE;

class X11Clipboard final : public Clipboard {
public:
    explicit X11Clipboard(std::weak_ptr<Service> service)
        : m_service(std::move(service))
    {
    }
    support::Result<void> set_text(std::string_view text) override
    {
        auto service = m_service.lock();
        if (!service)
            return support::make_error("the clipboard service has stopped");
        QVX_TRY(service->call(SetText { std::string(text) }));
        return {};
    }
    support::Result<std::string> get_text() override
    {
        auto service = m_service.lock();
        if (!service)
            return support::make_error("the clipboard service has stopped");
        return service->call(GetText {});
    }

private:
    std::weak_ptr<Service> m_service;
};

} // namespace

support::Result<SharedClipboard> open_clipboard()
{
    if (!SERVICE)
        SERVICE = QVX_TRY(Service::start());
    return SharedClipboard(support::Shared<X11Clipboard>::make(std::weak_ptr<Service>(SERVICE)));
}

void release_clipboard_service()
{
    {
        std::shared_ptr<Service> stopping = std::move(SERVICE);
    }
    Service::release_stuck_start();
}

} // namespace zqxp::clipboard
