// The shell's process on its pseudo-terminal: it starts at the size it is given, and a resize reaches
// its foreground job as the kernel tells one (SIGWINCH and the new size). Every wait is for the
// shell's output, bounded; none sleeps.
#include "host/pty/shell_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Reads the shell's output until it holds `text`, for at most a few seconds; all of it.
std::string read_until(int fd, std::string_view text, std::string& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

TEST(ShellProcess, StartsAtItsSizeAndTellsItsJobWhenItChanges) {
  char directory[] = "/tmp/shell-process-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string script = std::string(directory) + "/shell";
  {
    std::ofstream file(script);
    file << "#!/bin/sh\ntrap 'echo winch' WINCH\necho size $(stty size)\nread line\necho size $(stty size)\n";
  }
  chmod(script.c_str(), 0755);
  termios modes{};
  cfmakeraw(&modes);
  modes.c_lflag |= ICANON;
  std::string error;
  const auto shell = host::ShellProcess::start(script, modes, 100, 30, error);
  ASSERT_NE(shell, nullptr) << error;
  std::string seen;
  EXPECT_NE(read_until(shell->master_fd(), "size 30 100", seen).find("size 30 100"), std::string::npos)
      << seen;
  shell->resize(120, 40);
  ASSERT_EQ(::write(shell->master_fd(), "\n", 1), 1);
  read_until(shell->master_fd(), "size 40 120", seen);
  EXPECT_NE(seen.find("winch"), std::string::npos) << seen;
  EXPECT_NE(seen.find("size 40 120"), std::string::npos) << seen;
  unlink(script.c_str());
  rmdir(directory);
}

}  // namespace
