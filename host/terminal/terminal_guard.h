// The terminal guard: the terminal's settings are saved once, raw mode is switched on, and on every way
// out the saved settings and every output mode switched on are put back: a normal end, a signal that
// ends the run, a fatal signal (from the handler, with async-signal-safe calls only, before the signal
// goes on), and a suspend (put back while stopped, raw again after SIGCONT).
#pragma once

#include <string>
#include <string_view>

namespace host {

class TerminalGuard {
 public:
  // Saves the settings of `tty_fd` and switches it to raw mode; ok() tells whether that worked.
  explicit TerminalGuard(int tty_fd);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  bool ok() const { return ok_; }

  // The output that undoes the modes the host switched on (written on every way out), and the output
  // that switches them on again after a suspend. Short strings: they are kept for the signal handlers.
  void set_mode_sequences(std::string_view restore, std::string_view reenter);
  // The machine's cursor row (0-based): on a way out through a signal the terminal's cursor goes to
  // column 1 of the row below it.
  void set_farewell_row(int row);

  // Readable when a signal has come; for poll.
  int wake_fd() const;

  struct Events {
    int terminate_signal = 0;  // SIGTERM, SIGINT, SIGHUP or SIGQUIT: end the run
    bool resized = false;      // SIGWINCH
    bool continued = false;    // SIGCONT: raw mode is back on; the screen needs drawing whole
  };
  // The signals since the last call.
  Events take_events();

  // The normal way out: writes `final_output`, then the restore sequence, puts the saved settings back
  // and drops pending input, so that nothing typed reaches the shell. Later calls do nothing.
  void restore(std::string_view final_output);

 private:
  int fd_ = -1;
  bool ok_ = false;
  bool restored_ = false;
};

}  // namespace host
