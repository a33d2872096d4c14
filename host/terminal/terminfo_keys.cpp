#include "host/terminal/terminfo_keys.h"

#include <string>

#include "host/terminal/key_tables.h"

// term.h defines a macro for every capability name (lines, columns, tab, ...): it comes last, and
// this file names none of them.
#include <term.h>

namespace host {

std::vector<TerminfoKey> read_terminfo_keys(int tty_fd) {
  std::vector<TerminfoKey> found;
  int error = 0;
  if (setupterm(nullptr, tty_fd, &error) != 0) return found;  // 0 is OK, which only curses.h names
  for (const auto& capability : keys::terminfo_capabilities) {
    const std::string name(capability.name);
    const char* value = tigetstr(name.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    found.push_back({value, capability.key, capability.modifier});
  }
  del_curterm(cur_term);
  return found;
}

}  // namespace host
