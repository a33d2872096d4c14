#include "host/tty/terminal_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/tty/control_sequences.h"

namespace host {

namespace {

// What the signal handlers need, set up before they are installed. Only one guard lives at a time.
struct GuardState {
  int fd = -1;
  termios saved{};
  termios raw{};
  std::array<int, 2> wake{-1, -1};
  std::atomic<int> terminate_signal{0};
  std::atomic<bool> hung_up{false};  // a SIGHUP came: the terminal is gone
  std::atomic<int> resized{0};
  std::atomic<int> continued{0};
  std::atomic<int> stop_requested{0};
  std::atomic<int> farewell_row{0};
  std::atomic<bool> taken{false};
  // Rewritten only with the signals blocked, so that a handler never sees half of it.
  std::array<char, TerminalGuard::off_sequence_capacity> off{};
  std::size_t off_length = 0;
};
GuardState state;

constexpr std::array terminate_signals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::array fatal_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::array job_signals = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int highest_signal = 64;
std::array<struct sigaction, highest_signal + 1> previous_actions{};

void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a dead terminal: nothing more to do
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void wake_up() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(state.wake[1], &byte, 1);
}

// From a signal handler: async-signal-safe calls only (write, tcsetattr, tcflush).
void restore_from_handler() {
  if (!state.taken.exchange(false)) return;
  write_all(state.fd, state.off.data(), state.off_length);
  // CUP to the machine's cursor row, then LF: column 1 of the row below it.
  char farewell[16];
  std::memcpy(farewell, control::csi.data(), control::csi.size());
  std::size_t length = control::csi.size();
  char digits[8];
  int n = std::clamp(state.farewell_row.load() + 1, 1, 999);
  std::size_t count = 0;
  while (n > 0) {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  while (count > 0) farewell[length++] = digits[--count];
  farewell[length++] = 'H';
  farewell[length++] = '\n';
  write_all(state.fd, farewell, length);
  tcsetattr(state.fd, TCSADRAIN, &state.saved);
  tcflush(state.fd, TCIFLUSH);
}

void on_terminate(int signal_number) {
  const int saved_errno = errno;
  // A hang-up comes as often as the terminal, the shell and a multiplexer each send one: it is never a
  // sign of a stuck program, and its orderly end (the inner shell's own hang-up) must run.
  if (signal_number == SIGHUP) state.hung_up = true;
  if (state.terminate_signal.exchange(signal_number) != 0 && signal_number != SIGHUP) {
    // A second request while the first waits for the program's next wait: the program is stuck, so
    // the terminal is put back here and the signal takes its default course.
    restore_from_handler();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  wake_up();
  errno = saved_errno;
}

void on_fatal(int signal_number, siginfo_t* info, void*) {
  restore_from_handler();
  sigaction(signal_number, &previous_actions[static_cast<std::size_t>(signal_number)], nullptr);
  // A signal that kill or raise sent is sent again for the previous action; a fault repeats by itself
  // when the handler returns to the faulting instruction.
  if (info == nullptr || info->si_code <= 0) ::raise(signal_number);
}

// Job signals are only noted: what they ask for (give the terminal back and stop, take it again) is
// done between waits, where it can check whose the terminal is.
void on_job_signal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGTSTP)
    state.stop_requested = 1;
  else if (signal_number == SIGCONT)
    state.continued = 1;
  else
    state.resized = 1;
  wake_up();
  errno = saved_errno;
}

struct sigaction handler_action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

void install(int signal_number, void (*handler)(int)) {
  const struct sigaction action = handler_action(handler);
  sigaction(signal_number, &action, &previous_actions[static_cast<std::size_t>(signal_number)]);
}

void install_fatal(int signal_number) {
  struct sigaction action {};
  action.sa_sigaction = on_fatal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigaction(signal_number, &action, &previous_actions[static_cast<std::size_t>(signal_number)]);
}

struct sigaction set_default(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  sigaction(signal_number, &action, &before);
  return before;
}

// All signals blocked for the guard's lifetime: tcsetattr from a job that lost the foreground goes
// through instead of stopping it, and no handler sees a half-written state.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  const sigset_t& old_mask() const { return old_; }

 private:
  sigset_t old_{};
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A process's parent, group and session from /proc/PID/stat (proc(5): the fields after the command
// name in parentheses are state, ppid, pgrp, session).
struct ProcessIds {
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};

std::optional<ProcessIds> process_ids(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return std::nullopt;
  char buffer[1024];
  const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[length] = '\0';
  const char* after_name = std::strrchr(buffer, ')');
  if (after_name == nullptr) return std::nullopt;
  char process_state = 0;
  int parent = 0, group = 0, session = 0;
  if (std::sscanf(after_name + 1, " %c %d %d %d", &process_state, &parent, &group, &session) != 4)
    return std::nullopt;
  return ProcessIds{parent, group, session};
}

// Whether the member of `group` whose ids these are keeps it from being orphaned: its parent is in
// another group of the same session (POSIX's definition; the kernel skips a parent that is init).
bool holds_group(const ProcessIds& member, pid_t group) {
  if (member.parent <= 1) return false;
  const std::optional<ProcessIds> parent = process_ids(member.parent);
  return parent && parent->group != group && parent->session == member.session;
}

}  // namespace

TerminalGuard::TerminalGuard(int tty_fd) : fd_(tty_fd) {
  if (tcgetattr(fd_, &state.saved) != 0) return;
  if (pipe2(state.wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) return;
  state.fd = fd_;
  state.raw = state.saved;
  // Raw mode (as cfmakeraw): no echo, no line editing, no signals from Ctrl-C, Ctrl-\ and Ctrl-Z, no
  // XON/XOFF flow control (Ctrl-S, Ctrl-Q), no CR-NL mapping, no output processing.
  state.raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  state.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  state.raw.c_cflag |= CS8;
  state.raw.c_cc[VMIN] = 1;
  state.raw.c_cc[VTIME] = 0;
  state.off_length = 0;
  state.terminate_signal = 0;
  state.hung_up = false;
  state.resized = 0;
  state.continued = 0;
  state.stop_requested = 0;
  state.taken = false;
  for (const int s : terminate_signals) install(s, on_terminate);
  for (const int s : job_signals) install(s, on_job_signal);
  for (const int s : fatal_signals) install_fatal(s);
  ok_ = true;
}

TerminalGuard::~TerminalGuard() {
  if (state.fd < 0) return;
  give_back({});
  const SignalsBlocked blocked;
  for (const int s : terminate_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  // After a hang-up the rest of its SIGHUPs (the kernel's, a multiplexer's) may still be on their way:
  // the run has ended as a hang-up, and they must not end the process by their default action after it.
  if (state.hung_up && previous_actions[SIGHUP].sa_handler == SIG_DFL) ::signal(SIGHUP, SIG_IGN);
  for (const int s : job_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  for (const int s : fatal_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  state.fd = -1;
  for (int& end : state.wake) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

bool TerminalGuard::foreground() const {
  return tcgetpgrp(fd_) == getpgrp();
}

bool TerminalGuard::stop_would_be_refused() {
  const pid_t group = getpgrp();
  const std::optional<ProcessIds> self = process_ids(getpid());
  if (!self) return false;  // no /proc: try the stop, and take the terminal again if it was refused
  if (holds_group(*self, group)) return false;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  bool orphaned = true;
  while (const dirent* entry = readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid == getpid()) continue;
    const std::optional<ProcessIds> member = process_ids(static_cast<pid_t>(pid));
    if (member && member->group == group && holds_group(*member, group)) {
      orphaned = false;
      break;
    }
  }
  closedir(processes);
  return orphaned;
}

bool TerminalGuard::take() {
  const SignalsBlocked blocked;
  if (state.taken) return true;
  if (tcsetattr(fd_, TCSANOW, &state.raw) != 0) return false;
  state.taken = true;
  return true;
}

bool TerminalGuard::taken() const {
  return state.taken;
}

void TerminalGuard::keep_raw() {
  const SignalsBlocked blocked;
  termios now{};
  if (!state.taken || tcgetattr(fd_, &now) != 0 || same_settings(now, state.raw)) return;
  tcsetattr(fd_, TCSANOW, &state.raw);
}

void TerminalGuard::set_off_sequence(std::string_view off) {
  if (off.size() > state.off.size()) throw std::length_error("terminal: the modes' off sequence is too long");
  const SignalsBlocked blocked;
  std::memcpy(state.off.data(), off.data(), off.size());
  state.off_length = off.size();
}

void TerminalGuard::set_farewell_row(int row) {
  state.farewell_row = row;
}

void TerminalGuard::give_back(std::string_view before, std::string_view after) {
  const SignalsBlocked blocked;
  if (!state.taken) return;
  std::string out(before);
  out.append(state.off.data(), state.off_length);
  out += after;
  write_all(fd_, out.data(), out.size());
  // TCSAFLUSH waits for the output to reach the terminal and drops the input no one has read.
  tcsetattr(fd_, TCSAFLUSH, &state.saved);
  tcflush(fd_, TCIFLUSH);
  state.taken = false;
}

bool TerminalGuard::stop() {
  const SignalsBlocked blocked;
  if (state.taken) return false;  // never stop with the terminal in raw mode
  const struct sigaction ours = set_default(SIGTSTP);
  state.continued = 0;
  ::kill(0, SIGTSTP);  // the whole job, as the terminal driver stops it
  // The stop comes as soon as the program's mask is back; a refused stop is dropped by the kernel, and
  // no SIGCONT follows it.
  sigprocmask(SIG_SETMASK, &blocked.old_mask(), nullptr);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  return state.continued.exchange(0) != 0;
}

bool TerminalGuard::wait_for_signal(std::chrono::milliseconds timeout) {
  pollfd wake{state.wake[0], POLLIN, 0};
  const timespec limit{static_cast<time_t>(timeout.count() / 1000),
                       static_cast<long>(timeout.count() % 1000) * 1'000'000};
  return ppoll(&wake, 1, &limit, nullptr) > 0;
}

int TerminalGuard::wake_fd() const {
  return state.wake[0];
}

TerminalGuard::Events TerminalGuard::take_events() {
  char drain[64];
  while (::read(state.wake[0], drain, sizeof drain) > 0) {
  }
  Events events;
  events.terminate_signal = state.terminate_signal.exchange(0);
  events.resized = state.resized.exchange(0) != 0;
  events.continued = state.continued.exchange(0) != 0;
  events.stop_requested = state.stop_requested.exchange(0) != 0;
  return events;
}

}  // namespace host
