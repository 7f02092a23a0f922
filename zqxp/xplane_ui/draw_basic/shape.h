// What the retained shapes share: colour types and the one way they draw a vertex buffer.
//
// Each shape owns its buffers, uploads its geometry when its rectangle changes (a widget's
// layout pass) and only binds and draws every frame. Drawing starts from the host's
// graphics state for untextured, alpha-blended drawing (no fog, textures, lighting, alpha
// testing, depth testing or depth writing) and leaves its buffers bound: whoever draws next
// binds what it draws, and the window unbinds at the end of its draw.
#pragma once

#include "zqxp/gl_objects.h"

#include <GL/gl.h>

#include <array>

namespace zqxp::xplane_ui::draw_basic {

using Rgb = std::array<float, 3>; // red, green, blue, 0 to 1
using Rgba = std::array<float, 4>;

[[nodiscard]] inline Rgba opaque(const Rgb& c) { return { c[0], c[1], c[2], 1.0f }; }

// The host's graphics state every shape draws under.
void set_shape_graphics_state();

// Graphics state, the colour, then `count` vertices of `components` floats (tightly packed)
// from `buffer` as `mode`.
void draw_vertices(const gl_objects::Buffer& buffer, GLenum mode, GLsizei count, const Rgba& colour,
                   GLint components = 3);

} // namespace zqxp::xplane_ui::draw_basic
