// The probe plug-in: a small plug-in object that calls every wrapper of the SDK binding
// through a real host and logs what it saw, so the binding can be tested end to end before
// the real plug-in object exists.
//
// What it does at start: installs its logger ("Probe"), loads the OpenGL entry points,
// reads paths, versions, language, the plug-in list, the user's aircraft and features;
// finds, reads and writes simulator datarefs; publishes one dataref of every accessor kind
// and reads each back through the host; creates a command with a handler and triggers it;
// builds a submenu under Plugins; opens a window that draws a red rectangle, a green
// triangle and a blue line; creates and schedules a flight loop. Every operation and every
// message it receives is logged.
//
// Messages from a test make it call the remaining wrappers (ids outside X-Plane's range):
//   0x01000700 reload scenery          0x01000701 reload plug-ins
//   0x01000702 reload the user's aircraft
//   0x01000703 begin its command       0x01000704 end it
//   0x01000705 pop the window out, size it for VR, and put it back
//
// QUORVEX_PROBE_MODE selects a misbehaving variant for the entry layer's edge cases:
//   fail-start      the constructor returns an error with a context chain
//   throw-start     the constructor throws
//   name-300, name-255, name-nul   the identity name is 300 bytes, 255 bytes, or holds a NUL
//   enable-error    enable returns an error
//   throw-enable, throw-disable, throw-release   enable, disable or the destructor throws
#include "support/log.h"
#include "xplm-zq/xplm/command.h"
#include "xplm-zq/xplm/data_access.h"
#include "xplm-zq/xplm/display.h"
#include "xplm-zq/xplm/graphics.h"
#include "xplm-zq/xplm/planes.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/processing.h"
#include "xplm-zq/xplm/utilities.h"
#include "xplm/feature.h"
#include "xplm/menu.h"
#include "xplm/plugin.h"
#include "xplm/plugin/management.h"
#include "zqxp/dataref.h"
#include "zqxp/gl_loader.h"
#include "zqxp/paths.h"
#include "zqxp/xplog.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

enum ProbeMessage : std::uint32_t {
    RELOAD_SCENERY = 0x01000700,
    RELOAD_PLUGINS = 0x01000701,
    RELOAD_AIRCRAFT = 0x01000702,
    COMMAND_BEGIN = 0x01000703,
    COMMAND_END = 0x01000704,
    WINDOW_MODES = 0x01000705,
};

namespace da = xplm_zq::xplm::data_access;
namespace display = xplm_zq::xplm::display;
namespace processing = xplm_zq::xplm::processing;
using support::Result;

// Returns a copy, because a later setenv may change the storage getenv points into. An unset
// variable gives the empty string, which no mode test matches, so the probe then behaves normally.
std::string probe_mode()
{
    const char* mode = std::getenv("QUORVEX_PROBE_MODE");
    return mode ? mode : "";
}

const char* status_name(display::MouseStatus status)
{
    switch (status) {
    case display::MouseStatus::Down:
        return "Down";
    case display::MouseStatus::Up:
        return "Up";
    case display::MouseStatus::Drag:
        return "Drag";
    }
    return "?";
}

// Values behind the probe's own datarefs.
struct ProbeValues {
    int i = 7;
    float f = 1.5f;
    double d = 2.25;
    std::array<float, 4> vf { 0.5f, 1.5f, 2.5f, 3.5f };
    std::array<int, 3> vi { 10, 20, 30 };
    std::array<std::uint8_t, 5> bytes { 'p', 'r', 'o', 'b', 'e' };
};

// Array accessor shared by the three array kinds: a null destination asks for the length.
template<typename T, std::size_t N>
int read_array(const std::array<T, N>& values, T* destination, int offset, int max)
{
    if (!destination)
        return static_cast<int>(N);
    // An offset at or past the end is answered with 0 elements, not with an error. The check also
    // keeps N - offset at 1 or more for the step below.
    if (offset < 0 || offset >= static_cast<int>(N) || max <= 0)
        return 0;
    // With N = 3, offset 1 and max 2 this is min(2, 2) = 2; with N = 5, offset 0 and max 8 it is
    // 5, so the copy stops at the end of the array.
    int count = std::min(max, static_cast<int>(N) - offset);
    std::memcpy(destination, values.data() + offset, sizeof(T) * static_cast<std::size_t>(count));
    return count;
}

// Elements that would land past the end are dropped and the caller is not told: for N = 4, offset
// 3 and count 2, index 3 is written and index 4 ends the loop. The array keeps its size.
template<typename T, std::size_t N>
void write_array(std::array<T, N>& values, const T* source, int offset, int count)
{
    if (!source || offset < 0 || count <= 0)
        return;
    for (int k = 0; k < count && offset + k < static_cast<int>(N); ++k)
        values[static_cast<std::size_t>(offset + k)] = source[k];
}

// Serves two menu items, so m_what carries the word that tells them apart in the log: top for the
// direct item, nested for the one in the submenu.
class SayHello final : public xplm::menu::MenuClickHandler {
public:
    explicit SayHello(std::string what)
        : m_what(std::move(what))
    {
    }
    void item_clicked(xplm::menu::ActionItem& item) override
    {
        QVX_INFO("Menu item clicked: {} ({})", item.name(), m_what);
    }

private:
    std::string m_what;
};

class LogCheck final : public xplm::menu::CheckHandler {
public:
    void item_checked(xplm::menu::CheckItem& item, bool checked) override
    {
        QVX_INFO("Menu item checked: {} = {}", item.name(), checked);
    }
};

// Handed to the flight loop at creation and passed to its callback by reference, so the count
// lasts from one call to the next.
struct LoopState {
    int calls = 0;
};

// Built in two steps: the constructor stores the mode, and start() does the work that can fail and
// returns the error. If start() stops part of the way, the destructor still runs on what was set
// up by then, so the members that start() fills are empty or zero until their step succeeds.
class Probe final : public xplm::plugin::Plugin {
public:
    explicit Probe(std::string mode)
        : m_mode(std::move(mode))
    {
    }

    // Destructors are noexcept unless declared otherwise, and the exception of throw-release would
    // then end the process instead of reaching the entry layer. As this overrides a virtual
    // destructor, the one in the base class has to allow exceptions too.
    ~Probe() noexcept(false) override
    {
        QVX_INFO("Probe stopping");
        // A helper thread's last words, as a scanner thread's at stop: the entry layer must
        // write them from the main thread.
        std::thread([] { QVX_INFO("Probe helper thread stopped"); }).join();
        // Runs in the body, while m_gl still exists; the members are destroyed after it.
        release_gl_objects();
        // Thrown last, after the log lines and the OpenGL release. The members are still destroyed
        // while the exception travels out.
        if (m_mode == "throw-release")
            throw std::runtime_error("probe release exploded");
    }

    // The OpenGL functions and the feature come first, and an error there ends the start.
    // report_host() and exercise_sim_datarefs() log their troubles and return no error. The
    // datarefs, the command and the menu can again end the start; the window and the flight loop
    // return nothing.
    Result<void> start()
    {
        auto gl = zqxp::gl_loader::LoadedGlFunctions::load();
        if (!gl)
            return std::unexpected(std::move(gl.error()));
        m_gl.emplace(std::move(*gl));
        QVX_INFO("OpenGL entry points loaded");
        QVX_INFO("Probe starting, mode \"{}\"", m_mode);

        // This feature makes the host send the datarefs-added message, which ends in
        // datarefs_added() below.
        if (auto enabled = xplm_zq::xplm::plugin::enable_feature("XPLM_WANTS_DATAREF_NOTIFICATIONS", true);
            !enabled)
            return support::make_error(std::string(enabled.error().message()));

        report_host();
        exercise_sim_datarefs();
        // Being the first step that claims names in the host, this is where a second start under
        // the same id fails, before it has created a command, menu or window.
        QVX_TRY_VOID(register_own_datarefs());
        QVX_TRY_VOID(create_command());
        QVX_TRY_VOID(build_menu());
        open_window();
        start_flight_loop();
        QVX_INFO("Probe started");
        return {};
    }

    Result<void> enable() override
    {
        if (m_mode == "throw-enable")
            throw std::runtime_error("probe enable exploded");
        // The error has two levels: the failure line in Log.txt shows the context text, not the
        // inner cause.
        if (m_mode == "enable-error")
            return std::unexpected(support::Error("inner cause").context("Probe refused to enable"));
        QVX_INFO("Probe enabled");
        return {};
    }

    void disable() override
    {
        QVX_INFO("Probe disabled");
        if (m_mode == "throw-disable")
            throw std::runtime_error("probe disable exploded");
    }

    xplm::plugin::PluginInfo info() override
    {
        std::string name = "Probe";
        // The identity buffers take 255 characters and a zero, so 300 is over the limit and 255
        // exactly on it. For name-nul the length 6 has to be given: built from the literal alone,
        // the string would end at the zero and hold just Pro.
        if (m_mode == "name-300")
            name = std::string(300, 'N');
        else if (m_mode == "name-255")
            name = std::string(255, 'M');
        else if (m_mode == "name-nul")
            name = std::string("Pro\0be", 6);
        return { name, "com.tavrenko.quorvex.probe", "Exercises every wrapper of the SDK binding" };
    }

    void plane_crashed() override { QVX_INFO("Message: plane_crashed"); }
    void plane_loaded(std::intptr_t index) override { QVX_INFO("Message: plane_loaded {}", index); }
    void airport_loaded() override { QVX_INFO("Message: airport_loaded"); }
    void scenery_loaded() override { QVX_INFO("Message: scenery_loaded"); }
    void airplane_count_changed() override { QVX_INFO("Message: airplane_count_changed"); }
    void plane_unloaded(std::intptr_t index) override { QVX_INFO("Message: plane_unloaded {}", index); }
    void will_write_prefs() override { QVX_INFO("Message: will_write_prefs"); }
    void livery_loaded(std::intptr_t index) override { QVX_INFO("Message: livery_loaded {}", index); }
    void entered_vr() override { QVX_INFO("Message: entered_vr"); }
    void exiting_vr() override { QVX_INFO("Message: exiting_vr"); }
    void datarefs_added() override
    {
        QVX_INFO("Message: datarefs_added (host now has {} datarefs)", da::DataRef::count_datarefs());
    }
    // The value is 0 for the master bank or 1 for the radio bank; the entry layer turns other
    // values away with a warning, so they do not arrive here.
    void fmod_bank_loaded(std::uint32_t bank) override { QVX_INFO("Message: fmod_bank_loaded {}", bank); }
    void fmod_bank_unloading(std::uint32_t bank) override { QVX_INFO("Message: fmod_bank_unloading {}", bank); }
    void custom_message(int from, std::uint32_t message, std::intptr_t param) override
    {
        // Logged before the switch, so that ids without a case, such as 5000 from the tests, leave
        // a trace as well.
        QVX_INFO("Message: custom_message from {} id {} param {}", from, message, param);
        switch (message) {
        case RELOAD_SCENERY:
            QVX_INFO("Reloading scenery");
            return xplm_zq::xplm::utilities::reload_scenery();
        case RELOAD_PLUGINS:
            QVX_INFO("Reloading plug-ins");
            return xplm_zq::xplm::plugin::reload_plugins();
        case RELOAD_AIRCRAFT: {
            auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
            if (!aircraft) {
                QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
                return;
            }
            if (auto set = xplm_zq::xplm::planes::set_users_aircraft(aircraft->path); !set)
                QVX_ERROR("Error reloading the aircraft: {}", set.error().message());
            else
                QVX_INFO("Reloading aircraft {}", aircraft->path);
            return;
        }
        case COMMAND_BEGIN:
            // The command stays held after this message until COMMAND_END arrives, so the two have
            // to be sent in pairs.
            return m_command.begin();
        case COMMAND_END:
            return m_command.end();
        case WINDOW_MODES:
            return window_modes();
        default:
            return;
        }
    }

private:
    // Errors are logged here and the report goes on, so a missing path or aircraft does not keep
    // the probe from starting. The misc prefs path and the probe's own file are simply left out of
    // the log on failure.
    void report_host()
    {
        namespace utilities = xplm_zq::xplm::utilities;
        if (auto system = utilities::get_system_path())
            QVX_INFO("System path: {}", *system);
        else
            QVX_ERROR("Error getting system path: {}", system.error().message());
        if (auto prefs = zqxp::paths::get_prefs_path("probe"))
            QVX_INFO("Prefs path: {}", prefs->string());
        else
            QVX_ERROR("Error getting prefs path: {}", prefs.error().full());
        if (auto misc = zqxp::paths::get_misc_prefs_path())
            QVX_INFO("Misc prefs path: {}", misc->string());
        auto versions = utilities::get_versions();
        QVX_INFO("Versions: X-Plane {}, XPLM {}, host {}", versions.xplane_version, versions.xplm_version,
                 versions.host_id);
        QVX_INFO("Language: {}", utilities::get_language());
        QVX_INFO("Native paths feature known: {}", xplm::feature::find_feature("XPLM_USE_NATIVE_PATHS").has_value());
        QVX_INFO("Elapsed time: {}", processing::get_elapsed_time());

        namespace zq_plugin = xplm_zq::xplm::plugin;
        int count = zq_plugin::Plugin::count_plugins();
        QVX_INFO("Plug-ins loaded: {}", count);
        // Indices run from 0 to count - 1 and are not plug-in ids, so the id is asked of the
        // plug-in found there.
        for (int index = 0; index < count; ++index) {
            auto plugin = zq_plugin::Plugin::get_nth(index);
            if (auto info = plugin.get_info())
                QVX_INFO("Plug-in {}: {} [{}] {}", plugin.id(), info->name, info->signature, info->path.string());
            else
                QVX_INFO("Plug-in {}: {}", plugin.id(), info.error().message());
        }
        auto all = xplm::plugin::management::all_plugins();
        while (auto plugin = all.next())
            QVX_INFO("Other plug-in {} at {}", plugin->id(), plugin->path().string());
        // The probe is still inside its own start here and info() has not yet been called on this
        // object, so the host may not know the signature; a miss leaves no line.
        if (auto me = xplm::plugin::management::plugin_with_signature("com.tavrenko.quorvex.probe"))
            QVX_INFO("Found myself by signature: {}", me->id());
        QVX_INFO("DataRefEditor loaded: {}",
                 xplm::plugin::management::plugin_with_signature("xplanesdk.examples.DataRefEditor").has_value());
        if (auto plugin_path = zqxp::paths::get_plugin_path(XPLMGetMyID()))
            QVX_INFO("My file: {}", plugin_path->string());

        if (auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0))
            QVX_INFO("User aircraft: {} ({})", aircraft->filename, aircraft->path);
        else
            QVX_INFO("User aircraft: {}", aircraft.error().message());
    }

    void exercise_sim_datarefs()
    {
        QVX_INFO("Host datarefs: {}", da::DataRef::count_datarefs());
        for (XPLMDataRef handle : da::DataRef::get_datarefs_by_index(0, 3)) {
            if (!handle)
                continue;
            auto info = da::DataRef::get_dataref_info(da::DataRef(handle));
            QVX_INFO("Dataref by index: {} types {} writable {} owner {}", info.name, info.types, info.writable,
                     info.owner.value_or(-1));
        }
        if (auto missing = da::DataRef::find("quorvex/probe/does_not_exist"); !missing)
            QVX_INFO("Lookup of a missing dataref: {}", missing.error().message());

        auto vr = zqxp::dataref::DataRefReadOnly<bool>::find("sim/graphics/VR/enabled");
        if (vr)
            QVX_INFO("VR enabled: {}", vr->get());
        auto viewport = da::DataRef::find("sim/graphics/view/viewport");
        if (viewport) {
            std::array<int, 4> v {};
            int n = da::DataRef::get_data_vi(*viewport, 0, v);
            QVX_INFO("Viewport ({} values): {} {} {} {}", n, v[0], v[1], v[2], v[3]);
        }
        // The first writable float dataref of the host's index: write it, read it back.
        int count = da::DataRef::count_datarefs();
        for (XPLMDataRef handle : da::DataRef::get_datarefs_by_index(0, count)) {
            if (!handle)
                continue;
            da::DataRef ref(handle);
            auto info = da::DataRef::get_dataref_info(ref);
            // The types value is a set of bits, and the comparison demands float alone, so a
            // dataref that also offers double is passed over. Owner 0 limits the write to the
            // simulator's own datarefs.
            if (!info.writable || info.types != da::TYPE_FLOAT || info.owner.value_or(-1) != 0)
                continue;
            float before = da::DataRef::get_data_f(ref);
            da::DataRef::set_data_f(ref, before + 1.0f);
            QVX_INFO("Wrote sim dataref {}: {} -> {}", info.name, before, da::DataRef::get_data_f(ref));
            // Puts the old value back, so the simulator does not run on with the test value.
            da::DataRef::set_data_f(ref, before);
            break;
        }
    }

    Result<void> register_own_datarefs()
    {
        // The callbacks hold this raw pointer. It stays valid because the values live on the heap
        // and m_values is declared before m_datarefs, so the accessors are destroyed first.
        ProbeValues* v = m_values.get();
        // Registers one accessor as writable and keeps its owner in m_datarefs. After a failure
        // the earlier ones stay there until the Probe is destroyed.
        const auto add = [&](const char* name, int types, da::OwnedDataRefData callbacks) -> Result<void> {
            auto owned = da::OwnedDataRef::register_data_accessor(name, types, true, std::move(callbacks));
            if (!owned)
                return support::make_error(owned.error().message());
            m_datarefs.push_back(std::move(*owned));
            return {};
        };
        da::OwnedDataRefData i;
        i.read_i = [v] { return v->i; };
        i.write_i = [v](int value) { v->i = value; };
        QVX_TRY_VOID(add("quorvex/probe/int", da::TYPE_INT, std::move(i)));
        da::OwnedDataRefData f;
        f.read_f = [v] { return v->f; };
        f.write_f = [v](float value) { v->f = value; };
        QVX_TRY_VOID(add("quorvex/probe/float", da::TYPE_FLOAT, std::move(f)));
        da::OwnedDataRefData d;
        d.read_d = [v] { return v->d; };
        d.write_d = [v](double value) { v->d = value; };
        QVX_TRY_VOID(add("quorvex/probe/double", da::TYPE_DOUBLE, std::move(d)));
        da::OwnedDataRefData vf;
        // read_array answers a null out with the length, and the length query further down depends
        // on that.
        vf.read_vf = [v](float* out, int offset, int max) { return read_array(v->vf, out, offset, max); };
        vf.write_vf = [v](const float* in, int offset, int count) { write_array(v->vf, in, offset, count); };
        QVX_TRY_VOID(add("quorvex/probe/float_array", da::TYPE_FLOAT_ARRAY, std::move(vf)));
        da::OwnedDataRefData vi;
        vi.read_vi = [v](int* out, int offset, int max) { return read_array(v->vi, out, offset, max); };
        vi.write_vi = [v](const int* in, int offset, int count) { write_array(v->vi, in, offset, count); };
        QVX_TRY_VOID(add("quorvex/probe/int_array", da::TYPE_INT_ARRAY, std::move(vi)));
        da::OwnedDataRefData b;
        b.read_b = [v](void* out, int offset, int max) {
            return read_array(v->bytes, static_cast<std::uint8_t*>(out), offset, max);
        };
        b.write_b = [v](const void* in, int offset, int count) {
            write_array(v->bytes, static_cast<const std::uint8_t*>(in), offset, count);
        };
        QVX_TRY_VOID(add("quorvex/probe/data", da::TYPE_DATA, std::move(b)));

        // Read each back through the host, which calls our accessors synchronously.
        auto find = [](const char* name) { return da::DataRef::find(name).value_or(da::DataRef()); };
        // Replaces the initial 7, so a logged 8 shows that the write went through the host to
        // write_i and came back through read_i.
        da::DataRef::set_data_i(find("quorvex/probe/int"), 8);
        QVX_INFO("Own int dataref: {}", da::DataRef::get_data_i(find("quorvex/probe/int")));
        QVX_INFO("Own float dataref: {}", da::DataRef::get_data_f(find("quorvex/probe/float")));
        QVX_INFO("Own double dataref: {}", da::DataRef::get_data_d(find("quorvex/probe/double")));
        // Index 3 is the last of the four elements, so the read below gives 0.5, 1.5, 2.5 and 9.5.
        da::DataRef::set_data_vf_element(find("quorvex/probe/float_array"), 9.5f, 3);
        std::array<float, 4> vf_out {};
        int vf_n = da::DataRef::get_data_vf(find("quorvex/probe/float_array"), 0, vf_out);
        QVX_INFO("Own float array dataref: length {}, read {}: {} {} {} {}",
                 da::DataRef::get_data_vf_length(find("quorvex/probe/float_array")), vf_n, vf_out[0], vf_out[1],
                 vf_out[2], vf_out[3]);
        // Two places read from offset 1 of { 10, 20, 30 } take 20 and 30.
        std::array<int, 2> vi_out {};
        int vi_n = da::DataRef::get_data_vi(find("quorvex/probe/int_array"), 1, vi_out);
        QVX_INFO("Own int array dataref: length {}, read {} from 1: {} {}",
                 da::DataRef::get_data_vi_length(find("quorvex/probe/int_array")), vi_n, vi_out[0], vi_out[1]);
        const std::uint8_t text[] = { 'P', 'R' };
        da::DataRef::set_data_b(find("quorvex/probe/data"), text);
        // Larger than the five bytes behind the dataref, so the read has to report 5, not 8.
        std::array<std::uint8_t, 8> b_out {};
        int b_n = da::DataRef::get_data_b(find("quorvex/probe/data"), 0, b_out);
        // A negative count would put the end of the range before its start; max turns it into an
        // empty text.
        QVX_INFO("Own data dataref: length {}, read {}: {}", da::DataRef::get_data_b_length(find("quorvex/probe/data")),
                 b_n, std::string(b_out.begin(), b_out.begin() + std::max(b_n, 0)));
        return {};
    }

    Result<void> create_command()
    {
        namespace command = xplm_zq::xplm::command;
        auto created = command::CommandRef::create("quorvex/probe/say_hello", "Probe: say hello");
        if (!created)
            return support::make_error(created.error().message());
        m_command = *created;
        m_handler.emplace(command::CommandHandler::create(*created, true, [](command::CommandPhase phase) {
            QVX_INFO("Command say_hello phase {}", phase);
            return false;
        }));
        // Triggered last, because the handler has to be installed to log the phases.
        created->once();
        return {};
    }

    Result<void> build_menu()
    {
        using namespace xplm::menu;
        // Each create step gets the same context, so the outermost text names the menu whichever
        // item went wrong, and the cause stays in the chain.
        auto menu = QVX_TRY(support::with_context(Menu::create("Probe"), "Error building the probe menu"));
        menu.add_child(QVX_TRY(support::with_context(ActionItem::create("Say hello", std::make_unique<SayHello>("top")), "Error building the probe menu")));
        menu.add_child(Separator {});
        menu.add_child(QVX_TRY(support::with_context(CheckItem::create("Checked", true, std::make_unique<LogCheck>()), "Error building the probe menu")));
        auto more = QVX_TRY(support::with_context(Menu::create("More"), "Error building the probe menu"));
        more.add_child(
            QVX_TRY(support::with_context(ActionItem::create("Nested action", std::make_unique<SayHello>("nested")), "Error building the probe menu")));
        menu.add_child(std::move(more));
        QVX_TRY_VOID(menu.add_to_plugins_menu());
        m_menu.emplace(std::move(menu));
        QVX_INFO("Menu built");
        return {};
    }

    void open_window()
    {
        display::WindowInternal callbacks;
        // Holds this, so the Probe must keep its address for as long as the window exists;
        // construct_plugin puts it on the heap and hands out just the pointer. The other callbacks
        // capture nothing.
        callbacks.draw = [this] { draw(); };
        callbacks.left_click = [](int x, int y, display::MouseStatus status) {
            QVX_INFO("Window left click {} {} {}", x, y, status_name(status));
            return true;
        };
        callbacks.right_click = [](int x, int y, display::MouseStatus status) {
            QVX_INFO("Window right click {} {} {}", x, y, status_name(status));
            return true;
        };
        callbacks.key = [](std::uint8_t key, int flags, std::uint8_t virtual_key, bool losing_focus) {
            QVX_INFO("Window key {} flags {} virtual key {} losing focus {}", key, flags, virtual_key, losing_focus);
        };
        callbacks.cursor = [](int, int) { return XPLMCursorStatus { xplm_CursorArrow }; };
        callbacks.mouse_wheel = [](int x, int y, int axis, int clicks) {
            QVX_INFO("Window wheel {} {} axis {} clicks {}", x, y, axis, clicks);
            return true;
        };
        m_window.emplace(display::Window::create(std::move(callbacks), xplm_WindowDecorationRoundRectangle,
                                                 xplm_WindowLayerFloatingWindows));
        // Left, top, right, bottom with y growing upwards: 400 wide and 300 high, within the
        // limits set next.
        m_window->set_geometry({ 200, 600, 600, 300 });
        m_window->set_resizing_limits({ 100, 100 }, { 1000, 1000 });
        if (!m_window->set_title("Probe window"))
            QVX_ERROR("Could not set the window title");
        m_window->take_keyboard_focus();
        auto g = m_window->get_geometry();
        QVX_INFO("Window geometry {} {} {} {} visible {}", g.left, g.top, g.right, g.bottom,
                 m_window->get_is_visible());
        auto screen = display::get_screen_bounds_global();
        QVX_INFO("Screen {} {} {} {}", screen.left, screen.top, screen.right, screen.bottom);
        for (const auto& monitor : display::get_all_monitor_bounds_global())
            QVX_INFO("Monitor {}: {} {} {} {}", monitor.index, monitor.bounds.left, monitor.bounds.top,
                     monitor.bounds.right, monitor.bounds.bottom);
        auto [mx, my] = display::get_mouse_location_global();
        QVX_INFO("Mouse at {} {}", mx, my);
    }

    void window_modes()
    {
        // The window has to be popped out first, because the operating system's coordinates apply
        // to a window that has a system window of its own.
        m_window->set_positioning_mode(xplm_WindowPopOut, -1);
        m_window->set_geometry_os({ 100, 500, 500, 200 });
        auto os = m_window->get_geometry_os();
        QVX_INFO("Window popped out {}, OS geometry {} {} {} {}", m_window->is_popped_out(), os.left, os.top,
                 os.right, os.bottom);
        m_window->set_geometry_vr({ 320, 240 });
        auto vr = m_window->get_geometry_vr();
        QVX_INFO("Window in VR {}, VR size {} {}", m_window->is_in_vr(), vr.width, vr.height);
        m_window->set_positioning_mode(xplm_WindowPositionFree, -1);
        m_window->set_geometry({ 200, 600, 600, 300 });
        m_window->bring_to_front();
        m_window->set_is_visible(true);
        QVX_INFO("Window back in the simulator: popped out {}, visible {}", m_window->is_popped_out(),
                 m_window->get_is_visible());
    }

    // A 2x2 yellow and magenta checker, uploaded once.
    void make_texture()
    {
        const auto& gl = zqxp::gl_loader::gl();
        m_texture = xplm_zq::xplm::graphics::generate_texture_number();
        // glTexImage2D and glTexParameteri work on the bound texture, so the new number has to be
        // bound before them.
        xplm_zq::xplm::graphics::bind_texture_2d(m_texture, 0);
        const std::uint8_t pixels[] = {
            240, 220, 20, 255, 220, 20, 220, 255, //
            220, 20, 220, 255, 240, 220, 20, 255,
        };
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The default minifying filter expects mipmaps; with just level 0 uploaded the texture
        // would be incomplete and could not be sampled. Nearest also keeps the edges of the
        // checker sharp.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        QVX_INFO("Texture number {}", m_texture);
    }

    // A red rectangle over most of the window, a green triangle and a blue line on it, and
    // a textured checker in the top right corner.
    void draw()
    {
        const auto& gl = zqxp::gl_loader::gl();
        // A null pointer here means there are no entry points to draw with, so the frame is left
        // before the first OpenGL call.
        if (!gl.glDrawArrays)
            return;
        if (!m_drawn_once) {
            m_drawn_once = true;
            QVX_INFO("Window drawn");
        }
        xplm_zq::xplm::graphics::set_graphics_state(0, 0, 0, 0, 1, 0, false);
        // Read again for each frame, so that the shapes follow when the window is moved or
        // resized. For 200, 600, 600, 300 this gives l = 210, r = 590, t = 590, b = 310 and the
        // centre 400, 450.
        auto g = m_window->get_geometry();
        const float l = static_cast<float>(g.left + 10), r = static_cast<float>(g.right - 10);
        const float t = static_cast<float>(g.top - 10), b = static_cast<float>(g.bottom + 10);
        const float rectangle[] = { l, b, r, b, l, t, r, t };
        const float cx = (l + r) / 2, cy = (t + b) / 2;
        const float triangle[] = { cx - 60, cy - 50, cx + 60, cy - 50, cx, cy + 60 };
        const float line[] = { l + 20, b + 20, cx, cy - 80, r - 20, b + 20 };

        // Made in the first drawing call, when the host has its OpenGL context current; m_buffer
        // is nonzero afterwards, so later frames reuse it.
        if (!m_buffer) {
            gl.glGenBuffers(1, &m_buffer);
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
            gl.glBufferData(GL_ARRAY_BUFFER, sizeof(rectangle), nullptr, GL_STATIC_DRAW);
        }
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(rectangle), rectangle, GL_STATIC_DRAW);
        // With a buffer bound the last argument is an offset into it, so null means its beginning.
        // Further down, with buffer 0 bound, the same argument is a memory address.
        gl.glVertexPointer(2, GL_FLOAT, 0, nullptr);
        gl.glColor4f(0.9f, 0.1f, 0.1f, 1.0f);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The other shapes come from client memory.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glVertexPointer(2, GL_FLOAT, 0, triangle);
        gl.glColor3f(0.1f, 0.8f, 0.2f);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        gl.glLineWidth(3.0f);
        gl.glVertexPointer(2, GL_FLOAT, 0, line);
        gl.glColor3f(0.1f, 0.2f, 0.9f);
        gl.glDrawArrays(GL_LINE_STRIP, 0, 3);

        // The checker: 50 boxels square, drawn by index, moved into place with the matrix.
        if (!m_texture)
            make_texture();
        // The second argument is the number of texture units: 1 here, 0 for the plain shapes.
        xplm_zq::xplm::graphics::set_graphics_state(0, 1, 0, 0, 1, 0, false);
        xplm_zq::xplm::graphics::bind_texture_2d(m_texture, 0);
        const float square[] = { 0, 0, 50, 0, 0, 50, 50, 50 };
        const float uv[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
        const GLuint indices[] = { 0, 1, 2, 2, 1, 3 };
        gl.glPushMatrix();
        // Leaves 20 boxels to the top and right edges of the rectangle: with r = t = 590 the
        // checker covers 520 to 570 both ways. The pushed matrix confines the shift to the
        // checker.
        gl.glTranslatef(r - 70, t - 70, 0);
        // White leaves the texture's colours as they are, since the current colour is multiplied
        // in by default; otherwise the line's blue would tint them.
        gl.glColor4f(1, 1, 1, 1);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, uv);
        gl.glVertexPointer(2, GL_FLOAT, 0, square);
        gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glPopMatrix();
        xplm_zq::xplm::graphics::set_graphics_state(0, 0, 0, 0, 1, 0, false);

        gl.glDisableClientState(GL_VERTEX_ARRAY);
        // glGetError returns one recorded error and clears it; the error may stem from a call made
        // before this method.
        if (GLenum error = gl.glGetError(); error != GL_NO_ERROR)
            QVX_ERROR("OpenGL error {} while drawing", error);
    }

    void release_gl_objects()
    {
        const auto& gl = zqxp::gl_loader::gl();
        // Both checks matter: the handle is 0 if nothing was drawn, and the function is null if it
        // was not loaded.
        if (m_buffer && gl.glDeleteBuffers)
            gl.glDeleteBuffers(1, &m_buffer);
        m_buffer = 0;
        if (m_texture && gl.glDeleteTextures) {
            GLuint texture = static_cast<GLuint>(m_texture);
            gl.glDeleteTextures(1, &texture);
        }
        m_texture = 0;
    }

    void start_flight_loop()
    {
        m_loop.emplace(processing::FlightLoop<LoopState>::create(
            processing::Phase::AfterFlightModel,
            [](float since_call, float, int counter, LoopState& state) -> processing::NextFlightLoop {
                ++state.calls;
                // Later calls still run and count but stay silent, or the log would get a line for
                // each frame.
                if (state.calls <= 3)
                    QVX_INFO("Flight loop call {} (counter {}, {:.3f} s since last call)", state.calls, counter,
                             since_call);
                return processing::NextFrame {};
            },
            LoopState {}));
        // Creating the loop does not start it. A negative interval counts frames, so -1 asks for
        // the next one; afterwards the NextFrame result keeps it going.
        m_loop->schedule(-1.0f, true);
    }

    std::string m_mode;
    // Declared first so it is released last: everything below may use OpenGL or the values.
    std::optional<zqxp::gl_loader::LoadedGlFunctions> m_gl;
    std::unique_ptr<ProbeValues> m_values = std::make_unique<ProbeValues>();
    std::vector<da::OwnedDataRef> m_datarefs;
    std::optional<xplm_zq::xplm::command::CommandHandler> m_handler;
    std::optional<xplm::menu::Menu> m_menu;
    std::optional<display::Window> m_window;
    std::optional<processing::FlightLoop<LoopState>> m_loop;
    GLuint m_buffer = 0;
    int m_texture = 0;
    xplm_zq::xplm::command::CommandRef m_command;
    bool m_drawn_once = false;
};

} // namespace

namespace xplm::plugin {

// The order of the steps fixes what a failing mode leaves behind: the logger is installed first so
// that later steps can write, and fail-start and throw-start leave before a Probe exists, so no
// destructor runs for them.
support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    std::string mode = probe_mode();
    if (auto logger = zqxp::xplog::init_xplog("Probe"); !logger)
        return std::unexpected(std::move(logger.error()));
    if (mode == "fail-start")
        return std::unexpected(support::Error("the host is not suitable").context("Probe refused to start"));
    if (mode == "throw-start")
        throw std::runtime_error("probe start exploded");
    auto probe = std::make_unique<Probe>(mode);
    // On failure the Probe is still owned by this local pointer, so returning destroys it: what
    // start() had set up is released and the stopping lines are written.
    if (auto started = probe->start(); !started) {
        QVX_ERROR("Probe failed to start: {}", started.error().full());
        return std::unexpected(std::move(started.error()));
    }
    return std::unique_ptr<Plugin>(std::move(probe));
}

} // namespace xplm::plugin
