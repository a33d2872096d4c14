// Reads the shell's output on a thread of its own, so that the copies out of the pseudo-terminal (a
// few kilobytes a read) overlap with libvterm's parsing of what came before. What it read waits, up to
// a bound, until the session's loop takes it; beyond the bound the thread stops reading and the shell
// waits on its writes, so that a flood is never queued further than that. The bound is well under a
// millisecond of parsing: whatever the shell writes after a flood (the echo of a key) waits no longer,
// and a larger one makes the echo later without making a `cat` any faster.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class ShellOutputReader {
 public:
  static constexpr std::size_t backlog_bytes = 16 << 10;

  // Starts reading `master_fd` (non-blocking), with every signal blocked on its thread.
  explicit ShellOutputReader(int master_fd);
  ~ShellOutputReader();
  ShellOutputReader(const ShellOutputReader&) = delete;
  ShellOutputReader& operator=(const ShellOutputReader&) = delete;

  // Whether the thread runs (it could not start without its pipes).
  bool running() const { return thread_.joinable(); }
  // Readable while output or the hang-up waits to be taken; for poll.
  int ready_fd() const { return ready_pipe_[0]; }
  // Appends the oldest of what was read, at most `most` bytes, to `out`; ready_fd() stays readable
  // while more waits. Whether every process closed the other side and everything was taken.
  bool take(std::string& out, std::size_t most);
  // Ends the thread; what it read is still there to take, and the descriptor is the caller's again.
  void stop();

 private:
  void run();
  void signal_ready();

  int master_fd_;
  int ready_pipe_[2] = {-1, -1};
  int stop_pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable room_;
  std::string pending_;
  bool hung_up_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host
