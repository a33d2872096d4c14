// The user's own terminal as a host opens it: /dev/tty, checked to be a terminal that a whole screen
// can be drawn on, with what it can do. Closed when it goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/common/settings.h"
#include "host/tty/terminal_capabilities.h"

namespace host {

class UserTerminal {
 public:
  // nullopt with the reason in `error` when standard input and output are not a terminal, /dev/tty
  // cannot be opened, or the terminal cannot place its cursor; `whole_screen` tells the user, after
  // that last reason, why the host needs it and what to do instead.
  static std::optional<UserTerminal> open(const Settings& settings, std::string_view whole_screen,
                                          std::string& error);

  UserTerminal(UserTerminal&& other) noexcept;
  UserTerminal& operator=(UserTerminal&&) = delete;
  UserTerminal(const UserTerminal&) = delete;
  ~UserTerminal();

  int fd() const { return fd_; }
  TerminalCapabilities capabilities;

 private:
  UserTerminal(int fd, TerminalCapabilities what_it_can_do);
  int fd_ = -1;
};

}  // namespace host
