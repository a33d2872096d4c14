// One run of the shell under the machine: the machine's clock in real time, and a loop that sleeps
// until the user types (the bytes go to the shell as they are), the shell writes (through libvterm
// into the mirror and the machine's screen memory), a signal comes, the next timer tick is due (the
// machine's tick chain runs) or the next frame of the composite screen is. The user's terminal is the
// outer terminal's: the session gives it frames and takes the user's bytes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/pty/input_modes.h"
#include "host/pty/screen_mirror.h"
#include "host/pty/shell_output_reader.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/tty/outer_terminal.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class PtySession final : public pc::Clock {
 public:
  // What the shell has not yet read of the user's typing, at most; the terminal is read again below it.
  static constexpr std::size_t input_backlog_bytes = 1 << 16;
  // What the shell has not yet read of the terminal's answers to its programs, at most: beyond it the
  // shell's output waits, so that a program that asks without reading cannot grow it for ever.
  static constexpr std::size_t reply_backlog_bytes = 1 << 16;
  // What one pass of the loop parses of the shell's output, at most: a few milliseconds of libvterm
  // (which runs 20 to 60 MB/s), so that the user's keys are read and frames go out at their pace
  // however much the shell writes.
  static constexpr std::size_t output_bytes_per_pass = 1 << 15;
  // What the last pass reads after the shell's end: what waits for the reader and in the
  // pseudo-terminal, but not all of a background job that writes on without end.
  static constexpr std::size_t last_output_bytes = 1 << 18;
  // For this long after the user typed, every change the shell makes goes out at once rather than at
  // the pace of frames: the echo of a key shows as soon as it is parsed, under a flood too.
  static constexpr std::chrono::milliseconds echo_window{30};

  // Its time counts from `epoch`, the machine's; `program_name` begins its messages.
  PtySession(int tty_fd, TerminalGuard& guard, const TerminalCapabilities& capabilities, ShellScreen& screen,
             ShellProcess& shell, std::string program_name,
             std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());
  ~PtySession() override;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the job is in the foreground and takes the terminal, once the program needs it. Nothing
  // when the run may go on, else how it ends.
  std::optional<pc::PowerOff> acquire(pc::Machine& machine);

  pc::Nanos now() override;
  // A wait of the program runs the timer; the shell waits meanwhile.
  void wait_until(pc::Nanos t) override;
  // Keys go to the shell, never to the program: a program that waits for one cannot run here.
  void wait_for_key() override;
  static constexpr std::string_view key_wait_refusal =
      "the program waits for a key, but keys go to the shell here";

  // After the program has run: what it left on the screen becomes the shell's first lines, the
  // mirror takes the shell's screen, and the first frame is drawn.
  void start();
  // Until the shell ends; returns its exit status.
  int run();
  // Draws the last frame, puts the cursor below it and the terminal back.
  void finish();

 private:
  void take(const OuterTerminal::Events& events);
  void run_ticks();
  void write_shell();
  void read_shell(std::size_t most);
  void take_shell_screen();
  // Brings the cells in screen memory and the mirror up to the shell's screen. Only a tick's routine
  // and a frame look at them: output between those is taken in one go, and what a cell held before
  // is what the routine last could see there.
  void mirror_shell_cells();
  void pass_input_modes();
  // The shell's screen and pseudo-terminal take the user's terminal's size.
  void follow_size();
  void render(bool at_once);

  OuterTerminal terminal_;
  std::string program_name_;
  ShellScreen& screen_;
  ShellProcess& shell_;
  ScreenMirror mirror_;
  Frame composite_;  // the last frame made: the shell's cells and the routine's
  // Where on the text screen the routine's cells show in composite_, with their backgrounds.
  CellBackdrops backdrops_ = [] {
    CellBackdrops none;
    none.fill({.program_drawn = false, .background = std::nullopt});
    return none;
  }();
  bool shell_cells_stale_ = false;  // the shell's screen changed since mirror_shell_cells()
  InputModes input_modes_;
  pc::Machine* machine_ = nullptr;

  std::optional<ShellOutputReader> reader_;  // from start() on
  bool reader_running_ = false;
  std::string output_;              // what read_shell() took of the shell's output, its buffer kept
  std::string typed_;               // the user's bytes, not yet written to the shell: they go first
  std::string replies_;             // the terminal's answers to the shell's programs, not yet written
  bool hung_up_ = false;            // the user's terminal is gone
  bool shell_had_hang_up_ = false;  // the shell was sent its SIGHUP
  bool shell_hung_up_ = false;      // every process closed the pseudo-terminal's other side
  bool dirty_ = true;               // the composite may differ from the last frame
  bool leaving_ = false;            // the shell has ended: its own cells are the last frame
  bool bell_ = false;
  bool look_for_exit_ = true;  // SIGCHLD came since the shell's status was last asked
  pc::Nanos echo_until_{};     // frames go out at once until then (see echo_window)
};

}  // namespace host
