// OpenGL and the toolkit's fonts for a window benchmark, in a substitute host made before
// them: loaded and built at construction, released at the end of the scope, the fonts first.
// A part that cannot be had ends the benchmark with the reason, under the benchmark's name.
//
//     simhost::Host host(config);
//     const bench::GlFonts drawing("search_window_bench");
#pragma once

#include "zqxp/font/fonts.h"
#include "zqxp/gl_loader.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace bench {

class GlFonts {
public:
    explicit GlFonts(const char* bench_name)
        : m_gl(load(bench_name))
    {
        if (!zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f)) {
            std::fprintf(stderr, "%s: init_fonts failed\n", bench_name);
            std::exit(1);
        }
    }
    GlFonts(const GlFonts&) = delete;
    GlFonts& operator=(const GlFonts&) = delete;
    ~GlFonts() { zqxp::font::release_fonts(); }

private:
    static zqxp::gl_loader::LoadedGlFunctions load(const char* bench_name)
    {
        auto gl = zqxp::gl_loader::LoadedGlFunctions::load();
        if (!gl) {
            std::fprintf(stderr, "%s: %s\n", bench_name, gl.error().full().c_str());
            std::exit(1);
        }
        return std::move(*gl);
    }

    zqxp::gl_loader::LoadedGlFunctions m_gl;
};

} // namespace bench
