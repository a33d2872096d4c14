#include "host/pty/shell_output_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

ShellOutputReader::ShellOutputReader(int master_fd) : master_fd_(master_fd) {
  if (pipe2(ready_pipe_, O_NONBLOCK | O_CLOEXEC) != 0 || pipe2(stop_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    return;  // without its pipes the thread could neither wake the loop nor be stopped
  }
  // The terminal's signals (stop, continue, resize, the end) go to the session's thread.
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

ShellOutputReader::~ShellOutputReader() {
  stop();
  for (int* pipe : {ready_pipe_, stop_pipe_})
    for (int i = 0; i < 2; ++i)
      if (pipe[i] >= 0) ::close(pipe[i]);
}

bool ShellOutputReader::take(std::string& out, std::size_t most) {
  char drained[64];
  while (::read(ready_pipe_[0], drained, sizeof drained) > 0) {
  }
  const std::lock_guard lock(mutex_);
  if (out.empty() && pending_.size() <= most) {
    out.swap(pending_);
    pending_.clear();
  } else {
    const std::size_t taken = std::min(most, pending_.size());
    out.append(pending_, 0, taken);
    pending_.erase(0, taken);
  }
  if (!pending_.empty()) signal_ready();
  room_.notify_one();
  return hung_up_ && pending_.empty();
}

void ShellOutputReader::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_one();
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
  thread_.join();
}

void ShellOutputReader::signal_ready() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(ready_pipe_[1], &byte, 1);  // a full pipe is already ready
}

void ShellOutputReader::run() {
  char buffer[1 << 16];
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return stopping_ || pending_.size() < backlog_bytes; });
      if (stopping_) return;
    }
    // Under a flood there is more at once: the read comes first, and the poll only once it is all read.
    const ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) {
      pollfd fds[2] = {{master_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;  // EINTR cannot come with every signal blocked; retry anyway
      if (fds[1].revents != 0) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const std::lock_guard lock(mutex_);
    if (n <= 0) {
      hung_up_ = true;  // EIO: no process has the pseudo-terminal open any more
      signal_ready();
      return;
    }
    const bool was_empty = pending_.empty();
    pending_.append(buffer, static_cast<std::size_t>(n));
    if (was_empty) signal_ready();
  }
}

}  // namespace host
