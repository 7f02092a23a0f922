/*
 * Keeps one simulated X-Plane running in the process and drives it frame by frame. Construction
 * publishes the object through ACTIVE_HOST, then start() builds the registries, fills them from
 * the X-Plane folder, the fixtures and the synthetic names, and brings the display up. After that
 * the free lookup functions lead to the same registries that Host's own members read and change.
 * Work that should not run inside a plug-in's callback is only noted down: messages wait in
 * m_queued for the next frame, and a plug-in reload waits for after_host_call, which follows the
 * members that run frames, messages, menu clicks and commands.
 */
#include "simhost/host.h"

#include "simhost/commands.h"
#include "simhost/context.h"
#include "simhost/data_access.h"
#include "simhost/menus.h"
#include "simhost/plugins.h"
#include "simhost/processing.h"
#include "simhost/registries.h"
#include "simhost/utilities.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace simhost {
namespace {

// Does not own the host. It is a plain pointer without a lock, set and cleared by Host's
// constructor and destructor.
Host* ACTIVE_HOST = nullptr;

// libGL stays loaded for the whole process: a plug-in that opens it, looks its functions up
// and closes it again must not see the library unmapped under its saved pointers.
void pin_libgl()
{
    // The initializer of a static local runs once, so only the first host opens the library. A
    // failure is kept as well: later hosts neither try again nor repeat the message.
    static void* const LIBGL = [] {
        void* handle = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
        if (!handle)
            std::fprintf(stderr, "simhost: libGL.so.1 not loaded (%s); plug-ins get no OpenGL\n", dlerror());
        return handle;
    }();
    (void)LIBGL;
}

// Falls back in steps: the usual Cessna, then whichever .acf the directory walk meets first, then
// the Cessna's path even though no file is there. The result is therefore never empty, but it need
// not exist.
std::filesystem::path find_users_aircraft(const std::filesystem::path& root)
{
    auto preferred = root / "Aircraft" / "Laminar Research" / "Cessna 172 SP" / "Cessna_172SP.acf";
    if (std::filesystem::exists(preferred))
        return preferred;
    // With the error code the walk does not throw: a missing Aircraft folder or a failed step sets
    // ec, which ends the loop and leads to the fallback.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / "Aircraft", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".acf")
            return it->path();
    }
    return preferred;
}

// std::to_chars without a precision writes the shortest text that reads back as the same T. The
// type matters: a float 0.1 gives "0.1", while the same value widened to double would show its
// rounding error in many digits.
template<typename T>
std::string number_text(T value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc {} ? std::string(buffer, end) : std::string("?");
}

// Accepts a number only when it fills the whole text, apart from spaces around it. As an int, " 42
// " gives 42, while "1.5" stops at the point and is refused; empty text and values out of T's
// range are refused too.
template<typename T>
std::optional<T> parse_number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T value {};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "[1, 2, 3]" or "1,2,3".
template<typename T>
std::optional<std::vector<T>> parse_list(std::string_view text)
{
    if (text.starts_with('['))
        text.remove_prefix(1);
    if (text.ends_with(']'))
        text.remove_suffix(1);
    // Nothing between the brackets is a valid, empty list. This has to be settled before the loop,
    // where an empty item is an error: "[]" succeeds, "1,,2" and "1," do not.
    std::vector<T> out;
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return out;
    // Takes one item per round. For "1, 2" the first comma is at 1, so "1" is parsed and " 2"
    // remains; the next search finds no comma, substr(0, npos) takes all that is left, and the
    // list is complete.
    while (true) {
        auto comma = text.find(',');
        auto value = parse_number<T>(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        out.push_back(*value);
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

template<typename T>
std::string list_text(const std::vector<T>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ", ";
        out += number_text(values[i]);
    }
    return out + "]";
}

} // namespace

support::Result<FakePlugin> make_fake_plugin(const std::filesystem::path& xplane_folder, std::string name,
                                             std::string signature, std::string description, std::string folder_name)
{
    // Both may come from the command line: they name one folder, never a path.
    std::string folder = (folder_name.empty() ? signature : folder_name).substr(0, 100);
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes beyond ASCII. Separators become '_', so "a/b" names the single folder
    // "a_b".
    for (auto& c : folder)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // Catches an empty name as well as one made only of dots, which the replacement above lets
    // through: ".." would climb out of the plugins folder and becomes "plugin..".
    if (folder.find_first_not_of('.') == std::string::npos)
        folder = "plugin" + folder;
    auto root = std::filesystem::absolute(xplane_folder).lexically_normal();
    auto dir = root / "Resources" / "plugins" / folder / "lin_x64";
    auto file = dir / (folder + ".xpl");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "Stand-in binary of the fake plug-in " << signature << "; not a program.\n";
    out.close();
    // The stream is closed before it is tested, so that a failure while flushing the last bytes
    // counts too. When the folder could not be made, its error is the one reported, as the more
    // telling cause.
    if (ec || !out)
        return std::unexpected(support::Error(ec ? ec.message() : "cannot write the file")
                                   .context("writing fake plug-in " + file.string()));
    return FakePlugin { std::move(name), file.string(), std::move(signature), std::move(description) };
}

support::Result<FakePlugin> fake_plugin_with_bad_description(const std::filesystem::path& xplane_folder)
{
    return make_fake_plugin(xplane_folder, "Broken Text", "com.example.broken_text", "Bad bytes \xff\xfe here \xc3");
}

// Reads the whole file, rebuilds it in memory and writes it back. A missing file is an error and
// is not created; only a missing line is added.
support::Result<void> write_pixel_multiplier(const std::filesystem::path& xplane_folder, float pixels_per_boxel)
{
    auto path = xplane_folder / "Output" / "preferences" / "Miscellaneous.prf";
    auto fail = [&](std::string why) {
        return std::unexpected(support::Error(std::move(why)).context("setting the UI scale in " + path.string()));
    };
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return fail("cannot read the file");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Every line beginning "pixel_multiplier" says the new value; without one it is added.
    std::string line = fmt::format("pixel_multiplier {}", pixels_per_boxel);
    std::string out;
    bool written = false;
    // Copies line by line and keeps a '\r' where the old line had one. Each line is written with
    // '\n', so "a\nb" comes out as "a\nb\n", while "a\n" stays as it is: start is then 2, the
    // text's size, and the loop ends without an extra blank line.
    for (std::size_t start = 0; start < text.size();) {
        auto end = std::min(text.find('\n', start), text.size());
        std::string_view current(text.data() + start, end - start);
        bool cr = current.ends_with('\r');
        out += current.starts_with("pixel_multiplier") ? line + (cr ? "\r" : "") : std::string(current);
        written = written || current.starts_with("pixel_multiplier");
        out += '\n';
        start = end + 1;
    }
    if (!written)
        out += line + "\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file)
        return fail("cannot write the file");
    return {};
}

Host* host_for(const char* function)
{
    if (ACTIVE_HOST)
        return ACTIVE_HOST;
    // One count is shared by all functions, so code that keeps calling without a host prints ten
    // lines in total, not ten per function.
    static int complaints = 0;
    if (complaints++ < 10)
        std::fprintf(stderr, "simhost: %s called with no host running\n", function);
    return nullptr;
}

Host* Host::active() { return ACTIVE_HOST; }

CommandRegistry* commands_for(const char* function)
{
    auto* host = host_for(function);
    return host ? &host->commands() : nullptr;
}

FlightLoops* flight_loops_for(const char* function)
{
    auto* host = host_for(function);
    return host ? &host->flight_loops() : nullptr;
}

MenuTree* menus_for(const char* function)
{
    auto* host = host_for(function);
    return host ? &host->menus() : nullptr;
}

// Unlike the lookups above it says nothing when no host runs, so it suits callers for which that
// is an ordinary case.
DataRegistry* active_datarefs() { return ACTIVE_HOST ? &ACTIVE_HOST->datarefs() : nullptr; }

void report(std::string text)
{
    if (ACTIVE_HOST)
        ACTIVE_HOST->report(std::move(text));
    else
        std::fprintf(stderr, "simhost: %s\n", text.c_str());
}

void queue_message(int message, bool to_subscribers_only)
{
    if (ACTIVE_HOST)
        ACTIVE_HOST->queue_message(message, to_subscribers_only);
}

Host::Host(HostConfig config)
    : m_config(std::move(config))
{
    if (ACTIVE_HOST)
        throw std::logic_error("simhost: only one Host may exist at a time");
    // Set before start(), so that free functions called during start-up already find this host. If
    // start() throws, the destructor of the unfinished object does not run; without the reset in
    // the handler the pointer would dangle and every later Host would be refused.
    ACTIVE_HOST = this;
    try {
        start();
    } catch (...) {
        ACTIVE_HOST = nullptr;
        throw;
    }
}

void Host::start()
{
    pin_libgl();
    // Written as a negated range so that NaN, for which every comparison is false, is replaced as
    // well. The corrected value goes back into m_config, where run_frames and run_until read it.
    if (!(m_config.frame_step > 0 && m_config.frame_step < 3600)) {
        report("frame step " + number_text(m_config.frame_step) + " s is not a positive time; using 1/60 s");
        m_config.frame_step = 1.0f / 60.0f;
    }

    // Normalizing "examples/xplane/" keeps the slash at the end, which leaves the path without a
    // file name; taking the parent removes it. system_path() puts one back.
    m_root = std::filesystem::absolute(m_config.xplane_folder).lexically_normal();
    if (!m_root.has_filename())
        m_root = m_root.parent_path();
    auto log_folder = m_config.log_folder.empty() ? m_root : m_config.log_folder;
    m_log = std::make_unique<HostLog>(log_folder / "Log.txt");
    m_datarefs = std::make_unique<DataRegistry>();
    m_commands = std::make_unique<CommandRegistry>();
    m_flight_loops = std::make_unique<FlightLoops>();
    m_menus = std::make_unique<MenuTree>(m_config.refused_menus);
    m_plugins = std::make_unique<PluginTable>();

    m_datarefs->load_simulator_datarefs(m_root / "Resources" / "plugins" / "DataRefs.txt", m_config.fixtures);
    m_commands->load_commands_txt(m_root / "Resources" / "plugins" / "Commands.txt");
    if (m_config.fixtures)
        m_datarefs->add_ticking_fixtures(m_config.ticking);
    // Takes the count by reference, so a refused number is also set to 0 in m_config and config()
    // shows what was really added.
    auto synthetic = [&](int& count, const char* what) {
        if (count < 0 || count > MAX_SYNTHETIC) {
            report(std::string("synthetic ") + what + ": " + std::to_string(count) + " is not 0 to "
                   + std::to_string(MAX_SYNTHETIC) + "; using none");
            count = 0;
        }
        return count;
    };
    m_datarefs->add_synthetic(synthetic(m_config.synthetic_datarefs, "datarefs"));
    m_commands->add_synthetic(synthetic(m_config.synthetic_commands, "commands"));
    // Assigned directly and not through set_users_aircraft: the aircraft present at start queues
    // no message and does not count as one that was set.
    m_users_aircraft = find_users_aircraft(m_root);

    PluginEntry xplane;
    xplane.kind = PluginEntry::Kind::XPlane;
    xplane.name = "X-Plane";
    xplane.path = (m_root / "X-Plane-x86_64").string();
    xplane.signature = "xplane";
    xplane.description = "X-Plane";
    m_plugins->add(std::move(xplane));
    for (const auto& fake : m_config.fake_plugins) {
        // A missing file is only reported; the plug-in enters the table all the same.
        if (std::error_code ec; !std::filesystem::is_regular_file(fake.path, ec))
            report("fake plug-in " + fake.signature + " has no file at " + fake.path);
        PluginEntry entry;
        entry.kind = PluginEntry::Kind::Fake;
        entry.name = fake.name;
        entry.path = fake.path;
        entry.signature = fake.signature;
        entry.description = fake.description;
        entry.enabled = true;
        m_plugins->add(std::move(entry));
    }

    // Without a display the host still runs its frames: run_frames leaves out draw_frame but keeps
    // everything else, key repeat included.
    m_display_up = display::init(m_config.display);
    if (!m_display_up)
        report("the display could not be set up; running without it");
}

Host::~Host()
{
    // Walks a copy of the list backwards, because unload_plugin works on the table the list came
    // from. The display and ACTIVE_HOST outlast the unloading, so XPLM calls that a plug-in makes
    // while it is being stopped still reach a live host.
    auto loaded = m_plugins->loaded();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        unload_plugin(*it);
    display::shutdown();
    ACTIVE_HOST = nullptr;
}

std::optional<XPLMPluginID> Host::find_plugin(std::string_view signature) const
{
    auto* entry = m_plugins->by_signature(signature);
    return entry ? std::optional(entry->id) : std::nullopt;
}

bool Host::feature_enabled(XPLMPluginID id, std::string_view feature) const
{
    auto* entry = m_plugins->by_id(id);
    return entry && entry->features.contains(feature);
}

std::optional<PluginIdentity> Host::plugin_identity(XPLMPluginID id) const
{
    auto* entry = m_plugins->by_id(id);
    if (!entry || entry->kind != PluginEntry::Kind::Loaded)
        return std::nullopt;
    return PluginIdentity { entry->name, entry->signature, entry->description, entry->start_result,
                            entry->enable_result };
}

void Host::run_frames(int count)
{
    for (int i = 0; i < count; ++i) {
        // Counted first, so the fixtures see frame 1 in the first frame and frame_count() already
        // includes the frame in progress when a callback asks.
        ++m_frames;
        deliver_queued_messages();
        // Repeated between the stages so that a reload asked for in one stage is done before the
        // next begins. The flight loops are one stage: a reload requested by one of them waits
        // until run_frame has returned.
        after_host_call();
        m_commands->on_frame();
        m_datarefs->on_frame(m_frames);
        m_flight_loops->run_frame(m_config.frame_step);
        after_host_call();
        display::advance_key_repeat(m_config.frame_step);
        after_host_call();
        if (m_display_up)
            display::draw_frame();
        after_host_call();
    }
}

support::Result<WaitStats> Host::run_until(const std::function<bool()>& predicate, int max_frames,
                                           std::string_view what, Pacing pacing)
{
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto frame_time = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_config.frame_step));
    auto frame_start = start;
    WaitStats stats;
    while (!predicate()) {
        // The limit is tested after the predicate, so a condition reached in the last permitted
        // frame still succeeds. With max_frames 0 or below, the predicate is checked once and no
        // frame runs.
        if (stats.frames >= std::max(max_frames, 0)) {
            char seconds[32];
            double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            auto [end, ec] = std::to_chars(seconds, seconds + sizeof seconds, elapsed, std::chars_format::fixed, 2);
            return std::unexpected(support::Error("not reached after " + std::to_string(stats.frames) + " frames ("
                                                  + std::string(seconds, end) + " s)")
                                       .context("waiting for " + std::string(what)));
        }
        // Sleeps before a frame and not after it, so a condition that has just become true returns
        // at once. The target counts from the start of the previous frame: with a step of 1/60 s,
        // a frame that took 5 ms is followed by a wait of about 12 ms, and a slower one by none.
        if (pacing == Pacing::RealTime && stats.frames > 0)
            std::this_thread::sleep_until(frame_start + frame_time);
        frame_start = Clock::now();
        run_frames(1);
        ++stats.frames;
    }
    stats.wall_time = Clock::now() - start;
    return stats;
}

std::int64_t Host::frame_count() const { return m_frames; }

float Host::elapsed_time() const { return static_cast<float>(m_flight_loops->now()); }

void Host::queue_message(int message, bool to_subscribers_only)
{
    // Several causes in one frame make one message.
    for (const auto& queued : m_queued)
        if (queued.message == message)
            return;
    m_queued.push_back({ message, to_subscribers_only });
}

void Host::deliver_queued_messages()
{
    // Empties the queue before delivering. A message queued by a receiver then lands in the fresh
    // m_queued and goes out next frame; adding to the vector being walked would invalidate the
    // loop.
    auto queued = std::exchange(m_queued, {});
    for (const auto& q : queued) {
        if (q.message == XPLM_MSG_DATAREFS_ADDED) {
            // Receivers get a pointer to this local, which is valid only during the call.
            int count = m_datarefs->count();
            for (auto id : m_plugins->enabled_loaded())
                if (feature_enabled(id, "XPLM_WANTS_DATAREF_NOTIFICATIONS"))
                    send_message_to(id, XPLM_PLUGIN_XPLANE, q.message, &count);
        } else {
            // 102 and 104 carry 0: the user's aircraft, or nothing.
            send_message(XPLM_PLUGIN_XPLANE, q.message, nullptr);
        }
    }
}

void Host::send_message(XPLMPluginID from, int message, void* param)
{
    for (auto id : m_plugins->enabled_loaded())
        send_message_to(id, from, message, param);
}

void Host::send_message_to(XPLMPluginID to, XPLMPluginID from, int message, void* param)
{
    // Looked up for every recipient, because the after_host_call below may reload plug-ins between
    // two of them. An id that is gone, disabled or not a loaded plug-in is skipped without a
    // report.
    auto* entry = m_plugins->by_id(to);
    if (!entry || entry->kind != PluginEntry::Kind::Loaded || !entry->enabled || !entry->receive)
        return;
    auto receive = entry->receive;
    {
        // The scope ends before after_host_call, which does nothing while current_plugin() still
        // names a plug-in.
        CallingPlugin calling(to);
        receive(from, message, param);
    }
    after_host_call();
}

void Host::enter_vr()
{
    if (display::vr_enabled())
        return;
    display::set_vr_enabled(true);
    send_message(XPLM_PLUGIN_XPLANE, XPLM_MSG_ENTERED_VR);
}

void Host::exit_vr()
{
    if (!display::vr_enabled())
        return;
    send_message(XPLM_PLUGIN_XPLANE, XPLM_MSG_EXITING_VR);
    display::set_vr_enabled(false);
}

support::Result<void> Host::click_menu(std::string_view path)
{
    auto result = m_menus->click(path);
    after_host_call();
    return result;
}

std::string Host::dump_menus() const { return m_menus->dump(); }

std::optional<std::string> Host::dataref_text(std::string_view name) const
{
    XPLMDataRef ref = m_datarefs->find(name);
    if (!ref)
        return std::nullopt;
    // The types are a bit mask and the first match in this order wins: bytes, int array, float
    // array, double, float, int. A dataref offering both int and float is therefore shown as a
    // float. set_dataref chooses in the same order.
    int types = XPLMGetDataRefTypes(ref);
    if (types & xplmType_Data) {
        // A read with a null buffer asks for the size. Negative answers become 0, since converted
        // to std::size_t they would turn into an enormous length.
        std::vector<char> bytes(static_cast<std::size_t>(std::max(XPLMGetDatab(ref, nullptr, 0, 0), 0)));
        int n = XPLMGetDatab(ref, bytes.data(), 0, static_cast<int>(bytes.size()));
        std::string text(bytes.data(), static_cast<std::size_t>(std::max(n, 0)));
        return text.substr(0, text.find('\0'));
    }
    if (types & xplmType_IntArray) {
        std::vector<int> values(static_cast<std::size_t>(std::max(XPLMGetDatavi(ref, nullptr, 0, 0), 0)));
        values.resize(static_cast<std::size_t>(std::max(XPLMGetDatavi(ref, values.data(), 0, static_cast<int>(values.size())), 0)));
        return list_text(values);
    }
    if (types & xplmType_FloatArray) {
        std::vector<float> values(static_cast<std::size_t>(std::max(XPLMGetDatavf(ref, nullptr, 0, 0), 0)));
        values.resize(static_cast<std::size_t>(std::max(XPLMGetDatavf(ref, values.data(), 0, static_cast<int>(values.size())), 0)));
        return list_text(values);
    }
    if (types & xplmType_Double)
        return number_text(XPLMGetDatad(ref));
    if (types & xplmType_Float)
        return number_text(XPLMGetDataf(ref));
    return number_text(XPLMGetDatai(ref));
}

std::optional<std::string> Host::dataref_bytes(std::string_view name) const
{
    XPLMDataRef ref = m_datarefs->find(name);
    if (!ref || !(XPLMGetDataRefTypes(ref) & xplmType_Data))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(std::max(XPLMGetDatab(ref, nullptr, 0, 0), 0)), '\0');
    int n = XPLMGetDatab(ref, bytes.data(), 0, static_cast<int>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(bytes.size()))));
    return bytes;
}

support::Result<void> Host::set_dataref(std::string_view name, std::string_view value)
{
    XPLMDataRef ref = m_datarefs->find(name);
    auto* e = m_datarefs->entry(ref);
    std::string what = "setting dataref " + std::string(name);
    auto fail = [&](std::string reason) { return std::unexpected(support::Error(std::move(reason)).context(what)); };
    if (!e)
        return fail("unknown dataref");
    if (e->orphaned)
        return fail("orphaned dataref");
    // Only a plug-in's dataref is held to its writable flag.
    if (!e->host_storage && !e->writable)
        return fail("not writable");
    // X-Plane changes its own values even when plug-ins may not: write host storage directly.
    if (e->types & xplmType_Data) {
        if (e->host_storage) {
            // Clears the old text first: writing "ab" over "wxyz" must leave "ab" and zeros, not
            // "abyz". Text longer than the storage is cut, as the length of the data does not
            // change here.
            std::fill(e->bytes.begin(), e->bytes.end(), 0);
            std::copy_n(value.begin(), std::min(value.size(), e->bytes.size()), e->bytes.begin());
        } else {
            std::string copy(value);
            XPLMSetDatab(ref, copy.data(), 0, static_cast<int>(copy.size()));
        }
    } else if (e->types & xplmType_IntArray) {
        auto values = parse_list<int>(value);
        if (!values)
            return fail("not a list of integers: " + std::string(value));
        // Host storage keeps its length and the items not given: "[5]" written to [1, 2, 3] leaves
        // [5, 2, 3], and surplus items are dropped. The list was parsed in full beforehand, so a
        // bad item changes nothing.
        if (e->host_storage)
            std::copy_n(values->begin(), std::min(values->size(), e->ints.size()), e->ints.begin());
        else
            XPLMSetDatavi(ref, values->data(), 0, static_cast<int>(values->size()));
    } else if (e->types & xplmType_FloatArray) {
        auto values = parse_list<float>(value);
        if (!values)
            return fail("not a list of numbers: " + std::string(value));
        if (e->host_storage)
            std::copy_n(values->begin(), std::min(values->size(), e->floats.size()), e->floats.begin());
        else
            XPLMSetDatavf(ref, values->data(), 0, static_cast<int>(values->size()));
    } else if (e->types & (xplmType_Double | xplmType_Float)) {
        auto number = parse_number<double>(value);
        if (!number)
            return fail("not a number: " + std::string(value));
        if (e->host_storage)
            e->scalar = *number;
        else if (e->types & xplmType_Double)
            XPLMSetDatad(ref, *number);
        else
            XPLMSetDataf(ref, static_cast<float>(*number));
    } else if (e->types & xplmType_Int) {
        auto number = parse_number<int>(value);
        if (!number)
            return fail("not an integer: " + std::string(value));
        if (e->host_storage)
            e->scalar = *number;
        else
            XPLMSetDatai(ref, *number);
    } else {
        return fail("no type to write");
    }
    // The write may have gone through a plug-in's accessor, which can have asked for a reload.
    after_host_call();
    return {};
}

// Goes straight to host storage, past the writable flag and any accessor. The answer is false for
// an unknown name or a dataref that a plug-in provides.
bool Host::set_sim_int(std::string_view name, int value)
{
    auto* e = m_datarefs->entry(m_datarefs->find(name));
    if (!e || !e->host_storage)
        return false;
    e->scalar = value;
    return true;
}

bool Host::set_sim_float_array(std::string_view name, const std::vector<float>& values)
{
    auto* e = m_datarefs->entry(m_datarefs->find(name));
    if (!e || !e->host_storage || !(e->types & xplmType_FloatArray))
        return false;
    // Replaces the whole vector, so the dataref takes the length of `values`, unlike set_dataref,
    // which overwrites items in place.
    e->floats = values;
    return true;
}

bool Host::set_sim_int_array(std::string_view name, const std::vector<int>& values)
{
    auto* e = m_datarefs->entry(m_datarefs->find(name));
    if (!e || !e->host_storage || !(e->types & xplmType_IntArray))
        return false;
    e->ints = values;
    return true;
}

namespace {
// Only looks the name up, so a misspelt command is an error here, whereas
// set_xplane_command_handler creates it.
support::Result<XPLMCommandRef> known_command(CommandRegistry& commands, std::string_view name)
{
    if (auto ref = commands.find(name))
        return ref;
    return std::unexpected(support::Error("unknown command").context("triggering command " + std::string(name)));
}
} // namespace

support::Result<void> Host::command_once(std::string_view name)
{
    auto ref = QVX_TRY(known_command(*m_commands, name));
    m_commands->once(ref);
    after_host_call();
    return {};
}

support::Result<void> Host::command_begin(std::string_view name)
{
    auto ref = QVX_TRY(known_command(*m_commands, name));
    // Held in X-Plane's name until command_end releases it under the same id; in between,
    // run_frames passes through on_frame with the command still down.
    m_commands->begin(ref, XPLM_PLUGIN_XPLANE);
    after_host_call();
    return {};
}

support::Result<void> Host::command_end(std::string_view name)
{
    auto ref = QVX_TRY(known_command(*m_commands, name));
    m_commands->end(ref, XPLM_PLUGIN_XPLANE);
    after_host_call();
    return {};
}

void Host::set_xplane_command_handler(std::string_view name, std::function<int(XPLMCommandPhase)> handler)
{
    auto ref = m_commands->find(name);
    if (!ref)
        ref = m_commands->create(name, "");
    // Replaces an earlier handler, so a command has one X-Plane handler at a time.
    m_commands->entry(ref)->xplane_handler = std::move(handler);
}

std::string Host::log_text() const { return m_log->text(); }

bool Host::log_contains(std::string_view text) const { return m_log->text().find(text) != std::string::npos; }

support::Result<void> Host::expect_log(std::string_view text) const
{
    if (log_contains(text))
        return {};
    return std::unexpected(support::Error("expected Log.txt to contain \"" + std::string(text) + "\""));
}

std::filesystem::path Host::log_path() const { return m_log->path(); }

const std::vector<std::string>& Host::reports() const { return m_reports; }

int Host::debug_strings_off_main_thread() const { return m_log->off_main_thread_calls(); }

int Host::reload_scenery_calls() const { return m_reload_scenery_calls; }

std::optional<std::string> Host::users_aircraft_set() const { return m_users_aircraft_set; }

std::filesystem::path Host::system_path() const { return m_root.string() + "/"; }

void Host::report(std::string text)
{
    // The text is printed and handed to on_report before it is moved into m_reports, so a callback
    // that looks at reports() does not find the current one there yet.
    std::fprintf(stderr, "simhost: %s\n", text.c_str());
    if (m_config.on_report)
        m_config.on_report(text);
    m_reports.push_back(std::move(text));
}

void Host::request_plugin_reload() { m_reload_requested = true; }

void Host::set_users_aircraft(std::string path)
{
    // Copied here and moved on the next line, so the order matters. Two calls within one frame
    // count as two sets but queue a single message.
    m_users_aircraft = path;
    m_users_aircraft_set = std::move(path);
    ++m_users_aircraft_sets;
    queue_message(XPLM_MSG_PLANE_LOADED);
}

void Host::note_reload_scenery()
{
    ++m_reload_scenery_calls;
    queue_message(XPLM_MSG_SCENERY_LOADED);
}

void Host::after_host_call()
{
    // A reload asked for inside a callback waits until that callback has returned.
    if (current_plugin() != XPLM_PLUGIN_XPLANE || !m_reload_requested)
        return;
    // Cleared before the reload starts. An after_host_call reached during the reload then does not
    // begin a second one, and a request made meanwhile stays set for a later call.
    m_reload_requested = false;
    reload_plugins();
}

} // namespace simhost
