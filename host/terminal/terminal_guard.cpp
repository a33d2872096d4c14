#include "host/terminal/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// What the signal handlers need, set up before they are installed. Only one guard lives at a time.
struct GuardState {
  int fd = -1;
  termios saved{};
  termios raw{};
  std::array<int, 2> wake{-1, -1};
  std::atomic<int> terminate_signal{0};
  std::atomic<int> resized{0};
  std::atomic<int> continued{0};
  std::atomic<int> farewell_row{0};
  // Rewritten only with the signals blocked, so that a handler never sees half of it.
  std::array<char, 256> restore{};
  std::size_t restore_length = 0;
  std::array<char, 128> reenter{};
  std::size_t reenter_length = 0;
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
  write_all(state.fd, state.restore.data(), state.restore_length);
  // CUP to the machine's cursor row, then LF: column 1 of the row below it.
  char farewell[16] = {'\x1b', '['};
  std::size_t length = 2;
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

void reenter_from_handler() {
  tcsetattr(state.fd, TCSANOW, &state.raw);
  write_all(state.fd, state.reenter.data(), state.reenter_length);
}

void on_terminate(int signal_number) {
  const int saved_errno = errno;
  if (state.terminate_signal.exchange(signal_number) != 0) {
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

void on_job_signal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGTSTP) {
    restore_from_handler();
    struct sigaction ours {};
    sigaction(SIGTSTP, nullptr, &ours);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    // Stops here until SIGCONT, whose handler runs inside this one and switches the modes on again:
    // once only, since kitty's keyboard modes are a stack that takes each push.
    ::raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    state.continued = 1;
  } else if (signal_number == SIGCONT) {
    reenter_from_handler();
    state.continued = 1;
  } else {
    state.resized = 1;
  }
  wake_up();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  sigdelset(&action.sa_mask, SIGCONT);  // a stop inside the SIGTSTP handler must see its SIGCONT
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, &previous_actions[static_cast<std::size_t>(signal_number)]);
}

void install_fatal(int signal_number) {
  struct sigaction action {};
  action.sa_sigaction = on_fatal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigaction(signal_number, &action, &previous_actions[static_cast<std::size_t>(signal_number)]);
}

void block_signals(bool block, sigset_t& old_mask) {
  if (block) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_mask);
  } else {
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  }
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
  state.restore_length = 0;
  state.reenter_length = 0;
  state.terminate_signal = 0;
  state.resized = 0;
  state.continued = 0;
  for (const int s : terminate_signals) install(s, on_terminate);
  for (const int s : job_signals) install(s, on_job_signal);
  for (const int s : fatal_signals) install_fatal(s);
  if (tcsetattr(fd_, TCSANOW, &state.raw) != 0) {
    restore({});
    return;
  }
  ok_ = true;
}

TerminalGuard::~TerminalGuard() {
  restore({});
}

void TerminalGuard::set_mode_sequences(std::string_view restore_sequence, std::string_view reenter) {
  sigset_t old_mask;
  block_signals(true, old_mask);
  state.restore_length = std::min(restore_sequence.size(), state.restore.size());
  std::memcpy(state.restore.data(), restore_sequence.data(), state.restore_length);
  state.reenter_length = std::min(reenter.size(), state.reenter.size());
  std::memcpy(state.reenter.data(), reenter.data(), state.reenter_length);
  block_signals(false, old_mask);
}

void TerminalGuard::set_farewell_row(int row) {
  state.farewell_row = row;
}

int TerminalGuard::wake_fd() const {
  return state.wake[0];
}

TerminalGuard::Events TerminalGuard::take_events() {
  char drain[64];
  while (::read(state.wake[0], drain, sizeof drain) > 0) {
  }
  Events events;
  events.terminate_signal = state.terminate_signal.load();
  events.resized = state.resized.exchange(0) != 0;
  events.continued = state.continued.exchange(0) != 0;
  return events;
}

void TerminalGuard::restore(std::string_view final_output) {
  if (restored_ || state.fd < 0) return;
  restored_ = true;
  sigset_t old_mask;
  block_signals(true, old_mask);
  std::string out(final_output);
  out.append(state.restore.data(), state.restore_length);
  write_all(fd_, out.data(), out.size());
  // TCSAFLUSH waits for the output to reach the terminal and drops the input no one has read.
  tcsetattr(fd_, TCSAFLUSH, &state.saved);
  tcflush(fd_, TCIFLUSH);
  for (const int s : terminate_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  for (const int s : job_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  for (const int s : fatal_signals) sigaction(s, &previous_actions[static_cast<std::size_t>(s)], nullptr);
  state.fd = -1;
  for (int& end : state.wake) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  block_signals(false, old_mask);
}

}  // namespace host
