// One run on the terminal: the machine's clock in real time, whose waits read the keyboard, run the
// timer and draw the screen. Each wait sleeps in ppoll(2) until input, a signal, the next timer tick
// that a program's tick handler needs, the Esc timeout, the next frame or the end of the wait. The
// terminal is the session's only while its job is in the foreground: a stop gives it back, and a job
// in the background waits until the shell brings it to the foreground.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/font_cells.h"
#include "host/terminal/frame_writer.h"
#include "host/terminal/graphics_protocol.h"
#include "host/terminal/graphics_screen.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/status_reply.h"
#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_guard.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class TerminalSession final : public pc::Clock {
 public:
  // How long the start-up questions may take in all.
  static constexpr std::chrono::milliseconds question_timeout{100};
  // Frames come at most this often while a program writes between short delays.
  static constexpr std::chrono::milliseconds frame_interval{10};
  // How often a job in the background looks whether it is in the foreground again.
  static constexpr std::chrono::milliseconds background_check_interval{200};

  TerminalSession(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities);

  pc::Nanos now() override;
  void wait_until(pc::Nanos t) override;
  void wait_for_key() override;

  // Waits until the job is in the foreground, takes the terminal, asks its questions and switches on
  // its modes. The first frame comes with the program's first wait.
  void start(pc::Machine& machine);
  // Draws the last frame, puts the cursor below it and the terminal back.
  void finish();

  struct Size {
    int rows = 0;
    int columns = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

 private:
  void acquire_terminal();
  void take_terminal();
  void ask_questions();
  void give_back_terminal();
  void suspend();
  void update_off_sequence();
  std::string farewell_output();

  void service(std::optional<pc::Nanos> deadline);
  void poll_once(pc::Nanos until);
  void read_input();
  void take(const std::vector<InputEvent>& events);
  void handle_signals();
  void expire_escape_if_due();
  void read_size();
  void render(bool at_once);
  void invalidate_screen();
  void write_font_cells(std::string& out);
  // The cell's size in pixels: as the terminal reported it, else as the kernel's window size tells it,
  // else from the text area in pixels, else a guess.
  CellSize current_cell() const;
  bool render_graphics(bool at_once);
  void take_answers();
  void show_size_message();
  void send(std::string_view bytes);
  pc::Nanos next_tick_time();

  int fd_;
  TerminalGuard& guard_;
  TerminalCapabilities capabilities_;
  KeyDecoder decoder_;
  StatusReplyFilter replies_;
  FrameWriter writer_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  pc::Machine* machine_ = nullptr;

  pc::Nanos last_input_{};
  std::optional<pc::Nanos> last_frame_;
  pc::TextScreen screen_at_start_;  // what the program found, to tell whether it drew anything
  int takes_ = 0;                   // how often the terminal was taken
  bool asked_ = false;              // the start-up questions went out (once a run)
  bool asking_ = false;             // and their answers are awaited
  bool answered_ = false;           // DA1 came back
  bool kitty_keyboard_ = false;

  GraphicsAnswers graphics_answers_;
  GraphicsChoice graphics_choice_;
  GraphicsScreen graphics_{GraphicsProtocol::symbols, ColourDepth::indexed_16};
  AdapterPicture picture_;  // the adapter's picture as last read
  FontCellPainter font_cells_{{}, ColourDepth::indexed_16};
  std::optional<CellSize> window_cell_;  // from the pixels of TIOCGWINSZ

  bool size_known_ = false;
  int rows_ = 25;
  int columns_ = 80;
  int reported_rows_ = 0;  // from the text area report, for a terminal that gives no size by ioctl
  int reported_columns_ = 0;
  bool too_small_ = false;
  bool message_shown_ = false;
  // The size asked for when the terminal was too small, the size it had before, and whether the
  // terminal took the size asked for and has kept it since: only then is the old size put back.
  std::optional<Size> asked_size_;
  Size size_before_asking_{};
  bool resized_by_us_ = false;
};

}  // namespace host
