// The control sequences that the terminal host sends, each named once with the standard it follows.
// Sequences with numbers in them (cursor moves, colours, window sizes) are built where they are used
// from the introducers here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/tty/kitty_graphics.h"

namespace host::control {

// Introducers, ECMA-48 5.3 and 8.3.27: Control Sequence Introducer, Device Control String, String
// Terminator.
inline constexpr std::string_view csi = "\x1b[";
inline constexpr std::string_view dcs = "\x1bP";
inline constexpr std::string_view st = "\x1b\\";

// SGR 0 - ECMA-48 8.3.117: default colours and no blink.
inline constexpr std::string_view reset_attributes = "\x1b[0m";
// ED 2 - ECMA-48 8.3.39: erase the whole screen (in the current background colour).
inline constexpr std::string_view erase_screen = "\x1b[2J";
// CUP without parameters - ECMA-48 8.3.21: the cursor to row 1, column 1.
inline constexpr std::string_view cursor_home = "\x1b[H";
// RI - ECMA-48 8.3.104: the cursor one row up.
inline constexpr std::string_view reverse_index = "\x1bM";

// DEC private modes are set with CSI ? Pn h (DECSET) and reset with CSI ? Pn l (DECRST).
inline constexpr std::string_view private_mode_lead = "\x1b[?";
inline constexpr char private_mode_set = 'h';
inline constexpr char private_mode_reset = 'l';
// DECKPAM and DECKPNM: the keypad sends application sequences, or its numbers again.
inline constexpr std::string_view keypad_application = "\x1b=";
inline constexpr std::string_view keypad_numeric = "\x1b>";
// SGR's final byte, and CUP's (ECMA-48 8.3.21: the cursor to row ; column, 1-based).
inline constexpr char sgr_final = 'm';
inline constexpr char cursor_position_final = 'H';

// DECTCEM, DEC private mode 25: the text cursor shown or hidden.
inline constexpr std::string_view show_cursor = "\x1b[?25h";
inline constexpr std::string_view hide_cursor = "\x1b[?25l";
// Synchronized output, DEC private mode 2026 (contour, kitty, foot, WezTerm, iTerm2; others ignore it):
// the terminal shows a frame only when it is complete.
inline constexpr std::string_view begin_synchronized = "\x1b[?2026h";
inline constexpr std::string_view end_synchronized = "\x1b[?2026l";
// Bracketed paste, xterm private mode 2004: pasted text comes between CSI 200 ~ and CSI 201 ~.
inline constexpr std::string_view bracketed_paste_on = "\x1b[?2004h";
inline constexpr std::string_view bracketed_paste_off = "\x1b[?2004l";
// kitty's keyboard protocol: push the flags 1 (disambiguate escape codes) on its stack of modes, and
// pop one entry. A stack: every push needs its own pop.
inline constexpr std::string_view kitty_keyboard_push_disambiguate = "\x1b[>1u";
inline constexpr std::string_view kitty_keyboard_pop = "\x1b[<u";

// The start-up questions. kitty's keyboard flags (CSI ? u); xterm's text area size in characters
// (window operation 18, CSI 18 t); DA1 - ECMA-48 8.3.24, primary device attributes, which every
// terminal answers, so its answer comes last and ends the round trip.
inline constexpr std::string_view query_keyboard_flags = "\x1b[?u";
inline constexpr std::string_view query_text_area_size = "\x1b[18t";
inline constexpr std::string_view query_device_attributes = "\x1b[c";
// The final byte of DA1's answer, CSI ? Ps ; ... c.
inline constexpr char device_attributes_final = 'c';

// The questions on pixels. kitty's graphics query (APC G a=q): a 1 x 1 RGB image of id
// kitty_query_image_id that the terminal checks and does not keep; it answers APC G i=31;OK ST, or an
// error, and a terminal without the protocol ignores the string. xterm's cell size in pixels (window
// operation 16, answered CSI 6 ; height ; width t) and text area in pixels (14, CSI 4 ; height ; width t).
inline constexpr int kitty_query_image_id = 31;
inline constexpr std::array<std::uint8_t, 3> kitty_query_pixel{};
inline const std::string query_kitty_graphics = kitty_command({.action = 'q',
                                                               .medium = 'd',
                                                               .format = 24,
                                                               .image_id = kitty_query_image_id,
                                                               .width_px = 1,
                                                               .height_px = 1},
                                                              kitty_query_pixel);
inline constexpr std::string_view query_cell_pixels = "\x1b[16t";
inline constexpr std::string_view query_text_area_pixels = "\x1b[14t";
// XTSMGRAPHICS (xterm), item 2, the sixel image's geometry: read the most allowed (4) and the current
// one (1, which xterm bounds by the window). The answer is CSI ? 2 ; 0 ; width ; height S, or another
// status than 0 for an error; xterm answers only a request with all three parameters. A private marker
// keeps it from every other terminal's CSI S (scroll up).
inline constexpr std::string_view query_sixel_limit = "\x1b[?2;4;0S";
inline constexpr std::string_view query_sixel_geometry = "\x1b[?2;1;0S";
// kitty graphics: delete every placement and free the images' data (a=d, d=A).
inline const std::string kitty_delete_all_images = kitty_command({.action = 'd', .deletion = 'A'});
// DECSC and DECRC (VT100): save and restore the cursor and its attributes.
inline constexpr std::string_view save_cursor =
    "\x1b"
    "7";
inline constexpr std::string_view restore_cursor =
    "\x1b"
    "8";

// Whether the terminal takes 24-bit colour: SGR 48;2 with a colour that no palette of 256 holds
// (ITU T.416), read back with DECRQSS (DCS $ q m ST, VT420), then SGR 0 again. A terminal that keeps
// the colour answers DCS 1 $ r ... 48:2::1:2:3 m ST (or with semicolons); one that rounds it to its
// palette answers another colour.
inline constexpr int probe_red = 1;
inline constexpr int probe_green = 2;
inline constexpr int probe_blue = 3;
inline constexpr std::string_view query_direct_colour = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// The start of DECRQSS's answer: DCS, then 1 (valid) or 0 (invalid request), then $ r.
inline constexpr std::string_view status_string_valid = "1$r";

// xterm window operation 8, CSI 8 ; rows ; columns t: resize the text area (many terminals refuse).
inline constexpr std::string_view window_size_lead = "\x1b[8;";
inline constexpr char window_size_final = 't';

}  // namespace host::control
