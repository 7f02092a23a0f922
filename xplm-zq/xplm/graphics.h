// The host's OpenGL state and texture numbers.
#pragma once

namespace xplm_zq::xplm::graphics {

void set_graphics_state(int fog, int texture_units, int lighting, int alpha_testing, int alpha_blending,
                        int depth_testing, bool depth_writing);

// One new texture id from the host.
[[nodiscard]] int generate_texture_number();

void bind_texture_2d(int texture, int texture_unit);

} // namespace xplm_zq::xplm::graphics
