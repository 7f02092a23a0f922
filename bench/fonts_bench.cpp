// The UI fonts' costs: building the twelve fonts, and laying text out.
//
//     fonts_bench [--repeat R] [--strings N]
//
// 1. init_fonts at font scale 1.0 and 2.0: the CPU part alone (rasterising and packing the
//    nine distinct atlases of the twelve fonts), then the whole call with the uploads, inside
//    the substitute host with real OpenGL (Mesa's software renderer). Goal: under 50 ms at 1.0.
// 2. render_string_internal of a 40-character value text beside measure_string of the same
//    text (the Main font at 200%). Goal: rendering within 2 times measuring.
// Times are the best of R rounds (5 by default).
//
// PERF NOTES. Where the time goes, and why the font code has its shape:
//   - Building: rasterising dominates (stb_truetype, 130 glyphs x 12 fonts); packing is a
//     few hundred rectangles and is repeated only when the atlas grows.
//   - Layout: glyph indices, advances and boxes (as floats) of the character set are cached
//     per font, and kerning pairs of the set in one memo for the face (font.cpp): the face's
//     GPOS lookup cost ten times the rest of a layout. Runs of plain ASCII go through a loop
//     of their own without any call, so pen and bounds stay in registers; with a call
//     anywhere in the loop they lived on the stack and every glyph waited on reloading them.
//   - Rendering adds, per glyph, 6 vertices of 5 floats (composed in SSE registers, stored 16
//     bytes at a time) and a caret, and per call the two result lists (two allocations, the
//     vertex list zero-filled by resize before it is written): about 2.5 to 4 times measuring.
//     Of that, the per-call lists are a quarter; the rest is the vertex stores.
#include "bench/bench_folders.h"
#include "simhost/host.h"
#include "zqxp/font/fonts.h"
#include "zqxp/gl_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
namespace font = zqxp::font;

template<typename F>
double best_ms(int repeat, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// The CPU half of init_fonts: every size at every scale factor that draws differently
// (Unknown shares the 200% fonts), rasterised and packed.
void build_all_atlases(float font_scale)
{
    for (font::FontSize size : font::ALL_FONT_SIZES) {
        for (font::ScaleFactor factor : { font::ScaleFactor::Scale100, font::ScaleFactor::Scale150,
                                          font::ScaleFactor::Scale200 }) {
            auto f = font::ZQXPFont::create(font::font_pixels(size, font_scale), font::multiplier(factor));
            if (!f || !f->build_atlas(font::multiplier(factor), 16384)) {
                std::fputs("fonts_bench: a font could not be built\n", stderr);
                std::exit(1);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 5;
    long strings = 20000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--strings") == 0)
            strings = std::max(1L, std::atol(argv[i + 1]));
    }

    const bench::RemovedAtEnd output(bench::output_folder("fonts_bench")); // outlives the host
    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output.path();
    simhost::Host host(config);
    auto gl = zqxp::gl_loader::LoadedGlFunctions::load();
    if (!gl) {
        std::fprintf(stderr, "fonts_bench: %s\n", gl.error().full().c_str());
        return 1;
    }

    for (float scale : { 1.0f, 2.0f }) {
        double cpu = best_ms(repeat, [&] { build_all_atlases(scale); });
        double whole = best_ms(repeat, [&] {
            if (!font::init_fonts(font::ScaleFactor::Scale200, scale)) {
                std::fputs("fonts_bench: init_fonts failed\n", stderr);
                std::exit(1);
            }
        });
        fmt::print("init_fonts at font scale {:.1f}: rasterise and pack {:.1f} ms, whole call {:.1f} ms\n", scale, cpu,
                   whole);
    }

    font::ZQXPFont main = [] {
        auto f = font::ZQXPFont::create(14, 2.0f);
        if (!f || !f->build_atlas(2.0f, 16384))
            std::exit(1);
        return std::move(*f);
    }();
    const std::string_view value = "[0.000000, 1.250000, -3.500000, 42.0000]"; // 40 characters
    volatile float sink = 0;
    double measure = best_ms(repeat, [&] {
        for (long i = 0; i < strings; ++i)
            sink = sink + main.measure_string(value).width;
    });
    double render = best_ms(repeat, [&] {
        for (long i = 0; i < strings; ++i)
            sink = sink + main.render_string_internal(value).bounds.right;
    });
    fmt::print("40-character text: measure_string {:.2f} us, render_string_internal {:.2f} us, ratio {:.2f}\n",
               measure * 1000.0 / double(strings), render * 1000.0 / double(strings), render / measure);
    font::release_fonts();
    return 0;
}
