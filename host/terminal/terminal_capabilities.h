// What the terminal can do, from the environment and the terminfo database (ncurses' tinfo): its
// colour depth and the key sequences of its entry.
#pragma once

#include <string_view>
#include <vector>

#include "host/terminal/colours.h"
#include "host/terminal/key_decoder.h"

namespace host {

struct TerminalCapabilities {
  ColourDepth depth = ColourDepth::indexed_16;
  std::vector<TerminfoKey> keys;
};

// 24-bit colour where COLORTERM says so ("truecolor", "24bit") or the entry has the RGB or Tc flag;
// else 256 colours where the entry has at least that many; else the 16 ANSI colours.
ColourDepth choose_colour_depth(std::string_view colorterm, bool rgb_flag, int colours);

// Reads the entry of TERM; a terminal without one gets 16 colours and the built-in key tables.
TerminalCapabilities read_terminal_capabilities(int tty_fd);

}  // namespace host
