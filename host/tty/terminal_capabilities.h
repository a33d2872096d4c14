// What the terminal can do, from the environment and the terminfo database (ncurses' tinfo): whether
// it addresses the cursor at all, its colour depth or whether that is to be asked of it, and which
// questions it may be asked.
#pragma once

#include <optional>
#include <string_view>

#include "host/common/settings.h"
#include "host/tty/colours.h"

namespace host {

struct TerminalCapabilities {
  // TERM=dumb, or an entry without cursor addressing (cup): no screen can be drawn there.
  bool cursor_addressing = true;
  ColourDepth depth = ColourDepth::indexed_16;
  // Nothing tells whether the terminal takes 24-bit colour, and the question (DCS) may go out.
  bool ask_direct_colour = false;
  // Whether a string (DCS, APC: DECRQSS, kitty's graphics query) may go out: where the terminal parses
  // them and no multiplexer stands between. tmux 3.3a takes an APC string for the pane's title and drops
  // a DCS; screen takes an APC for its hard status line and hands a DCS to the outer terminal, whose
  // answer would tell of that terminal's state, not of screen's.
  bool parses_strings = false;
  // Inside tmux or screen, which answer for themselves and pass on only what they can.
  bool multiplexer = false;
  GraphicsSetting graphics = GraphicsSetting::ask;
};

// 24-bit colour where COLORTERM says so ("truecolor", "24bit") or the entry has the RGB or Tc flag;
// else 256 colours where the entry has at least that many; else the 16 ANSI colours.
ColourDepth choose_colour_depth(std::string_view colorterm, bool rgb_flag, int colours);

// The depth that PRANKS_COLOURS forces; nullopt when the terminal is to be asked.
std::optional<ColourDepth> forced_colour_depth(ColourSetting setting);

// Whether a terminal of this TERM can be sent a device control string: the Linux console and the other
// consoles of this list print it as text.
bool parses_device_control_strings(std::string_view term);

// Whether TMUX (tmux), STY (screen), or a TERM of tmux or screen, says that a multiplexer stands between
// us and the terminal.
bool inside_multiplexer(const char* tmux, const char* sty, std::string_view term);

// Reads the entry of TERM; a terminal without one gets 16 colours and the built-in key tables.

TerminalCapabilities read_terminal_capabilities(int tty_fd, ColourSetting colours,
                                                GraphicsSetting graphics = GraphicsSetting::ask);

}  // namespace host
