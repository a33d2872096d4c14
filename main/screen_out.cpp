/*
 * Makes the contents of the screen file and puts them on disk in two separate steps. The caller
 * writes only if it got contents, so a picture that cannot be encoded leaves an existing file as
 * it was.
 */
#include "main/screen_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/headless/headless_host.h"
#include "host/monitor/monitor.h"
#include "host/monitor/png_picture.h"

namespace launch {

namespace {

bool names_png(std::string_view path) {
  constexpr std::string_view suffix = ".png";
  // The size test comes first, since stepping back four characters in a shorter path would leave
  // the string. Only the path's side is lowered: "a.PNG" matches.
  return path.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::optional<std::string> screen_out_contents(const std::string& path, pc::Machine& machine,
                                               std::string& error) {
  if (!names_png(path)) return host::screen_text(machine.screen) + host::attribute_grid(machine.screen);
  return host::png_bytes(host::draw_monitor(machine, host::blink_phase(machine.now())), error);
}

std::string write_screen_out(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  // The open descriptor is examined, not the path, so the answer holds for the very file that
  // would be written.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  std::string failure;
  while (!text.empty() && failure.empty()) {
    // A write may take only part of the text; the loop goes on with the rest, and tries again
    // after EINTR.
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0)
      text.remove_prefix(static_cast<std::size_t>(written));
    else if (written == 0)
      failure = "nothing was written";
    else if (errno != EINTR)
      failure = std::strerror(errno);
  }
  // Some file systems report a failed write only at close; an earlier failure keeps its message.
  if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  return failure;
}

}  // namespace launch
