/*
 * Gathers environment variables, the terminfo entry and a console ioctl into one
 * TerminalCapabilities value. The small functions decide from the values they are given;
 * read_terminal_capabilities collects those values, and a forced colour depth wins over whatever
 * was detected.
 */
#include "host/tty/terminal_capabilities.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <array>
#include <cstdlib>
#include <string>

// term.h defines a macro for every capability name (lines, columns, tab, ...): it comes last, and
// this file names none of them.
#include <term.h>

namespace host {

namespace {

// Consoles whose parsers know no device control strings, by the start of their TERM names.
constexpr std::array<std::string_view, 6> consoles_without_dcs = {"linux", "con",    "vt52",
                                                                  "sun",   "pcansi", "mach"};

// The device itself is asked, so a console is recognised whatever TERM says; only the call's
// success counts, not the mode.
bool linux_virtual_console(int tty_fd) {
  int mode = 0;
  return ioctl(tty_fd, KDGETMODE, &mode) == 0;  // only the kernel's own consoles take KD ioctls
}

}  // namespace

ColourDepth choose_colour_depth(std::string_view colorterm, bool rgb_flag, int colours) {
  if (colorterm == "truecolor" || colorterm == "24bit" || rgb_flag) return ColourDepth::direct;
  // A count of 88 falls through to 16 colours, as do the 0 left by a failed setupterm and
  // tigetnum's negative results.
  if (colours >= 256) return ColourDepth::indexed_256;
  return ColourDepth::indexed_16;
}

std::optional<ColourDepth> forced_colour_depth(ColourSetting setting) {
  switch (setting) {
    case ColourSetting::direct:
      return ColourDepth::direct;
    case ColourSetting::indexed_256:
      return ColourDepth::indexed_256;
    case ColourSetting::indexed_16:
      return ColourDepth::indexed_16;
    case ColourSetting::ask:
      break;
  }
  return std::nullopt;
}

// Matching by prefix also covers variants such as linux-16color; an empty TERM matches no entry.
bool parses_device_control_strings(std::string_view term) {
  for (const std::string_view console : consoles_without_dcs)
    if (term.starts_with(console)) return false;
  return true;
}

bool inside_multiplexer(const char* tmux, const char* sty, std::string_view term) {
  // A variable that is set but empty counts as unset.
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return set(tmux) || set(sty) || term.starts_with("tmux") || term.starts_with("screen");
}

TerminalCapabilities read_terminal_capabilities(int tty_fd, ColourSetting colours, GraphicsSetting graphics) {
  TerminalCapabilities caps;
  const char* colorterm_value = std::getenv("COLORTERM");
  const std::string colorterm = colorterm_value ? colorterm_value : "";
  const char* term_value = std::getenv("TERM");
  const std::string term = term_value ? term_value : "";
  const std::optional<ColourDepth> forced = forced_colour_depth(colours);
  const bool dcs = parses_device_control_strings(term) && !linux_virtual_console(tty_fd);
  if (term == "dumb") caps.cursor_addressing = false;

  int error = 0;
  bool rgb = false;
  int colour_count = 0;
  // With a null name setupterm reads TERM itself; the error pointer makes it return on failure
  // instead of printing a message and exiting.
  if (setupterm(nullptr, tty_fd, &error) == 0) {  // 0 is OK, which only curses.h names
    const char* cup = tigetstr("cup");
    // tigetstr returns null for an absent capability and (char*)-1 for a name that is no string
    // capability.
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) caps.cursor_addressing = false;
    rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
    colour_count = tigetnum("colors");
    del_curterm(cur_term);
  }
  caps.depth = forced.value_or(choose_colour_depth(colorterm, rgb, colour_count));
  caps.multiplexer = inside_multiplexer(std::getenv("TMUX"), std::getenv("STY"), term);
  caps.parses_strings = dcs && !caps.multiplexer;
  // Needs depth and parses_strings settled first: 256 colours detected, nothing forced and strings
  // allowed gives true.
  caps.ask_direct_colour = !forced && caps.depth != ColourDepth::direct && caps.parses_strings;
  caps.graphics = graphics;
  return caps;
}

}  // namespace host
