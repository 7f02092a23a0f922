// A table's per-frame cost against its number of rows.
//
//     table_bench [--rows N] [--benchmark_… flags]
//
// The same four-column table of text cells (Small font, as the command history shows them),
// with 100 rows and with N rows (100,000 by default), its rows in a scroll container 400
// pixels high, in a window of the substitute host with real OpenGL (Mesa's software
// renderer). One frame is what the per-frame driver does (the root's update, the layout
// check, the resize check) and the window's draw, timed inside the host's draw callback;
// the rest of the host's frame (drawing the desktop) is left out. Goal: the large table's
// frame within 2 times the small one's, with the same number of draw calls (counter
// `draw_calls`, the plug-in's glDrawArrays and glDrawElements per frame). With raster:0 the
// draw calls are counted but not passed to OpenGL: the toolkit's own cost of drawing.
// `TableUpdate` is the update and the checks alone.
//
// PERF NOTES. Why the rows widget has its shape (widgets/table/rows.h):
//   - Update and draw find the rows overlapping the visible band by binary search over the
//     laid-out rows, so only the twenty-odd rows in view are reached.
//   - The column minima, the sum of row heights and the rows with focusable cells are kept
//     between layouts; asking for the size constraints, the layout-changed mark or the focus
//     costs nothing per row. Each borrow of a cell costs a reference-count round trip, which
//     over 400,000 cells would be milliseconds a frame.
//   - A layout visits every row only when rows move (one added at the front, a height,
//     the bounds or the widths changed); a layout for anything else places just the rows
//     measured again.
#include "bench/bench_folders.h"
#include "simhost/host.h"
#include "zqxp/font/fonts.h"
#include "zqxp/gl_loader.h"
#include "zqxp/xplane_ui/widgets/table/table.h"
#include "zqxp/xplane_ui/widgets/text.h"
#include "zqxp/xplane_ui/window.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace ui = zqxp::xplane_ui;
namespace table = zqxp::xplane_ui::widgets::table;
using Table = table::TableWidget<4, int>;

long ROWS = 100000;
long RELAYOUTS = 0; // layouts the frames ran
constexpr std::int32_t BAND = 400;

// The plug-in's draw calls, counted behind the loaded entry points.
long DRAW_CALLS = 0;
bool RASTER = true; // false: the draw calls are counted but not passed on
decltype(zqxp::gl_loader::GlFunctions::glDrawArrays) REAL_DRAW_ARRAYS = nullptr;
decltype(zqxp::gl_loader::GlFunctions::glDrawElements) REAL_DRAW_ELEMENTS = nullptr;
void counting_draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    ++DRAW_CALLS;
    if (RASTER)
        REAL_DRAW_ARRAYS(mode, first, count);
}
void counting_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++DRAW_CALLS;
    if (RASTER)
        REAL_DRAW_ELEMENTS(mode, count, type, indices);
}

using Clock = std::chrono::steady_clock;

// The window's root: the table, with the time of each draw added up.
class TimedRoot final : public ui::Widget {
public:
    explicit TimedRoot(support::Shared<Table> table)
        : m_table(std::move(table))
    {
    }
    mutable Clock::duration drawing {};

    void set_bounds(ui::RectI32 b) override { t()->set_bounds(b); }
    ui::RectI32 get_bounds() const override { return c()->get_bounds(); }
    ui::SizeConstraints get_size_constraints() const override { return c()->get_size_constraints(); }
    bool has_layout_changed() const override { return c()->has_layout_changed(); }
    void recompute_layout() override { t()->recompute_layout(); }
    bool accepts_keyboard_focus() const override { return c()->accepts_keyboard_focus(); }
    void give_keyboard_focus() override { t()->give_keyboard_focus(); }
    bool has_keyboard_focus() const override { return c()->has_keyboard_focus(); }
    void remove_keyboard_focus() override { t()->remove_keyboard_focus(); }
    ui::UIHandlerResponse key_press(char32_t k, int f, std::uint8_t v) override { return t()->key_press(k, f, v); }
    void draw(ui::RectI32 visible) const override
    {
        const auto start = Clock::now();
        c()->draw(visible);
        drawing += Clock::now() - start;
    }
    void scale_factor_changed() override { t()->scale_factor_changed(); }
    void font_changed() override { t()->font_changed(); }
    void update(ui::RectI32 visible) override { t()->update(visible); }

private:
    support::RefMut<Table> t() const { return m_table.try_borrow_mut().value(); }
    support::Ref<Table> c() const { return m_table.try_borrow().value(); }
    support::Shared<Table> m_table;
};

support::Shared<ui::widgets::TextWidget> cell(const std::string& text)
{
    auto widget = ui::widgets::TextWidget::create_with_text(text);
    widget.set_font_size(zqxp::font::FontSize::Small);
    return support::Shared<ui::widgets::TextWidget>::make(std::move(widget));
}

// A table of `rows` rows in a window whose scroll container is BAND pixels high, laid out
// and drawn a few times so that every width has settled.
struct Setup {
    support::Shared<Table> table;
    support::Shared<TimedRoot> root;
    std::optional<ui::window::Window> window;
};

Setup make_table(simhost::Host& host, long rows)
{
    auto made = Table::create({ .empty_text = "No commands used", .col_gap = 10, .selectable = true, .scroll = true },
                              { "Command", "Duration", "Frames", "Last activity" },
                              { table::ColumnAlignment::Left, table::ColumnAlignment::Right,
                                table::ColumnAlignment::Right, table::ColumnAlignment::Right });
    if (!made) {
        std::fprintf(stderr, "table_bench: %s\n", made.error().full().c_str());
        std::exit(1);
    }
    auto shared = support::Shared<Table>::make(std::move(*made));
    Setup setup { shared, support::Shared<TimedRoot>::make(shared), std::nullopt };
    {
        auto t = setup.table.try_borrow_mut().value();
        for (long i = 0; i < rows; ++i)
            t->add_front(table::TableRow<4, int>::create(
                static_cast<int>(i), { cell(fmt::format("sim/operation/command_{}", i)), cell("12.3 s"),
                                       cell(std::to_string(i % 977)), cell("4 min") }));
    }
    setup.window.emplace(ui::window::Window::create_with_decoration_and_layer(1, 1, setup.root));
    const std::uint32_t header = setup.table.try_borrow().value()->header().try_borrow().value()
                                     ->get_size_constraints().min_size.height;
    const std::int32_t top = 700;
    setup.window->set_position(ui::WindowPosition(
        ui::WindowPosition::Simulator { { 100, top, 800, top - BAND - static_cast<std::int32_t>(header) } }));
    for (int i = 0; i < 4; ++i) {
        setup.window->resize_check();
        setup.window->recompute_layout();
        host.run_frames(1);
    }
    return setup;
}

// What the per-frame driver does for one window, then the host's frame that draws it; the
// time of the first part and of the window's draw.
double frame(simhost::Host& host, Setup& setup)
{
    const auto start = Clock::now();
    if (auto t = setup.table.try_borrow_mut())
        (*t)->update((*t)->get_bounds());
    if (setup.window->has_layout_changed()) {
        ++RELAYOUTS;
        setup.window->recompute_layout();
    }
    if (setup.window->resize_check()) {
        ++RELAYOUTS;
        setup.window->recompute_layout();
    }
    Clock::duration spent = Clock::now() - start;
    auto root = setup.root.try_borrow().value();
    const Clock::duration drawn_before = root->drawing;
    host.run_frames(1);
    spent += root->drawing - drawn_before;
    return std::chrono::duration<double>(spent).count();
}

simhost::Host* HOST = nullptr;

void table_frame(benchmark::State& state)
{
    Setup setup = make_table(*HOST, state.range(0));
    RASTER = state.range(1) != 0;
    long layouts = 0;
    DRAW_CALLS = 0;
    RELAYOUTS = 0;
    for (auto _ : state) {
        state.SetIterationTime(frame(*HOST, setup));
        layouts += setup.window->has_layout_changed() ? 1 : 0;
    }
    state.counters["draw_calls"] =
        benchmark::Counter(static_cast<double>(DRAW_CALLS), benchmark::Counter::kAvgIterations);
    state.counters["layouts"] = benchmark::Counter(static_cast<double>(RELAYOUTS), benchmark::Counter::kAvgIterations);
    RASTER = true;
    if (layouts > 0)
        state.SkipWithError("the layout did not settle");
}

void table_update(benchmark::State& state)
{
    Setup setup = make_table(*HOST, state.range(0));
    for (auto _ : state) {
        if (auto t = setup.table.try_borrow_mut())
            (*t)->update((*t)->get_bounds());
        benchmark::DoNotOptimize(setup.window->has_layout_changed());
        benchmark::DoNotOptimize(setup.window->get_size_constraints());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            ROWS = std::max(101L, std::atol(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    const bench::RemovedAtEnd output(bench::output_folder("table_bench")); // outlives the host
    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output.path();
    simhost::Host host(config);
    HOST = &host;
    auto gl = zqxp::gl_loader::LoadedGlFunctions::load();
    if (!gl) {
        std::fprintf(stderr, "table_bench: %s\n", gl.error().full().c_str());
        return 1;
    }
    zqxp::gl_loader::GlFunctions counting = zqxp::gl_loader::gl();
    REAL_DRAW_ARRAYS = counting.glDrawArrays;
    REAL_DRAW_ELEMENTS = counting.glDrawElements;
    counting.glDrawArrays = counting_draw_arrays;
    counting.glDrawElements = counting_draw_elements;
    zqxp::gl_loader::install_gl_functions_for_testing(counting);
    if (!zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f)) {
        std::fputs("table_bench: init_fonts failed\n", stderr);
        return 1;
    }

    for (long rows : { 100L, ROWS }) {
        benchmark::RegisterBenchmark("TableFrame", table_frame)
            ->Args({ rows, 1 })
            ->Args({ rows, 0 })
            ->ArgNames({ "rows", "raster" })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("TableUpdate", table_update)->Arg(rows)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zqxp::font::release_fonts();
    return 0;
}
