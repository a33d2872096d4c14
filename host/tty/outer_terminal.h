// The user's terminal, as every host that draws on it drives it: taken (raw mode) only while the job is
// in the foreground, given back on every stop and way out, with the one round trip of start-up
// questions, its size and the message for a size too small, frames at a bounded pace with the font
// cells and pictures over them, and the last frame left on the screen at the end. A host's session
// gives it frames and takes the user's input; what runs on the terminal is the session's business.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/tty/font_cells.h"
#include "host/tty/frame_writer.h"
#include "host/tty/graphics_protocol.h"
#include "host/tty/graphics_screen.h"
#include "host/tty/status_reply.h"
#include "host/tty/terminal_capabilities.h"
#include "host/tty/terminal_guard.h"
#include "pc/time.h"

namespace host {

class OuterTerminal {
 public:
  // How long the start-up questions may take, once a run.
  static constexpr std::chrono::milliseconds question_timeout{100};
  // Frames come at most this often, however fast the screen changes: changes merge into the next one.
  static constexpr std::chrono::milliseconds frame_interval{10};
  // How often a job in the background looks whether the terminal is its own again.
  static constexpr std::chrono::milliseconds background_check_interval{200};

  struct Options {
    // What the size message says goes on while the terminal is too small.
    std::string_view meanwhile;
    // The smallest size the session draws on; a smaller terminal shows the size message instead.
    int least_columns = pc::text_columns;
    int least_rows = pc::text_rows;
    // The program reads keys: bracketed paste, kitty's keyboard protocol where the terminal has it, the
    // text area's size asked, and a terminal too small asked to grow.
    bool keyboard = false;
  };

  // Its now() counts from `epoch`: the machine's time, which may have run before the terminal was taken.
  OuterTerminal(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities, Options options,
                std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());
  OuterTerminal(const OuterTerminal&) = delete;
  OuterTerminal& operator=(const OuterTerminal&) = delete;

  // Since the epoch.
  pc::Nanos now() const;

  // What one wait brought.
  struct Events {
    std::string input;     // the user's bytes in order, the terminal's answers taken out
    int end_signal = 0;    // SIGTERM, SIGINT, SIGHUP or SIGQUIT came
    bool hung_up = false;  // the terminal went away: nothing more is read from it or written to it
    bool redrawn = false;  // the terminal was taken again or changed size: every frame goes out whole
  };

  // Waits until the job is in the foreground and takes the terminal; the first time, asks the
  // start-up questions. Returns early on an ending signal or a hang-up.
  Events acquire();
  // Waits until `until`, the user's input, a signal or one of `extra` (whose revents are filled in).
  // A stop gives the terminal back and stops the job; once continued in the foreground the terminal is
  // taken again. Without the terminal (in the background) it waits for it, `until` still counting.
  // Without `take_input` the user's bytes wait in the terminal (the session has a backlog of them).
  Events wait(pc::Nanos until, std::span<pollfd> extra = {}, bool take_input = true);

  bool taken() const { return guard_.taken() && !gone_; }
  bool gone() const { return gone_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Whether the terminal is smaller than the session draws on: the size message stands in its place.
  bool too_small() const { return too_small_; }
  ColourDepth depth() const { return depth_; }
  const GraphicsChoice& graphics() const { return graphics_choice_; }
  CellSize cell() const;
  // When the user last typed: the Esc timeouts count from it.
  pc::Nanos last_input() const { return last_input_; }

  // The modes a session switched on beyond the terminal's own (a shell's mouse reports): `on` goes out
  // with every take of the terminal, `off` with every giving back. `changes` go out now, if it is taken.
  void set_session_modes(std::string on, std::string off, std::string_view changes = {});

  // When the next frame may go out; now() where one may go at once.
  pc::Nanos next_frame_time() const;
  // Whether a frame may go out now: the last one is a frame's interval old.
  bool frame_due() const;
  // Whether `frame` (with the machine's font cells over it) differs from what the terminal shows.
  bool differs(const Frame& frame, const pc::TextScreen* screen = nullptr, const pc::Font* font = nullptr,
               const CellBackdrops* backdrops = nullptr) const;
  bool differs(const AdapterPicture& picture) const;
  // Draws `frame` where it differs; the cells whose patterns the machine's font holds go over it, in
  // pixels or symbols as the terminal takes them. `at_once` leaves out the pace of frames. `bell` rings.
  // Whether the terminal shows it now (false: it was not due yet, or the terminal is not ours).
  bool present(const Frame& frame, const pc::TextScreen* screen, const pc::Font* font,
               const CellBackdrops* backdrops, bool at_once, bool bell = false);
  // Draws a graphics mode's picture in place of the text.
  void present(const AdapterPicture& picture, bool at_once);
  // The font cells go out as their stand-in characters from now on (the last frame of a session).
  void drop_font_pixels();

  // Whether anything was ever drawn.
  bool drew() const { return last_frame_.has_value(); }
  // Puts the terminal back for good: any picture taken away, the cursor below the last frame (unless
  // nothing was drawn), `after` written once the modes are off.
  void finish(std::string_view after = {});

  // Writes to the terminal; a terminal that is gone takes nothing.
  void send(std::string_view bytes);

 private:
  struct Size {
    int rows = 0;
    int columns = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

  void take(Events& events);
  void ask_questions(Events& events);
  void take_answers();
  void give_back();
  void handle_signals(Events& events);
  void read_input(Events& events);
  void read_size();
  void update_off_sequence();
  void invalidate();
  void show_size_message();
  void write_font_cells(const pc::TextScreen& screen, const pc::Font& font, const CellBackdrops* backdrops,
                        std::string& out);
  std::string farewell();
  // Polls the terminal for `terminal_events`, the guard's wake pipe and `extra` (whose revents it fills
  // in) until `until`; the terminal's revents, or -1 where the poll itself failed. Sets signalled_ where
  // a signal may have come (the wake pipe is readable, or the wait was cut short).
  int poll_with(short terminal_events, pc::Nanos until, std::span<pollfd> extra);
  pc::Nanos poll_until(pc::Nanos until) const;
  static timespec timeout_from(pc::Nanos wait);

  int fd_;
  TerminalGuard& guard_;
  TerminalCapabilities capabilities_;
  Options options_;
  std::chrono::steady_clock::time_point start_;

  ColourDepth depth_;
  FrameWriter writer_;
  StatusReplyFilter replies_;
  GraphicsAnswers graphics_answers_;
  GraphicsChoice graphics_choice_;
  GraphicsScreen picture_{GraphicsProtocol::symbols, ColourDepth::indexed_16};
  FontCellPainter font_cells_{{}, ColourDepth::indexed_16};

  std::vector<pollfd> poll_fds_;  // kept between waits, which come many times a second
  bool signalled_ = false;        // the last poll saw the signal handlers' wake pipe (or EINTR)
  bool gone_ = false;
  bool asked_ = false;     // the start-up questions went out (once a run)
  bool answered_ = false;  // and their last answer came
  bool kitty_keyboard_ = false;
  std::string session_on_;
  std::string session_off_;
  pc::Nanos last_input_{};
  std::optional<pc::Nanos> last_frame_;
  int farewell_row_ = 0;

  bool size_known_ = false;
  int rows_ = pc::text_rows;
  int columns_ = pc::text_columns;
  int reported_rows_ = 0;  // from the text area report, for a terminal that gives no size by ioctl
  int reported_columns_ = 0;
  std::optional<CellSize> window_cell_;  // from the pixels of TIOCGWINSZ, where the terminal told them
  bool too_small_ = false;
  bool message_shown_ = false;
  // The size asked for when the terminal was too small, the size it had before, and whether the
  // terminal took the size asked for and has kept it since: only then is the old size put back.
  std::optional<Size> asked_size_;
  Size size_before_asking_{};
  bool resized_by_us_ = false;
};

}  // namespace host
