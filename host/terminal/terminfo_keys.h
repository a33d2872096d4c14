// The key sequences that the terminfo entry of TERM names (ncurses' tinfo), for the key decoder: a
// terminal's own entry wins over the built-in tables.
#pragma once

#include <vector>

#include "host/terminal/key_decoder.h"

namespace host {

// Nothing for a terminal without an entry.
std::vector<TerminfoKey> read_terminfo_keys(int tty_fd);

}  // namespace host
