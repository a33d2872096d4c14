// One run of the shell under the machine: the machine's clock in real time, and a loop that sleeps in
// ppoll(2) until the user types (the bytes go to the shell as they are), the shell writes (through
// libvterm into the mirror and the machine's screen memory), a signal comes, the next timer tick is
// due (the machine's tick chain runs) or the next frame of the composite screen is. The user's terminal
// is the session's only while its job is in the foreground: a stop gives it back, a continue takes it
// again and draws everything anew.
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
#include "host/terminal/font_cells.h"
#include "host/terminal/frame_writer.h"
#include "host/terminal/graphics_protocol.h"
#include "host/terminal/status_reply.h"
#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_guard.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class PtySession final : public pc::Clock {
 public:
  // Frames come at most this often, however fast the shell writes: a flood is merged into the next
  // frame, never queued.
  static constexpr std::chrono::milliseconds frame_interval{10};
  // What the shell has not yet read of the user's input, at most; the terminal is read again below it.
  static constexpr std::size_t input_backlog_bytes = 1 << 16;
  // What one pass reads of the shell's output, once the reader has stopped at the shell's end.
  static constexpr std::size_t output_bytes_per_pass = 1 << 18;
  // How often a job in the background looks whether it is in the foreground again.
  static constexpr std::chrono::milliseconds background_check_interval{200};

  // How long the start-up questions may take, once a run.
  static constexpr std::chrono::milliseconds question_timeout{100};

  // The terminal is asked, when first taken, whether it keeps RGB colours (where `capabilities` say it
  // is to be asked) and how it shows pixels (where the graphics setting asks or forces pictures).
  PtySession(int tty_fd, TerminalGuard& guard, const TerminalCapabilities& capabilities, ShellScreen& screen,
             ShellProcess& shell);
  ~PtySession() override;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the job is in the foreground and takes the terminal, before the program runs.
  void acquire(pc::Machine& machine);

  pc::Nanos now() override;
  // A wait of the program runs the timer; the shell waits meanwhile.
  void wait_until(pc::Nanos t) override;
  // Keys go to the shell, never to the program: a program that waits for one cannot run here.
  void wait_for_key() override;

  // After the program has run: what it left on the screen becomes the shell's first lines, the
  // mirror takes the shell's screen, and the first frame is drawn.
  void start();
  // Until the shell ends; returns its exit status.
  int run();
  // Draws the last frame, puts the cursor below it and the terminal back.
  void finish();

 private:
  void acquire_terminal(bool forward);
  void take_terminal();
  void ask_questions();
  void give_back_terminal();
  void suspend(bool forward);
  void end_signal(int signal, bool forward);
  void update_off_sequence();
  std::string farewell_output();
  void handle_signals(bool forward);
  void run_ticks();
  void poll_once(pc::Nanos until);
  void read_terminal();
  void write_shell();
  void read_shell();
  void take_shell_screen();
  void pass_input_modes();
  void read_size();
  void render(bool at_once);
  void write_font_cells(const Frame& frame, std::string& out);
  CellSize current_cell() const;
  void invalidate_screen();
  void show_size_message();
  void send(std::string_view bytes);
  pc::Nanos next_tick_time() const;

  int fd_;
  TerminalGuard& guard_;
  ShellScreen& screen_;
  ShellProcess& shell_;
  FrameWriter writer_;
  ScreenMirror mirror_;
  InputModes input_modes_;
  ColourDepth depth_;
  bool ask_direct_colour_;
  GraphicsSetting graphics_setting_;
  bool parses_strings_;
  bool multiplexer_;
  bool asked_ = false;
  StatusReplyFilter replies_;
  GraphicsAnswers graphics_answers_;
  GraphicsChoice graphics_choice_;
  FontCellPainter font_cells_{{}, ColourDepth::indexed_16};
  std::optional<CellSize> window_cell_;  // from the kernel's window size, where the terminal told it
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  pc::Machine* machine_ = nullptr;

  std::optional<ShellOutputReader> reader_;  // from start() on
  bool reader_running_ = false;
  std::string to_shell_;        // the user's input and the terminal's replies, not yet written
  bool terminal_gone_ = false;  // the outer terminal hung up
  bool shell_hung_up_ = false;  // every process closed the pseudo-terminal's other side
  int forwarded_signal_ = 0;    // the ending signal that has gone on to the shell
  bool dirty_ = true;           // the composite may differ from the last frame
  bool leaving_ = false;        // the shell has ended: its own cells are the last frame
  bool bell_ = false;
  std::optional<pc::Nanos> last_frame_;

  bool size_known_ = false;
  int rows_ = pc::text_rows;
  int columns_ = pc::text_columns;
  bool too_small_ = false;
  bool message_shown_ = false;
};

}  // namespace host
