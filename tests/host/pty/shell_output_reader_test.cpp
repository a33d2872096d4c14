// The reader thread of the shell's output, on a pseudo-terminal of its own: what the other side writes
// arrives whole and in order, a take gives no more than asked and leaves the rest ready, the hang-up is
// told once everything was taken, and past its backlog the thread stops reading, so that the writer
// waits as a shell under a flood must.
#include "host/pty/shell_output_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>

namespace {

constexpr std::chrono::seconds patience{10};
constexpr std::size_t everything = std::numeric_limits<std::size_t>::max();

struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  PseudoTerminal() {
    termios raw{};
    cfmakeraw(&raw);
    EXPECT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    if (slave >= 0) ::close(slave);
    ::close(master);
  }
};

// Waits for the reader to be ready, then takes what it has, at most `most` bytes; false at the deadline.
bool take_when_ready(host::ShellOutputReader& reader, std::string& out, bool& hung_up,
                     std::size_t most = everything) {
  pollfd ready{reader.ready_fd(), POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) != 1) return false;
  hung_up = reader.take(out, most);
  return true;
}

// A numbered pattern that shows a lost, repeated or reordered piece.
std::string numbered(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += std::to_string(i) + ',';
  return text;
}

TEST(ShellOutputReader, EverythingWrittenArrivesInOrderThenTheHangUp) {
  PseudoTerminal pty;
  host::ShellOutputReader reader(pty.master);
  ASSERT_TRUE(reader.running());
  // More than the pseudo-terminal holds at once, with a pattern that shows a lost or repeated piece.
  const std::string sent = numbered(300'000);
  std::string got;
  bool hung_up = false;
  std::size_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (written < sent.size() && std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::write(pty.slave, sent.data() + written, sent.size() - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (n < 0) {
      ASSERT_TRUE(take_when_ready(reader, got, hung_up));
    }
  }
  ::close(pty.slave);
  pty.slave = -1;
  while (!hung_up && std::chrono::steady_clock::now() < deadline)
    ASSERT_TRUE(take_when_ready(reader, got, hung_up));
  EXPECT_TRUE(hung_up);
  EXPECT_EQ(got, sent);
}

// The loop parses the shell's output a slice at a time: each take gives the oldest bytes, no more than
// asked, and the reader stays ready while the rest waits, even once the other side is closed and the
// thread has nothing more to read that would wake the loop.
TEST(ShellOutputReader, TakesAtMostWhatIsAskedAndStaysReadyForTheRest) {
  for (const std::size_t most : {std::size_t{1}, std::size_t{1000}, host::ShellOutputReader::backlog_bytes}) {
    SCOPED_TRACE(most);
    PseudoTerminal pty;
    host::ShellOutputReader reader(pty.master);
    ASSERT_TRUE(reader.running());
    // Less than the backlog: the thread reads it all, then the hang-up, however slowly it is taken.
    const std::string sent = numbered(host::ShellOutputReader::backlog_bytes * 3 / 4);
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (written < sent.size()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader does not read";
      pollfd room{pty.slave, POLLOUT, 0};
      poll(&room, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
      const ssize_t n = ::write(pty.slave, sent.data() + written, sent.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    ::close(pty.slave);
    pty.slave = -1;
    std::string got;
    bool hung_up = false;
    while (!hung_up) {
      const std::size_t before = got.size();
      ASSERT_TRUE(take_when_ready(reader, got, hung_up, most)) << "not ready with " << got.size() << " taken";
      ASSERT_LE(got.size() - before, most);
    }
    // The hang-up is told with the last bytes, not while some still wait.
    EXPECT_EQ(got, sent);
  }
}

TEST(ShellOutputReader, StopsReadingPastItsBacklogUntilTaken) {
  PseudoTerminal pty;
  host::ShellOutputReader reader(pty.master);
  ASSERT_TRUE(reader.running());
  const std::string block(1 << 16, 'y');
  std::size_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Bounded by the backlog, one read of the thread and what the pseudo-terminal buffers itself.
  const std::size_t bound = host::ShellOutputReader::backlog_bytes + (1 << 16) + (1 << 20);
  for (;;) {
    const ssize_t n = ::write(pty.slave, block.data(), block.size());
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      ASSERT_LE(written, bound) << "the reader read on past its backlog";
      continue;
    }
    // No room: the writer waits until the reader makes some, or for good once the backlog is full.
    pollfd room{pty.slave, POLLOUT, 0};
    if (poll(&room, 1, 500) == 0 && written >= host::ShellOutputReader::backlog_bytes) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader stopped short of its backlog";
  }
  std::string got;
  bool hung_up = false;
  ASSERT_TRUE(take_when_ready(reader, got, hung_up));
  EXPECT_FALSE(hung_up);
  EXPECT_GE(got.size(), host::ShellOutputReader::backlog_bytes);
  // Taken, the backlog has room again and the writer goes on.
  pollfd room{pty.slave, POLLOUT, 0};
  EXPECT_EQ(poll(&room, 1, static_cast<int>(std::chrono::milliseconds(patience).count())), 1);
}

}  // namespace
