/*
 * Runs a host program on a pseudo-terminal whose master side the test holds, with a forked shell
 * between them. The constructor opens the terminal and the pipes, forks, and waits until the child
 * has reported the host's pid. From then on read_some is the one place that takes terminal output:
 * it feeds the reference terminal and appends the same bytes to output_, which the waiting methods
 * examine. Single letters travel over two pipes, commands to the shell and stop reports back. The
 * shell ends with its job's exit code, which exit_code collects.
 */
#include "tests/host/tty/pty_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tty_test {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so that 0.3 ms left gives poll 1 ms and not a busy 0. A deadline already past gives
// 0, a mere look, since poll takes a negative timeout as no limit.
int milliseconds_until(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// One field of /proc/PID/status ("SigCgt:"), or nullopt.
std::optional<unsigned long long> status_mask(pid_t pid, const char* field) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
  if (file == nullptr) return std::nullopt;
  std::optional<unsigned long long> mask;
  char line[256];
  // The blank in the format matches the tab after the field's name, and sscanf returns 1 only on
  // the line that begins with that name.
  const std::string format = std::string(field) + " %llx";
  while (!mask && std::fgets(line, sizeof line, file)) {
    unsigned long long value = 0;
    if (std::sscanf(line, format.c_str(), &value) == 1) mask = value;
  }
  std::fclose(file);
  return mask;
}

// The state letter of /proc/PID/stat (proc(5): the field after the command name in parentheses).
char process_state(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
  if (file == nullptr) return 0;
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  // The last parenthesis counts, because a command name may hold one itself: "42 (a) b) S 1" gives
  // 'S'.
  const char* after_name = read ? std::strrchr(line, ')') : nullptr;
  return after_name != nullptr && after_name[1] == ' ' ? after_name[2] : 0;
}

void set_environment(const Environment& environment) {
  for (const auto& [name, value] : environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// Compares field by field; the line discipline and the speeds are left out.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

// Steps on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t occurrences(std::string_view text, std::string_view of) {
  std::size_t count = 0;
  for (std::size_t at = text.find(of); at != std::string_view::npos; at = text.find(of, at + 1)) ++count;
  return count;
}

int mode_pairs(std::string_view out, std::string_view on, std::string_view off) {
  int pairs = 0;
  bool is_on = false;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next_on = out.find(on, at);
    const std::size_t next_off = out.find(off, at);
    if (next_on == std::string_view::npos && next_off == std::string_view::npos) break;
    // npos is the largest value, so a switch that no longer occurs compares as later than one that
    // does.
    const bool switches_on = next_on < next_off;
    // The mode counts as off at the start, so a leading `off` fails too. With "h" and "l", "hlhl"
    // gives 2 and "hhl" gives -1.
    if (switches_on == is_on) return -1;
    is_on = switches_on;
    if (!is_on) ++pairs;
    at = (switches_on ? next_on + on.size() : next_off + off.size());
  }
  return is_on ? -1 : pairs;
}

// An early return leaves host_ at -1, which is how started() reports a failed set-up.
PtyHarness::PtyHarness(const HostUnderTest& host, PtyOptions options)
    : options_(std::move(options)), terminal_(options_.columns, options_.rows), answers_(options_.answers) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const std::string slave_name = ptsname(master_);
  const winsize size{options_.rows, options_.columns, 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
  slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return;
  // slave_ stays open for the harness's whole life, so the settings can still be read after the
  // host has gone, and the master does not report an end when the host closes its side.
  tcgetattr(slave_, &before_);
  if (options_.erase) {
    // The erase character goes into before_ as well, so that settings_as_before expects the user's
    // choice and not the default.
    before_.c_cc[VERASE] = *options_.erase;
    tcsetattr(slave_, TCSANOW, &before_);
  }
  int status[2] = {-1, -1};
  int commands[2] = {-1, -1};
  int errors[2] = {-1, -1};
  if (pipe2(status, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    for (const int fd : {status[0], status[1], commands[0], commands[1], errors[0], errors[1]})
      if (fd >= 0) close(fd);
    return;
  }
  shell_ = fork();
  if (shell_ == 0) {
    close(status[0]);
    close(commands[1]);
    close(errors[0]);
    run_shell(slave_name, host, status[1], commands[0], errors[1]);
  }
  // The child's ends must be closed here: while the test held a writing end, a dead child would
  // never show as end of file and the read below would hang.
  close(status[1]);
  close(commands[0]);
  close(errors[1]);
  status_ = status[0];
  commands_ = commands[1];
  errors_ = errors[0];
  // read_errors reads until nothing is left, which needs a read that fails instead of blocking.
  fcntl(errors_, F_SETFL, O_NONBLOCK);
  if (shell_ < 0 || ::read(status_, &host_, sizeof host_) != sizeof host_) host_ = -1;
}

PtyHarness::~PtyHarness() {
  // Once exit_code has reaped the shell, its pid may belong to another process and must not be
  // signalled.
  if (shell_ > 0 && !ended_) {
    if (host_ > 0) kill(host_, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  for (const int fd : {master_, slave_, status_, commands_, errors_})
    if (fd >= 0) close(fd);
}

bool PtyHarness::read_until(std::string_view bytes) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    // The search runs over all kept output from searched_, so a match split between two reads is
    // found. With "ab$ cd$ ", two calls for "$ " leave searched_ at 4 and then 8.
    const std::size_t at = output_.find(bytes, searched_);
    if (at != std::string::npos) {
      searched_ = at + bytes.size();
      return true;
    }
    if (!read_some(deadline)) return false;
  }
}

bool PtyHarness::wait_for(const std::function<bool(const ReferenceTerminal&)>& shown, Clock::duration bound) {
  const auto deadline = Clock::now() + bound;
  while (!shown(terminal_))
    if (!read_some(deadline)) return false;
  return true;
}

bool PtyHarness::wait_for_text(std::string_view text, Clock::duration bound) {
  return wait_for([&](const ReferenceTerminal& t) { return t.shows(text); }, bound);
}

void PtyHarness::read_pending() {
  while (read_some(Clock::now())) {
  }
}

void PtyHarness::send(std::string_view bytes) {
  ASSERT_GE(master_, 0) << "the terminal is gone";
  ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

void PtyHarness::resize(unsigned short columns, unsigned short rows) {
  // The reference terminal changes first, so that what the host redraws on SIGWINCH already runs
  // on the new size.
  terminal_.resize(columns, rows);
  const winsize size{rows, columns, 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyHarness::hang_up() {
  close(master_);
  // poll skips a negative descriptor, so later waits go on with the other descriptors alone.
  master_ = -1;
}

void PtyHarness::signal_host(int signal_number) {
  kill(host_, signal_number);
}

void PtyHarness::shell_writes(std::string_view bytes) {
  ASSERT_EQ(::write(slave_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// This is not the test's controlling terminal, so job control does not stop the test for changing
// it.
void PtyHarness::shell_sets(const termios& settings) {
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
}

void PtyHarness::command(char c) {
  ASSERT_EQ(::write(commands_, &c, 1), 1);
}

bool PtyHarness::wait_for_handlers() {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    // Signal n is bit n - 1 of the mask: where SIGCONT is 18, the bit is 0x20000.
    if (const auto caught = status_mask(host_, "SigCgt:"); caught && (*caught & (1ULL << (SIGCONT - 1))))
      return true;
    read_some(Clock::now() + std::chrono::milliseconds(1));  // a moment for the host between looks
  }
  return false;
}

bool PtyHarness::wait_stopped() {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    // The host's last output before its stop is read meanwhile, so that it never waits for the test.
    pollfd fds[3] = {{status_, POLLIN, 0}, {master_, POLLIN, 0}, {errors_, POLLIN, 0}};
    const int ready = poll(fds, 3, milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Output is taken before the report, so what the host wrote ahead of its stop is on the
    // reference terminal when this returns.
    if (fds[1].revents != 0 || fds[2].revents != 0) read_pending();
    if (fds[0].revents != 0) {
      char byte = 0;
      return ::read(status_, &byte, 1) == 1 && byte == 'S';
    }
  }
}

bool PtyHarness::wait_resting() {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (process_state(host_) == 'S') return true;
    read_some(Clock::now() + std::chrono::milliseconds(1));  // a moment for the host between looks
  }
  return false;
}

int PtyHarness::exit_code() {
  if (shell_ <= 0) return -1;
  // A pidfd becomes readable when the process ends, so one poll can watch for the end and for
  // output together.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, shell_, 0));
  if (process < 0) {
    ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
    return -1;
  }
  const auto deadline = Clock::now() + patience;
  for (;;) {
    pollfd fds[3] = {{process, POLLIN, 0}, {master_, POLLIN, 0}, {errors_, POLLIN, 0}};
    const int ready = poll(fds, 3, milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      close(process);
      return -1;
    }
    if (fds[1].revents != 0 || fds[2].revents != 0) read_pending();
    if (fds[0].revents != 0) break;
  }
  close(process);
  int status = 0;
  if (waitpid(shell_, &status, 0) != shell_) return -1;
  // The shell is reaped now, so the destructor leaves it alone, and a second call has no process
  // to open.
  ended_ = true;
  read_pending();
  read_errors();
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // the host itself, when it leads the session
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

termios PtyHarness::settings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool PtyHarness::settings_as_before() const {
  return same_settings(settings(), before_);
}

const std::string& PtyHarness::errors() {
  read_errors();
  return errors_text_;
}

// True means that terminal output was taken in; standard error alone is stored and the wait goes
// on. False means the time is up or the master gave nothing more to read.
bool PtyHarness::read_some(Clock::time_point until) {
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {errors_, POLLIN, 0}};
    const int ready = poll(fds, 2, milliseconds_until(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // The host's standard error is read as it comes, so that a long report never blocks it.
    if (fds[1].revents != 0) read_errors();
    if (fds[0].revents == 0) continue;
    char buffer[1 << 16];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    terminal_.feed(without_application_strings(bytes));
    output_ += bytes;
    // The request is looked for in all output so far, as it may arrive in two pieces. Clearing
    // answers_ makes the reply go out once.
    if (!answers_.empty() && output_.find("\x1b[c") != std::string::npos) {
      send(answers_);
      answers_.clear();
    }
    return true;
  }
}

void PtyHarness::read_errors() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(errors_, buffer, sizeof buffer);
    if (n > 0) {
      errors_text_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      // Every writer has gone: nothing more comes, and poll would report the end for ever.
      close(errors_);
      errors_ = -1;
    }
    return;
  }
}

// libvterm 0.1 shows the body of an APC string (kitty's graphics) as text, where a terminal that does
// not know it ignores it: the strings are kept from the reference terminal.
std::string PtyHarness::without_application_strings(std::string_view bytes) {
  std::string kept;
  for (const char c : bytes) {
    if (in_apc_) {
      if (apc_escape_ && c == '\\') in_apc_ = false;
      apc_escape_ = c == '\x1b';
      continue;
    }
    if (held_escape_) {
      held_escape_ = false;
      if (c == '_') {
        in_apc_ = true;
        apc_escape_ = false;
        continue;
      }
      kept += '\x1b';
    }
    if (c == '\x1b') {
      held_escape_ = true;
      continue;
    }
    kept += c;
  }
  return kept;
}

void PtyHarness::run_host(const HostUnderTest& host, int tty, int errors) {
  ::signal(SIGTTOU, SIG_DFL);
  set_environment(host.environment);
  set_environment(options_.environment);
  // dup2 copies do not carry close-on-exec, so the three standard streams survive an exec.
  dup2(tty, STDIN_FILENO);
  dup2(tty, STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  if (tty > STDERR_FILENO) close(tty);
  if (errors > STDERR_FILENO) close(errors);
  // _exit skips the exit handlers and the unflushed stdio buffers that fork copied from the test.
  _exit(host.run());
}

// The child: a session leader with the terminal, the host as its job (foreground or background), so
// that job control works as under a shell; or, orphaned, the host leads the session itself.
void PtyHarness::run_shell(const std::string& slave_name, const HostUnderTest& host, int status, int commands,
                           int errors) {
  // The terminal's side is the test's alone, so that closing it hangs the terminal up.
  close(master_);
  close(slave_);
  // Only a session leader without a terminal acquires one by opening it, so this precedes the
  // open.
  setsid();
  const int tty = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
  ::signal(SIGTTOU, SIG_IGN);
  if (options_.launch == Launch::orphaned) {
    // Here the shell's process becomes the host, so host_ and shell_ are the same pid in the test.
    const pid_t self = getpid();
    [[maybe_unused]] ssize_t n = ::write(status, &self, sizeof self);
    close(status);
    close(commands);
    run_host(host, tty, errors);
  }
  sigset_t child_signal;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  // Blocked before the fork, so that even a job that ends at once leaves its SIGCHLD for the
  // signalfd to report.
  sigprocmask(SIG_BLOCK, &child_signal, nullptr);
  const int child_events = signalfd(-1, &child_signal, SFD_CLOEXEC);
  const bool foreground = options_.launch == Launch::foreground;
  const pid_t job = fork();
  if (job == 0) {
    // The signal mask outlives fork and exec, so the host would otherwise start with SIGCHLD
    // blocked.
    sigprocmask(SIG_UNBLOCK, &child_signal, nullptr);
    setpgid(0, 0);
    if (foreground) tcsetpgrp(tty, getpid());
    close(status);
    close(commands);
    close(child_events);
    run_host(host, tty, errors);
  }
  close(errors);
  // Parent and job both set the group and the foreground, so it does not matter which of them runs
  // first.
  setpgid(job, job);
  if (foreground) tcsetpgrp(tty, job);
  // The shell outlives its terminal's hang-up here, to report how its job ended.
  ::signal(SIGHUP, SIG_IGN);
  // Sent only after the group, the foreground and SIGHUP are settled, so the test's constructor
  // returns to a finished arrangement.
  [[maybe_unused]] ssize_t n = ::write(status, &job, sizeof job);
  for (;;) {
    pollfd fds[2] = {{child_events, POLLIN, 0}, {commands, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      n = ::read(child_events, &info, sizeof info);
      int st = 0;
      // Several SIGCHLDs may merge into one, so the loop collects changes until none is left.
      while (waitpid(job, &st, WUNTRACED | WNOHANG) > 0) {
        if (WIFSTOPPED(st)) {
          // The terminal is taken back before the report, so it is the shell's by the time
          // wait_stopped returns. With SIGTTOU ignored, the shell may do this from the background.
          tcsetpgrp(tty, getpgrp());
          n = ::write(status, "S", 1);
        } else if (WIFEXITED(st)) {
          _exit(WEXITSTATUS(st));
        } else if (WIFSIGNALED(st)) {
          _exit(128 + WTERMSIG(st));
        }
      }
    }
    if (fds[1].revents != 0) {
      char c = 0;
      // End of file means the test has closed its end, and the shell goes too.
      if (::read(commands, &c, 1) != 1) _exit(125);
      // The terminal is handed over before SIGCONT; a job continued first could be stopped again
      // for reading from the background.
      if (c == 'f') tcsetpgrp(tty, job);
      if (c == 't' || c == 'T') kill(-job, SIGTERM);
      // After 't' alone, a stopped job keeps SIGTERM pending until something continues it.
      if (c != 't') kill(-job, SIGCONT);
    }
  }
}

HostUnderTest pty_host_runner(const char* runner) {
  return {[runner] {
            // execl returns only on failure, and then 126 becomes the job's exit code. The lambda
            // keeps just the pointer, so the path must live until the host starts.
            execl(runner, runner, nullptr);
            return 126;
          },
          {{"SHELL", "/bin/sh"},
           {"TERM", "xterm-256color"},
           {"COLORTERM", "truecolor"},
           {"PS1", "$ "},
           {"ENV", std::nullopt}}};
}

}  // namespace tty_test
