// The scenario format of the host's runner: one step per line, run in order against a Host.
//
//     # a comment; blank lines are skipped
//     frames 3                          run three frames
//     wait-log 600 Scan finished        frames (paced as the simulator's) until Log.txt
//                                       contains the text, 600 at the most
//     move 100 700                      the mouse to a point, no button (global boxels)
//     click 100 700                     left press and release at a point (global boxels)
//     right-click 100 700
//     click-window 20 30 Watch (2)      a click 20 right of and 30 below the top-left corner
//                                       of the first live window whose title starts with
//                                       the text: a place in a window wherever it opened
//     drag 100 700 160 650              press, drag to the second point, release there
//     wheel 100 700 -2 [axis]           wheel clicks, axis 0 vertical (default) or 1
//     key a [vk] [shift] [alt] [ctrl]   a keystroke: a character or a number (13, 0x0D); the
//                                       virtual key defaults to the character's own code
//     key return                        named keys: return escape tab backspace space left
//                                       right up down home end delete
//     key-down space                    the same key held: its Down now, repeated Downs as
//                                       the frames pass (the desktop's key repeat, display.h)
//     key-up                            the held key's Up
//     type N123.5                       one keystroke per character (the rest of the line),
//                                       each with its virtual key, capitals with Shift
//     menu Plugins/Probe/Say hello      click a menu item by path
//     vr enter                          the user enters VR (messages 109); vr exit leaves (110)
//     message xplane 104 [param]        a message from X-Plane or from a plug-in's signature
//     message com.example.x 0x01000000  to every enabled plug-in; ids and an integer parameter
//                                       decimal or 0x-hex
//     message com.example.x 0x01000000 "sim/time/paused"   a text parameter, NUL-terminated
//     message com.example.x to com.tavrenko.quorvex 5      to one plug-in only
//     set-dataref sim/time/paused 1     as X-Plane would; arrays as "[1, 2]"
//     expect-dataref sim/time/paused 1  numbers compared with a small tolerance
//     expect-bytes sim/aircraft/view/acf_tailnum "N999\0" 57   the first bytes of byte data:
//                                       the quoted text (\0, \xNN, \\ and \" escapes), then
//                                       optionally more unquoted
//     command-once sim/operation/pause_toggle   (also command-begin, command-end)
//     screenshot build/demo/shot.png
//     expect-log Probe: hello           Log.txt contains the text
//     reload-plugins                    every plug-in is stopped and started again, as
//                                       XPLMReloadPlugins does
//     window About Quorvex              a visible window has exactly this title
//     no-window Quorvex watch           no visible window's title starts with the text
//     expect-pixel 100 700 255 255 255 [tolerance]   the framebuffer's colour at a point
//                                       (needs OpenGL), each channel within the tolerance
//
// Widgets, from the trees that the test variant of the plug-in writes when asked (message
// 0x51565402 with a file path, WIDGET_DUMP_MESSAGE; the format is in
// qvxplugin/testing/widget_dump.h); plug-ins that do not know the message write nothing:
//     click-widget Load value           a left click in the middle of the one widget whose
//                                       text is exactly this (a button's label, …)
//     press-widget Activate while held  only the press there; release-widget <text> releases
//                                       at the middle of the widget with that text
//     expect-text Value: 1.5            some widget's text is exactly this
//     click-widget in "Dataref double" 1.5   each of these looks only in the windows whose
//                                       title starts with the quoted text
//
// A failing step stops the run; its error names the script, the line and what failed.
#pragma once

#include "simhost/host.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// The message that asks a plug-in for its windows' widget trees.
inline constexpr int WIDGET_DUMP_MESSAGE = 0x51565402;

// One widget of a dumped tree.
struct DumpedWidget {
    int depth = 0;
    std::string kind;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool focus = false;
    std::string text; // unescaped
    // The rectangle of the window line above it (global boxels), and the title of the host
    // window that has it (filled in by the steps, not by parse_widget_dump).
    int window_left = 0, window_top = 0, window_right = 0, window_bottom = 0;
    std::string window_title;
};

// The widgets of a dump, every window's in turn; lines that are not widgets are skipped.
[[nodiscard]] std::vector<DumpedWidget> parse_widget_dump(std::string_view dump);

[[nodiscard]] support::Result<void> run_step(Host& host, std::string_view line);
[[nodiscard]] support::Result<void> run_script(Host& host, std::istream& script, std::string_view name);

} // namespace simhost
