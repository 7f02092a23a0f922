// The dataref window of a 1,000-element float array: opening it against creating its 1,000
// text fields alone, and its frame while nothing changes against a scalar window's.
//
//     dataref_window_bench [--elements N] [--benchmark_… flags]
//
// In the substitute host with real OpenGL (Mesa's software renderer), over a float array
// dataref of N elements (1,000 by default) that this program publishes and a scalar one.
// `OpenWindow` builds the whole window (fields, index labels, scroll container, tabs, host
// window, first layout) and closes it; `TextFields` creates N text fields on one clipboard
// and sets each one's text, as the window's fields get theirs. `Frame` is the per-frame
// driver's work for an open window whose value does not change.
// Goals: OpenWindow within 1.5 times TextFields; Frame of the array within 2 times the
// scalar's.
//
// PERF NOTES (qvxplugin/ui/dataref_window.cpp, zqxp/xplane_ui/layout_mark.h): the window's
// frame compares one change instant and one width and leaves the fields alone while the value
// stays; the driver's layout and resize checks read the root's layout mark and its kept size
// constraints, which every widget below keeps current by marking upwards, so an unchanged
// frame visits no row. Opening: the fields share the window's clipboard; the index labels are
// measured, and rendered only when first drawn; the size asked for again and again while the
// window is made is kept, per container and per child, until something below changes, and the
// first layout hands each row its rectangle once.
#include "bench/bench_folders.h"
#include "bench/gl_fonts.h"
#include "bench/plugin_object.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/dataref_window.h"
#include "simhost/host.h"
#include "xplm-zq/xplm/data_access.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/xplane_ui/widgets/text_field.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace da = xplm_zq::xplm::data_access;

// This run's folder under the build tree, removed at exit.
const std::filesystem::path& output_folder()
{
    static const bench::RemovedAtEnd output(bench::output_folder("dataref_window_bench"));
    return output.path();
}

int ELEMENTS = 1000;
simhost::Host* HOST = nullptr;
constexpr const char* ARRAY = "bench/dataref_window/floats";
constexpr const char* SCALAR = "simhost/fixture/float";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "dataref_window_bench: %s\n", what.c_str());
    std::exit(1);
}

support::Shared<qvxplugin::QVXPlugin> make_plugin()
{
    return bench::make_plugin_object("dataref_window_bench", output_folder() / "quorvex.json");
}

struct Setup {
    support::Shared<qvxplugin::QVXPlugin> plugin = make_plugin();
    support::Shared<qvxplugin::search::RefRecords> catalogue = (*plugin.try_borrow())->catalogue();

    support::Shared<qvxplugin::search::RefRecord> record(const char* name)
    {
        auto made = (*catalogue.try_borrow_mut())->add(std::vector<std::string> { name },
                                                       qvxplugin::search::RefSource::XplaneNotification {});
        if (made.size() != 1)
            fail(std::string("no dataref ") + name);
        return made[0];
    }
    support::Shared<qvxplugin::ui::DatarefWindow> open(const support::Shared<qvxplugin::search::RefRecord>& r)
    {
        auto window = qvxplugin::ui::DatarefWindow::create(plugin, catalogue, r);
        if (!window)
            fail(window.error().full());
        return *window;
    }
};

void close(const support::Shared<qvxplugin::ui::DatarefWindow>& window) { (*window.try_borrow_mut())->close(); }

void open_window(benchmark::State& state)
{
    Setup setup;
    auto record = setup.record(ARRAY);
    for (auto _ : state) {
        auto window = setup.open(record);
        close(window);
    }
    state.counters["elements"] = ELEMENTS;
}

void text_fields(benchmark::State& state)
{
    zqxp::clipboard::MemoryClipboardHandles clipboard;
    for (auto _ : state) {
        std::vector<support::Shared<zqxp::xplane_ui::widgets::TextFieldWidget>> fields;
        fields.reserve(static_cast<std::size_t>(ELEMENTS));
        for (int i = 0; i < ELEMENTS; ++i) {
            auto field = zqxp::xplane_ui::widgets::TextFieldWidget::create_with_clipboard(clipboard.handle);
            (*field.try_borrow_mut())->set_placeholder("New value");
            (*field.try_borrow_mut())->set_contents(std::to_string(i) + ".5");
            fields.push_back(std::move(field));
        }
        benchmark::DoNotOptimize(fields.data());
    }
}

void frame(benchmark::State& state)
{
    Setup setup;
    auto window = setup.open(setup.record(state.range(0) != 0 ? ARRAY : SCALAR));
    for (int i = 0; i < 3; ++i) {
        (*window.try_borrow_mut())->update_every_frame();
        HOST->run_frames(1);
    }
    for (auto _ : state)
        (*window.try_borrow_mut())->update_every_frame();
    close(window);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--elements") == 0 && i + 1 < argc)
            ELEMENTS = std::max(10, std::atoi(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output_folder();
    simhost::Host host(config);
    HOST = &host;
    const bench::GlFonts drawing("dataref_window_bench");

    da::OwnedDataRefData data;
    data.read_vf = [](float* out, int offset, int max) {
        if (!out)
            return ELEMENTS;
        const int n = std::clamp(ELEMENTS - offset, 0, max);
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(offset + i) + 0.5f;
        return n;
    };
    data.write_vf = [](const float*, int, int) {};
    auto owned = da::OwnedDataRef::register_data_accessor(ARRAY, da::TYPE_FLOAT_ARRAY, true, std::move(data));
    if (!owned)
        fail("the array dataref could not be registered");
    std::optional<da::OwnedDataRef> array(std::move(*owned));

    benchmark::RegisterBenchmark("OpenWindow", open_window)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TextFields", text_fields)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame", frame)->Arg(0)->Arg(1)->ArgName("array")->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    array.reset();
    return 0;
}
