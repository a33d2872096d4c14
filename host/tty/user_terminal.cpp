/*
 * Opens /dev/tty and hands it out as an object that owns the descriptor. The checks run in order,
 * and the first that fails fills `error` and gives nullopt. The object is built before its
 * capabilities are judged, so a refusal there closes the descriptor too.
 */
#include "host/tty/user_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace host {

std::optional<UserTerminal> UserTerminal::open(const Settings& settings, std::string_view whole_screen,
                                               std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error =
        "standard input and output must be a terminal (for a scripted run without one, set "
        "PRANKS_HOST=headless)";
    return std::nullopt;
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open /dev/tty: ") + std::strerror(errno);
    return std::nullopt;
  }
  UserTerminal terminal(fd, read_terminal_capabilities(fd, settings.colours, settings.graphics));
  if (!terminal.capabilities.cursor_addressing) {
    const char* term = std::getenv("TERM");
    // getenv gives null when TERM is not set, and a string cannot be built from that.
    error = std::string("this terminal (TERM=") + (term ? term : "") + ") cannot move its cursor, and " +
            std::string(whole_screen);
    return std::nullopt;
  }
  return terminal;
}

UserTerminal::UserTerminal(int fd, TerminalCapabilities what_it_can_do)
    : capabilities(std::move(what_it_can_do)), fd_(fd) {}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
UserTerminal::UserTerminal(UserTerminal&& other) noexcept
    : capabilities(std::move(other.capabilities)), fd_(std::exchange(other.fd_, -1)) {}

UserTerminal::~UserTerminal() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace host
