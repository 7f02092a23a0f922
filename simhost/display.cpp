// Placeholder until the display side lands: no windows, no OpenGL.
#include "simhost/display.h"

namespace simhost::display {

bool init(const Config&) { return true; }
void shutdown() { }
void draw_frame() { }
void plugin_unloaded(XPLMPluginID) { }
void mouse_move(int, int) { }
void mouse_down(int, int) { }
void mouse_drag(int, int) { }
void mouse_up(int, int) { }
void click(int, int) { }
void right_click(int, int) { }
void wheel(int, int, int, int) { }
void press_key(unsigned char, unsigned char, int) { }
void user_close(XPLMWindowID) { }
void user_pop_out(XPLMWindowID) { }
void set_vr_enabled(bool) { }
std::vector<XPLMWindowID> windows() { return {}; }
std::optional<std::string> window_title(XPLMWindowID) { return std::nullopt; }
std::optional<Rect> window_geometry(XPLMWindowID) { return std::nullopt; }
XPLMWindowID keyboard_focus() { return nullptr; }
bool save_screenshot(const std::filesystem::path&) { return false; }
std::optional<std::array<unsigned char, 3>> pixel(int, int) { return std::nullopt; }

} // namespace simhost::display
