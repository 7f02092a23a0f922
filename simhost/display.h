// The display side of the substitute host: host windows, monitors and the mouse, the
// OpenGL context and frame drawing, screenshots, and input injection.
//
// The core host (host.h) calls init() before it loads a plug-in, draw_frame() at the end of
// every frame, plugin_unloaded() after a plug-in's XPluginStop, and shutdown() last. Tests and
// the scenario runner call the input and query functions between frames.
//
// The implementation lives in display/, one file per concern: the window registry
// (windows), the decoration and hit testing (geometry), positioning modes (positioning),
// monitors, VR, input routing (input), the view datarefs (view), frame drawing (drawing),
// read-back (screenshots), and init / shutdown (setup).
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::display {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0; // global boxels, y up
    bool operator==(const Rect&) const = default;
};

struct Config {
    // The global desktop, in boxels; the framebuffer is `pixels_per_boxel` times its size.
    Rect desktop { 0, 800, 1280, 0 };
    // X-Plane's UI scale: framebuffer pixels per boxel (1, 1.5, 2, …; 0.5 to 4). Window
    // geometry, mouse positions and the projection stay in boxels; the viewport dataref, GL's
    // viewport and scissor, screenshots and OS window geometry are in pixels. The plug-in
    // reads the scale from Miscellaneous.prf's pixel_multiplier, which a test sets to match.
    float pixels_per_boxel = 1.0f;
    // Monitors where the simulator runs full-screen, in global boxels (none = windowed).
    std::vector<Rect> full_screen_monitors { { 0, 800, 1280, 0 } };
    // Monitors as the OS sees them, in OS pixels (boxels times pixels_per_boxel); same indices.
    std::vector<Rect> os_monitors { { 0, 800, 1280, 0 } };
    bool vr_enabled = false;
    // What the desktop is cleared to before the windows are drawn, red, green, blue 0 to 1:
    // the simulator's scene behind every window, so a test can see through a translucent one.
    std::array<float, 3> scene_color { 0.0f, 0.0f, 0.0f };
    // Offscreen rendering through EGL; false runs without any OpenGL (no screenshots).
    bool opengl = true;
    // Where the desktop sits in the framebuffer, in pixels from its lower-left corner. A
    // non-zero origin makes sim/graphics/view/viewport (left, bottom, right, top) differ from
    // a (x, y, width, height) reading, which a correct reader must not confuse.
    int viewport_x = 0;
    int viewport_y = 0;
};

// The host's window decoration (decoration 1, RoundRectangle), outside the client rectangle
// that the window's geometry gives: a title bar above it, a frame on the other three sides.
// A press on the title bar moves the window, on the frame (or the title bar's top
// TITLE_GRIP boxels) resizes it; the close box sits at the right of the title bar.
inline constexpr int TITLE_BAR_HEIGHT = 20;
inline constexpr int FRAME_WIDTH = 4;
inline constexpr int TITLE_GRIP = 3;
inline constexpr int CLOSE_BOX_SIZE = 12;

// What the view datarefs publish right now: inside a draw callback the matrices and viewport
// GL holds for that window, otherwise the desktop's.
struct View {
    std::array<float, 16> modelview {};  // column-major
    std::array<float, 16> projection {}; // column-major
    std::array<int, 4> viewport {};      // left, bottom, right, top in framebuffer pixels
};

// Creates the OpenGL context (EGL surfaceless, compatibility profile) and publishes the view
// datarefs. Returns false with a reason on stderr when OpenGL cannot be set up.
bool init(const Config& config);
void shutdown();

// Draws every visible window in layer and z order into the desktop framebuffer.
void draw_frame();

// Drops every window the plug-in left behind, reporting each (Host::reports()).
void plugin_unloaded(XPLMPluginID plugin);

// Input, in global boxels. Each goes to the window under the point (or with focus for keys)
// with the current plug-in set to the window's owner.
void mouse_move(int x, int y);
void mouse_down(int x, int y);
void mouse_drag(int x, int y);
void mouse_up(int x, int y);
void click(int x, int y); // down and up at one point
void right_click(int x, int y);
void wheel(int x, int y, int clicks, int axis = 0);
// Input straight to one window, for popped-out and VR windows that the desktop's routing
// never reaches: a press at a point of its global boxel rectangle goes to its click callback,
// and mouse_drag / mouse_up then follow it as after mouse_down.
void window_mouse_down(XPLMWindowID window, int x, int y);
void window_click(XPLMWindowID window, int x, int y);
void window_wheel(XPLMWindowID window, int x, int y, int clicks, int axis = 0);
// One keystroke: `key` is the character (or XPLM key code), `virtual_key` an XPLM_VK_ code;
// flags are XPLMKeyFlags without the down/up bits, which press_key adds itself.
void press_key(unsigned char key, unsigned char virtual_key, int flags = 0);
// A key held down, as the desktop's key repeat delivers it to X-Plane: one Down now, then,
// while it stays held, repeated Downs of the same key (the first KEY_REPEAT_DELAY after the
// press, then one every KEY_REPEAT_INTERVAL) as the host's time passes (`advance_key_repeat`,
// which the host runs every frame), and the Up at `release_key`. Each goes to whichever
// window has the keyboard focus at that moment. Holding another key releases the first.
inline constexpr double KEY_REPEAT_DELAY = 0.5;
inline constexpr double KEY_REPEAT_INTERVAL = 1.0 / 30.0;
void hold_key(unsigned char key, unsigned char virtual_key, int flags = 0);
void release_key();
void advance_key_repeat(double seconds);
[[nodiscard]] bool key_held();

// Test hooks acting as the user would.
void user_close(XPLMWindowID window);  // the close box: hides the window
void user_pop_out(XPLMWindowID window); // moves it to an OS window
// Flips sim/graphics/VR/enabled; turning it off brings the windows in VR back to the
// desktop. The VR messages are the host's (Host::enter_vr, exit_vr).
void set_vr_enabled(bool enabled);

// Queries.
std::vector<XPLMWindowID> windows(); // all live windows, in creation order
std::optional<std::string> window_title(XPLMWindowID window);
// The first live window whose title starts with `prefix`, as a test finds a window whose
// title ends in a count.
std::optional<XPLMWindowID> window_titled(std::string_view prefix);
std::optional<Rect> window_geometry(XPLMWindowID window);
XPLMWindowID keyboard_focus();
bool vr_enabled();
// The cursor the window under the mouse asked for at the last mouse_move.
XPLMCursorStatus cursor();
// The close box of a decorated window, in global boxels (none for other decorations).
std::optional<Rect> close_box(XPLMWindowID window);
View published_view();

// Writes the last drawn frame as an RGB PNG; false when OpenGL is off or the write failed.
bool save_screenshot(const std::filesystem::path& path);
// One pixel of the last drawn frame at a point in global boxels, as RGB: the pixel under the
// boxel's centre.
std::optional<std::array<unsigned char, 3>> pixel(int x, int y);
// The same for a popped-out or VR window's own framebuffer, at a point in the window's
// global boxel rectangle (which maps onto it at pixels_per_boxel).
bool save_window_screenshot(XPLMWindowID window, const std::filesystem::path& path);
std::optional<std::array<unsigned char, 3>> window_pixel(XPLMWindowID window, int x, int y);

} // namespace simhost::display
