#include "host/terminal/terminal_capabilities.h"

#include <cstdlib>
#include <string>

#include "host/terminal/key_tables.h"

// term.h defines a macro for every capability name (lines, columns, tab, ...): it comes last, and
// this file names none of them.
#include <term.h>

namespace host {

ColourDepth choose_colour_depth(std::string_view colorterm, bool rgb_flag, int colours) {
  if (colorterm == "truecolor" || colorterm == "24bit" || rgb_flag) return ColourDepth::direct;
  if (colours >= 256) return ColourDepth::indexed_256;
  return ColourDepth::indexed_16;
}

TerminalCapabilities read_terminal_capabilities(int tty_fd) {
  TerminalCapabilities caps;
  const char* colorterm_value = std::getenv("COLORTERM");
  const std::string colorterm = colorterm_value ? colorterm_value : "";
  int error = 0;
  if (setupterm(nullptr, tty_fd, &error) != 0) {  // 0 is OK, which only curses.h names
    caps.depth = choose_colour_depth(colorterm, false, 0);
    return caps;
  }
  const bool rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
  caps.depth = choose_colour_depth(colorterm, rgb, tigetnum("colors"));
  for (const auto& capability : keys::terminfo_capabilities) {
    const std::string name(capability.name);
    const char* value = tigetstr(name.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    caps.keys.push_back({value, capability.key, capability.modifier});
  }
  del_curterm(cur_term);
  return caps;
}

}  // namespace host
