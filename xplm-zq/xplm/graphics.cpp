/*
 * Forwards OpenGL state changes, texture numbering and texture binding to the host, converting
 * only depth_writing, from bool to 1 or 0.
 */
#include "xplm-zq/xplm/graphics.h"

#include "xplm/sdk/xplm_sdk.h"

namespace xplm_zq::xplm::graphics {

void set_graphics_state(int fog, int texture_units, int lighting, int alpha_testing, int alpha_blending,
                        int depth_testing, bool depth_writing)
{
    XPLMSetGraphicsState(fog, texture_units, lighting, alpha_testing, alpha_blending, depth_testing,
                         depth_writing ? 1 : 0);
}

int generate_texture_number()
{
    // The count of 1 makes the host write exactly this one int.
    int id = 0;
    XPLMGenerateTextureNumbers(&id, 1);
    return id;
}

void bind_texture_2d(int texture, int texture_unit) { XPLMBindTexture2d(texture, texture_unit); }

} // namespace xplm_zq::xplm::graphics
