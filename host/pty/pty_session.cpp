#include "host/pty/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/terminal/colours.h"
#include "host/terminal/control_sequences.h"
#include "host/terminal/graphics_layout.h"
#include "host/terminal/size_message.h"

namespace host {

namespace {

// SIGCHLD wakes the loop through a pipe, so that the shell's end is seen at once.
std::array<int, 2> child_pipe{-1, -1};
struct sigaction previous_child_action {};

void on_child(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(child_pipe[1], &byte, 1);
  errno = saved_errno;
}

// What every way out writes before the input modes go off: the frame's bracket closed, the default
// colours, the cursor shown.
std::string restore_sequence() {
  std::string out(control::end_synchronized);
  out += control::reset_attributes;
  out += control::show_cursor;
  return out;
}

void drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

// Takes the answer to the device attributes (CSI ? Ps ; ... c) out of `bytes`; whether it was there.
bool take_device_attributes(std::string& bytes) {
  const std::string lead = std::string(control::csi) + '?';
  for (std::size_t at = bytes.find(lead); at != std::string::npos; at = bytes.find(lead, at + 1)) {
    std::size_t end = at + lead.size();
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && bytes[end] == control::device_attributes_final) {
      bytes.erase(at, end + 1 - at);
      return true;
    }
  }
  return false;
}

// The RGB of the background a composite cell shows, where it is known: the terminal's first 16 colours
// taken as the usual ANSI ones, its default colours not known at all.
std::optional<pc::Rgb> shown_background(const CellStyle& style) {
  const CellColour& colour = style.inverse ? style.foreground : style.background;
  switch (colour.kind) {
    case CellColour::Kind::rgb:
      return colour.rgb;
    case CellColour::Kind::indexed:
      return colour.index < 16 ? ansi_colours[colour.index] : xterm_palette_colour(colour.index);
    case CellColour::Kind::terminal_default:
      break;
  }
  return std::nullopt;
}

}  // namespace

PtySession::PtySession(int tty_fd, TerminalGuard& guard, const TerminalCapabilities& capabilities,
                       ShellScreen& screen, ShellProcess& shell)
    : fd_(tty_fd),
      guard_(guard),
      screen_(screen),
      shell_(shell),
      writer_(capabilities.depth),
      depth_(capabilities.depth),
      ask_direct_colour_(capabilities.ask_direct_colour),
      graphics_setting_(capabilities.graphics),
      parses_strings_(capabilities.parses_strings),
      multiplexer_(capabilities.multiplexer) {
  if (pipe2(child_pipe.data(), O_NONBLOCK | O_CLOEXEC) == 0) {
    struct sigaction action {};
    action.sa_handler = on_child;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, &previous_child_action);
  }
}

PtySession::~PtySession() {
  if (child_pipe[0] < 0) return;
  sigaction(SIGCHLD, &previous_child_action, nullptr);
  for (int& end : child_pipe) {
    ::close(end);
    end = -1;
  }
}

pc::Nanos PtySession::now() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - start_);
}

void PtySession::wait_until(pc::Nanos t) {
  for (;;) {
    handle_signals(false);
    run_ticks();
    if (now() >= t) return;
    const pc::Nanos wake = machine_->timer.user_tick() ? std::min(t, next_tick_time()) : t;
    const pc::Nanos wait = std::max(wake - now(), pc::Nanos{0});
    timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                     static_cast<long>(wait.count() % 1'000'000'000)};
    pollfd wake_fd{guard_.wake_fd(), POLLIN, 0};
    ppoll(&wake_fd, 1, &timeout, nullptr);
  }
}

void PtySession::wait_for_key() {
  throw pc::PowerOff(2, "pty: the program waits for a key, but keys go to the shell here");
}

void PtySession::acquire(pc::Machine& machine) {
  machine_ = &machine;
  acquire_terminal(false);
}

void PtySession::acquire_terminal(bool forward) {
  while (!guard_.foreground()) {
    // In the background the job waits untouched by the terminal, so that `kill %1` reaches it at once.
    // `fg` sends SIGCONT in bash and dash; zsh continues only a stopped job, hence the look now and then.
    guard_.wait_for_signal(background_check_interval);
    const TerminalGuard::Events events = guard_.take_events();
    if (events.terminate_signal != 0) end_signal(events.terminate_signal, forward);
    if (events.stop_requested) guard_.stop();
    if (forward && shell_.exit_status()) return;  // the shell ended meanwhile: run() sees it
  }
  take_terminal();
}

void PtySession::take_terminal() {
  if (!guard_.take())
    throw pc::PowerOff(2, std::string("pty: cannot switch /dev/tty to raw mode: ") + std::strerror(errno));
  update_off_sequence();
  if (!asked_) ask_questions();
  // The modes that a program in the shell chose go on again with the terminal.
  send(input_modes_.on_sequences());
  invalidate_screen();
  message_shown_ = false;
  dirty_ = true;
  read_size();
}

void PtySession::ask_questions() {
  asked_ = true;  // once a run
  std::string questions;
  if (ask_direct_colour_) questions += control::query_direct_colour;
  questions += graphics_questions(graphics_setting_, parses_strings_);
  // Sixel is told by DA1 alone; a setting that rules pictures out leaves only the colour question.
  if (questions.empty() && graphics_setting_ != GraphicsSetting::ask) {
    graphics_choice_ = choose_graphics(graphics_setting_, graphics_answers_, multiplexer_);
    font_cells_ = FontCellPainter(graphics_choice_, depth_);
    return;
  }
  replies_.expect();
  questions += control::query_device_attributes;
  send(questions);
  // The answer to the device attributes, asked last, ends the round trip; what the user typed
  // meanwhile goes on to the shell.
  std::string typed;
  bool answered = false;
  const pc::Nanos asked_until = now() + question_timeout;
  while (!answered && !terminal_gone_ && now() < asked_until) {
    const pc::Nanos wait = asked_until - now();
    timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                     static_cast<long>(wait.count() % 1'000'000'000)};
    pollfd tty{fd_, POLLIN, 0};
    if (ppoll(&tty, 1, &timeout, nullptr) <= 0 || (tty.revents & POLLIN) == 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    typed += replies_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    answered = take_device_attributes(typed);
  }
  replies_.stop_expecting();
  typed += replies_.release();
  to_shell_ += typed;
  for (const std::string& answer : replies_.take_answers())
    if (ask_direct_colour_ &&
        shows_direct_colour(answer, control::probe_red, control::probe_green, control::probe_blue)) {
      depth_ = ColourDepth::direct;
      writer_ = FrameWriter(depth_);
    }
  for (const TerminalAnswer& answer : replies_.take_other_answers())
    note_graphics_answer(answer, graphics_answers_);
  graphics_choice_ = choose_graphics(graphics_setting_, graphics_answers_, multiplexer_);
  font_cells_ = FontCellPainter(graphics_choice_, depth_);
}

void PtySession::give_back_terminal() {
  std::string out;
  // kitty's images lie over the text: the user's shell must not be hidden under them meanwhile.
  if (graphics_choice_.protocol == GraphicsProtocol::kitty) out = control::kitty_delete_all_images;
  guard_.give_back(terminal_gone_ ? std::string{} : out + farewell_output());
  font_cells_.invalidate();
}

void PtySession::suspend(bool forward) {
  // In a process group that no shell can continue the kernel refuses the stop: the session goes on as
  // it was, drawn and in raw mode.
  if (TerminalGuard::stop_would_be_refused()) return;
  give_back_terminal();
  guard_.stop();
  const TerminalGuard::Events events = guard_.take_events();
  if (events.terminate_signal != 0) end_signal(events.terminate_signal, forward);
  // Whether it stopped or the kernel refused after all, the terminal is taken again once it is ours.
  acquire_terminal(forward);
}

void PtySession::end_signal(int signal, bool forward) {
  if (!forward) throw pc::PowerOff(128 + signal);
  // The shell decides: an interactive shell ends on SIGHUP and lets SIGTERM pass, as in any terminal.
  if (forwarded_signal_ != signal) shell_.signal(signal);
  forwarded_signal_ = signal;
}

void PtySession::update_off_sequence() {
  guard_.set_off_sequence(restore_sequence() + input_modes_.off_sequences());
}

std::string PtySession::farewell_output() {
  std::string out;
  if (too_small_) {
    out = size_message_removal();  // only the message is on the screen
  } else {
    writer_.write_farewell(machine_->screen.cursor_row, out);
  }
  return out;
}

void PtySession::start() {
  read_size();
  screen_.feed(text_screen_bytes(machine_->screen, machine_->font));
  take_shell_screen();
  reader_.emplace(shell_.master_fd());
  reader_running_ = reader_->running();
  // Without its thread the loop reads the pseudo-terminal itself.
  if (!reader_running_) reader_.reset();
  render(true);
}

int PtySession::run() {
  for (;;) {
    handle_signals(true);
    run_ticks();
    if (const std::optional<int> status = shell_.exit_status()) {
      if (reader_) reader_->stop();
      reader_running_ = false;
      read_shell();  // what it wrote last is still in the pseudo-terminal
      render(true);
      return *status;
    }
    render(false);
    pc::Nanos wake = now() + std::chrono::hours(1);
    if (machine_->timer.user_tick()) wake = std::min(wake, next_tick_time());
    if (dirty_ && last_frame_ && !too_small_) wake = std::min(wake, *last_frame_ + frame_interval);
    poll_once(wake);
  }
}

void PtySession::finish() {
  if (machine_ == nullptr || !guard_.taken()) return;
  if (!terminal_gone_ && !too_small_) {
    if (graphics_choice_.font_cells == FontCells::pixels) {
      // The last frame is text alone, drawn whole over a cleared screen that takes any sixel away: no
      // picture of ours stays on the user's terminal.
      font_cells_ = FontCellPainter({GraphicsProtocol::symbols, FontCells::stand_ins}, depth_);
      writer_.invalidate();
    }
    // The resident routine goes with the shell: the user's terminal keeps the shell's own screen.
    leaving_ = true;
    dirty_ = true;
    render(true);
  }
  give_back_terminal();
}

void PtySession::handle_signals(bool forward) {
  const TerminalGuard::Events events = guard_.take_events();
  if (events.terminate_signal != 0) end_signal(events.terminate_signal, forward);
  if (events.stop_requested) {
    suspend(forward);
  } else if (events.continued) {
    if (!guard_.foreground()) {
      // Continued in the background after a stop that could not be caught (SIGSTOP): the terminal
      // goes back to the user's shell, and the job waits for it.
      give_back_terminal();
      acquire_terminal(forward);
    } else {
      // Perhaps after such a stop in the foreground: the user's shell may have set its own modes and
      // drawn, so everything is drawn again.
      guard_.keep_raw();
      invalidate_screen();
      message_shown_ = false;
      dirty_ = true;
    }
  }
  if (events.resized || events.continued) read_size();
}

void PtySession::run_ticks() {
  const std::uint32_t before = machine_->timer.tick_count();
  machine_->timer.run_until(now());
  if (machine_->timer.tick_count() != before && machine_->timer.user_tick()) dirty_ = true;
}

void PtySession::poll_once(pc::Nanos until) {
  const pc::Nanos wait = std::max(until - now(), pc::Nanos{0});
  timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                   static_cast<long>(wait.count() % 1'000'000'000)};
  const bool read_terminal_now = !terminal_gone_ && to_shell_.size() < input_backlog_bytes;
  // The shell's output comes through the reader; its side of the pseudo-terminal is polled only to write.
  std::array<pollfd, 5> fds{{
      {read_terminal_now ? fd_ : -1, POLLIN, 0},
      {shell_hung_up_ || (reader_running_ && to_shell_.empty()) ? -1 : shell_.master_fd(),
       static_cast<short>((reader_running_ ? 0 : POLLIN) | (to_shell_.empty() ? 0 : POLLOUT)), 0},
      {guard_.wake_fd(), POLLIN, 0},
      {child_pipe[0], POLLIN, 0},
      {reader_ ? reader_->ready_fd() : -1, POLLIN, 0},
  }};
  const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
  if (ready < 0) return;  // EINTR: the loop looks at the signals
  if (fds[3].revents != 0) drain(child_pipe[0]);
  if (fds[0].revents & POLLIN)
    read_terminal();
  else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
    read_terminal();  // sees the end and hangs up for the shell
  if (fds[1].revents & POLLOUT) write_shell();
  if (fds[4].revents != 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_shell();
}

void PtySession::read_terminal() {
  char buffer[1 << 14];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // The user's terminal hung up: so does the shell's, as a terminal's end would tell it.
    terminal_gone_ = true;
    shell_.signal(SIGHUP);
    return;
  }
  to_shell_.append(buffer, static_cast<std::size_t>(n));
  write_shell();
}

void PtySession::write_shell() {
  while (!to_shell_.empty() && !shell_hung_up_) {
    const ssize_t n = ::write(shell_.master_fd(), to_shell_.data(), to_shell_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the shell reads later; POLLOUT tells when
    if (n <= 0) {
      to_shell_.clear();
      return;
    }
    to_shell_.erase(0, static_cast<std::size_t>(n));
  }
}

void PtySession::read_shell() {
  if (reader_) {
    std::string output;
    if (reader_->take(output)) shell_hung_up_ = true;
    screen_.feed(output);
    input_modes_.feed(output);
    if (reader_running_) {
      take_shell_screen();
      return;
    }
  }
  // The reader has stopped: what is left in the pseudo-terminal is read here.
  char buffer[1 << 16];
  std::size_t taken = 0;
  while (taken < output_bytes_per_pass && !shell_hung_up_) {
    const ssize_t n = ::read(shell_.master_fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      shell_hung_up_ = true;  // EIO: no process has the pseudo-terminal open any more
      break;
    }
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    input_modes_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    taken += static_cast<std::size_t>(n);
  }
  take_shell_screen();
}

void PtySession::take_shell_screen() {
  pc::TextScreen& memory = machine_->screen;
  screen_.take_changes(
      [&](int column, int row, const FrameCell& cell) { mirror_.set(column, row, cell, memory); });
  // The BIOS cursor follows the shell's, as a foreground program's output moves it.
  memory.cursor_column = static_cast<std::uint8_t>(screen_.cursor_column());
  memory.cursor_row = static_cast<std::uint8_t>(screen_.cursor_row());
  if (screen_.take_bells() > 0) bell_ = true;
  to_shell_ += screen_.take_replies();
  write_shell();
  pass_input_modes();
  dirty_ = true;
}

void PtySession::pass_input_modes() {
  const std::string changes = input_modes_.take_changes();
  if (changes.empty()) return;
  // Without the terminal the changes wait: taking it again switches on what is chosen then.
  if (!guard_.taken()) return;
  send(changes);
  // Every way out puts the user's terminal back.
  update_off_sequence();
}

void PtySession::read_size() {
  winsize size{};
  int rows = pc::text_rows;  // a terminal that tells no size: take it to fit
  int columns = pc::text_columns;
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    // Terminals that keep their window reports to themselves (xterm by default) may still tell the
    // kernel their pixels.
    window_cell_.reset();
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row)
      window_cell_ = CellSize{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
  }
  if (size_known_ && rows == rows_ && columns == columns_) return;
  size_known_ = true;
  rows_ = rows;
  columns_ = columns;
  too_small_ = rows_ < pc::text_rows || columns_ < pc::text_columns;
  // Terminals reflow or clip their contents when resized: draw the screen (or the message) anew.
  invalidate_screen();
  message_shown_ = false;
  dirty_ = true;
}

void PtySession::render(bool at_once) {
  if (terminal_gone_ || !guard_.taken()) return;
  if (too_small_) {
    if (!message_shown_) show_size_message();
    return;
  }
  if (!dirty_) return;
  if (!at_once && last_frame_ && now() < *last_frame_ + frame_interval) return;
  Frame frame = leaving_ ? mirror_.shell_frame() : mirror_.compose(machine_->screen, machine_->font);
  frame.cursor_visible = screen_.cursor_visible();
  frame.cursor_column = screen_.cursor_column();
  frame.cursor_row = screen_.cursor_row();
  std::string out;
  if (bell_) out += '\a';
  bell_ = false;
  writer_.write_frame(frame, out);
  if (!leaving_) write_font_cells(frame, out);
  dirty_ = false;
  last_frame_ = now();
  if (out.empty()) return;
  send(out);
  guard_.set_farewell_row(frame.cursor_row);
}

void PtySession::write_font_cells(const Frame& frame, std::string& out) {
  const pc::TextScreen& memory = machine_->screen;
  CellBackdrops backdrops;
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      CellBackdrop& backdrop = backdrops[static_cast<std::size_t>(row * pc::text_columns + column)];
      backdrop.program_drawn = mirror_.drawn(memory, column, row);
      if (backdrop.program_drawn) backdrop.background = shown_background(frame.at(column, row).style);
    }
  std::string cells;
  font_cells_.write(memory, machine_->font, rows_, current_cell(), cells, &backdrops);
  if (cells.empty()) return;
  // Inside the frame's synchronized output, or in brackets of their own.
  if (out.ends_with(control::end_synchronized)) {
    out.resize(out.size() - control::end_synchronized.size());
  } else {
    out += control::begin_synchronized;
  }
  out += cells;
  out += control::end_synchronized;
}

CellSize PtySession::current_cell() const {
  if (graphics_answers_.cell_width_px > 0 && graphics_answers_.cell_height_px > 0)
    return {graphics_answers_.cell_width_px, graphics_answers_.cell_height_px};
  if (window_cell_) return *window_cell_;
  return cell_size(graphics_answers_, columns_, rows_).value_or(assumed_cell);
}

void PtySession::invalidate_screen() {
  writer_.invalidate();
  font_cells_.invalidate();
}

void PtySession::show_size_message() {
  const std::string out = size_message(columns_, rows_, "the shell goes on meanwhile");
  send(out);
  message_shown_ = true;
  invalidate_screen();
  guard_.set_farewell_row(std::min(rows_, pc::text_rows) - 1);
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty() && !terminal_gone_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      terminal_gone_ = true;  // EIO: the terminal hung up, and so does the shell's
      shell_.signal(SIGHUP);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

pc::Nanos PtySession::next_tick_time() const {
  const auto t = std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - start_);
  constexpr double tick_ns = 65536.0 * 1e9 / static_cast<double>(pc::pit_clock_hz);
  auto tick = static_cast<std::uint64_t>(static_cast<double>(t.count()) / tick_ns);
  while (pc::Timer::tick_time(tick) <= t) ++tick;
  return pc::Timer::tick_time(tick);
}

}  // namespace host
