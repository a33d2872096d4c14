// The terminal guard: the terminal's settings are saved once, and the terminal is taken (raw mode) only
// while this process group is its foreground job. Whenever it is given back (a normal end, a signal
// that ends the run, a fatal signal, a stop) the saved settings and every output mode switched on are
// put back; a fatal signal does it from the handler, with async-signal-safe calls only, before the
// signal goes on. An ending signal that comes again before the session took the first is a stuck
// program's, and takes its default course; a hang-up never is. The other signals are only noted here: the
// session acts on them between waits.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace host {

class TerminalGuard {
 public:
  // The longest output that undoes the modes: it is kept for the signal handlers.
  static constexpr std::size_t off_sequence_capacity = 128;

  // Saves the settings of `tty_fd` and installs the signal handlers; the terminal is not touched yet.
  // ok() tells whether that worked.
  explicit TerminalGuard(int tty_fd);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  bool ok() const { return ok_; }

  // Whether this process group is the terminal's foreground job.
  bool foreground() const;
  // Whether the kernel would refuse to stop this process group (an orphaned one: no parent in another
  // group of the session, such as a shell with job control, could ever continue it).
  static bool stop_would_be_refused();

  // Switches the terminal to raw mode; false when it cannot be.
  bool take();
  bool taken() const;
  // The raw settings again where someone changed them (a shell, after a stop the process never saw).
  void keep_raw();
  // The output that undoes the modes switched on (written on every way out). Throws std::length_error
  // beyond off_sequence_capacity: a cut sequence would leave a mode on.
  void set_off_sequence(std::string_view off);
  // The machine's cursor row (0-based): on a way out through a fatal signal the terminal's cursor goes
  // to column 1 of the row below it.
  void set_farewell_row(int row);
  // Writes `before`, the off sequence and `after` (text for the shell's screen, once the modes are
  // off); puts the saved settings back and drops pending input, so that nothing typed reaches the
  // shell. Nothing when the terminal is not taken.
  void give_back(std::string_view before, std::string_view after = {});

  // Stops the process group as the terminal driver would on Ctrl-Z (SIGTSTP at its default action).
  // Returns whether it stopped and was continued; false when the kernel refused the stop. While
  // stopped, an ending signal waits for the SIGCONT that bash and zsh send after it.
  bool stop();
  // Waits up to `timeout` for a signal, without the terminal; whether one came.
  bool wait_for_signal(std::chrono::milliseconds timeout);

  // Readable when a signal has come; for poll.
  int wake_fd() const;

  struct Events {
    int terminate_signal = 0;     // SIGTERM, SIGINT, SIGHUP or SIGQUIT: end the run
    bool resized = false;         // SIGWINCH
    bool continued = false;       // SIGCONT
    bool stop_requested = false;  // SIGTSTP
  };
  // The signals since the last call.
  Events take_events();

 private:
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace host
