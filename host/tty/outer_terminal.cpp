#include "host/tty/outer_terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "host/tty/control_sequences.h"
#include "host/tty/size_message.h"

namespace host {

namespace {

// The digits of a window size: winsize holds unsigned shorts.
constexpr std::size_t longest_size_digits = 5;
constexpr std::size_t longest_window_size_request =
    control::window_size_lead.size() + 2 * longest_size_digits + 2;  // the ';' and the final byte
// What the terminal's own part of the off sequence may hold at once, besides kitty's dozen bytes that
// delete its images; the session's modes get the rest.
constexpr std::size_t longest_own_off_sequence =
    control::end_synchronized.size() + control::kitty_keyboard_pop.size() +
    control::bracketed_paste_off.size() + control::reset_attributes.size() + control::show_cursor.size() +
    longest_window_size_request;
static_assert(longest_own_off_sequence + 16 <= TerminalGuard::off_sequence_capacity / 2);

std::string window_size_request(int rows, int columns) {
  return std::string(control::window_size_lead) + std::to_string(rows) + ';' + std::to_string(columns) +
         control::window_size_final;
}

}  // namespace

OuterTerminal::OuterTerminal(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities,
                             Options options, std::chrono::steady_clock::time_point epoch)
    : fd_(tty_fd),
      guard_(guard),
      capabilities_(std::move(capabilities)),
      options_(options),
      start_(epoch),
      depth_(capabilities_.depth),
      writer_(depth_) {
  // From the first byte on, so that an answer that comes late is never taken for keys.
  replies_.filter_always();
}

pc::Nanos OuterTerminal::now() const {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - start_);
}

timespec OuterTerminal::timeout_from(pc::Nanos wait) {
  wait = std::max(wait, pc::Nanos{0});
  return {static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
}

OuterTerminal::Events OuterTerminal::acquire() {
  Events events;
  while (!taken() && !gone_ && events.end_signal == 0 && !events.hung_up) {
    Events more = wait(now() + background_check_interval);
    events.input += more.input;
    events.end_signal = more.end_signal;
    events.hung_up = more.hung_up;
    events.redrawn = events.redrawn || more.redrawn;
  }
  return events;
}

OuterTerminal::Events OuterTerminal::wait(pc::Nanos until, std::span<pollfd> extra, bool take_input) {
  Events events;
  if (gone_) {
    events.hung_up = true;
    timespec timeout = timeout_from(until - now());
    ppoll(extra.data(), extra.size(), &timeout, nullptr);
    return events;
  }
  if (!guard_.taken()) {
    // In the background the job waits untouched by the terminal, so that `kill %1` reaches it at once;
    // `fg` sends SIGCONT in bash and dash, zsh continues only a stopped job, hence the look now and then.
    // A terminal that closed meanwhile, or a session that lost it, ends the wait as a hang-up.
    if (tcgetpgrp(fd_) < 0) {
      gone_ = true;
      events.hung_up = true;
      return events;
    }
    if (guard_.foreground()) {
      take(events);
      return events;
    }
    const int terminal = poll_with(0, std::min(until, now() + background_check_interval), extra);
    if (terminal > 0 && (terminal & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone_ = true;
      events.hung_up = true;
      return events;
    }
    handle_signals(events);
    if (!taken() && !gone_ && guard_.foreground()) take(events);
    return events;
  }

  const int terminal = poll_with(take_input ? POLLIN : 0, poll_until(until), extra);
  if (terminal < 0) {
    gone_ = true;
    events.hung_up = true;
    return events;
  }
  if ((terminal & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) read_input(events);
  // Bytes held as the start of an answer that did not come whole were the user's keys after all.
  if (const auto held = replies_.timeout(); held && now() >= last_input_ + *held)
    events.input += replies_.release();
  // A handler sets its flag before it writes the wake pipe, so a signal after this poll wakes the next.
  if (signalled_) handle_signals(events);
  return events;
}

int OuterTerminal::poll_with(short terminal_events, pc::Nanos until, std::span<pollfd> extra) {
  poll_fds_.assign({{fd_, terminal_events, 0}, {guard_.wake_fd(), POLLIN, 0}});
  poll_fds_.insert(poll_fds_.end(), extra.begin(), extra.end());
  timespec timeout = timeout_from(until - now());
  const int ready = ppoll(poll_fds_.data(), poll_fds_.size(), &timeout, nullptr);
  signalled_ = ready < 0 || (ready > 0 && poll_fds_[1].revents != 0);
  for (std::size_t i = 0; i < extra.size(); ++i) extra[i].revents = ready > 0 ? poll_fds_[i + 2].revents : 0;
  if (ready < 0) return errno == EINTR ? 0 : -1;  // EINTR: a signal, which the caller looks at next
  return ready > 0 ? poll_fds_[0].revents : 0;
}

pc::Nanos OuterTerminal::poll_until(pc::Nanos until) const {
  if (const auto timeout = replies_.timeout()) until = std::min(until, last_input_ + *timeout);
  return until;
}

void OuterTerminal::read_input(Events& events) {
  char buffer[1 << 14];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // End of file or EIO: the terminal hung up.
    gone_ = true;
    events.hung_up = true;
    return;
  }
  last_input_ = now();
  events.input += replies_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  take_answers();
}

void OuterTerminal::take_answers() {
  for (const std::string& answer : replies_.take_answers())
    if (capabilities_.ask_direct_colour && depth_ != ColourDepth::direct &&
        shows_direct_colour(answer, control::probe_red, control::probe_green, control::probe_blue)) {
      depth_ = ColourDepth::direct;
      writer_ = FrameWriter(depth_);
      font_cells_ = FontCellPainter(graphics_choice_, depth_);
      picture_ = GraphicsScreen(graphics_choice_.protocol, depth_,
                                picture_limit(graphics_choice_.protocol, graphics_answers_));
    }
  for (const TerminalAnswer& answer : replies_.take_other_answers()) {
    // DA1, asked last, ends the round trip: the answers come in the order of the questions. What comes
    // after it is late, and only dropped.
    if (answered_ || !asked_) continue;
    if (answer.kind == TerminalAnswer::Kind::device_attributes) answered_ = true;
    if (keyboard_flags(answer)) kitty_keyboard_ = true;
    if (const std::optional<TextAreaSize> size = text_area_size(answer)) {
      reported_rows_ = size->rows;
      reported_columns_ = size->columns;
    }
    note_graphics_answer(answer, graphics_answers_);
  }
}

void OuterTerminal::take(Events& events) {
  if (!guard_.take()) {
    // A terminal that cannot be switched to raw mode cannot be drawn on: the run ends as a hang-up does.
    gone_ = true;
    events.hung_up = true;
    return;
  }
  if (!asked_) ask_questions(events);
  read_size();
  std::string on;
  if (options_.keyboard) {
    on += control::bracketed_paste_on;
    // Esc, Ctrl and Alt keys then come unambiguous, as CSI u.
    if (kitty_keyboard_) on += control::kitty_keyboard_push_disambiguate;
    if (too_small_) {
      // Ask the terminal to grow; many refuse (xterm's allowWindowOps), so the message stays until the
      // user makes it larger.
      size_before_asking_ = {rows_, columns_};
      asked_size_ = Size{std::max(rows_, options_.least_rows), std::max(columns_, options_.least_columns)};
      on += window_size_request(asked_size_->rows, asked_size_->columns);
    }
  }
  on += session_on_;
  update_off_sequence();
  send(on);
  invalidate();
  message_shown_ = false;
  events.redrawn = true;
}

void OuterTerminal::ask_questions(Events& events) {
  asked_ = true;
  std::string questions;
  if (options_.keyboard) {
    questions += control::query_keyboard_flags;
    questions += control::query_text_area_size;
  }
  if (capabilities_.ask_direct_colour) questions += control::query_direct_colour;
  questions += graphics_questions(capabilities_.graphics, capabilities_.parses_strings);
  questions += control::query_device_attributes;
  send(questions);
  // DA1, asked last, ends the round trip; what the user typed meanwhile stays for the session.
  const pc::Nanos asked_until = now() + question_timeout;
  while (!answered_ && !gone_ && now() < asked_until) {
    pollfd tty{fd_, POLLIN, 0};
    timespec timeout = timeout_from(asked_until - now());
    if (ppoll(&tty, 1, &timeout, nullptr) > 0) read_input(events);
  }
  // What answers after this is late: the filter takes it out all the same.
  answered_ = true;
  graphics_choice_ = choose_graphics(capabilities_.graphics, graphics_answers_, capabilities_.multiplexer);
  picture_ = GraphicsScreen(graphics_choice_.protocol, depth_,
                            picture_limit(graphics_choice_.protocol, graphics_answers_));
  font_cells_ = FontCellPainter(graphics_choice_, depth_);
}

void OuterTerminal::give_back() {
  guard_.give_back(gone_ ? std::string{} : farewell());
  font_cells_.invalidate();
  // The old size went back with the off sequence, if it was ours to put back.
  asked_size_.reset();
  resized_by_us_ = false;
}

std::string OuterTerminal::farewell() {
  std::string out;
  // kitty's images lie over the text: the shell's screen must not be hidden under them meanwhile.
  if (graphics_choice_.protocol == GraphicsProtocol::kitty) out += control::kitty_delete_all_images;
  if (picture_.shown()) {
    picture_.write_end(out);
    writer_.invalidate();
  }
  if (too_small_)
    out += size_message_removal();  // only the message is on the screen
  else if (last_frame_)
    writer_.write_farewell(farewell_row_, out);
  return out;
}

void OuterTerminal::handle_signals(Events& events) {
  const TerminalGuard::Events signals = guard_.take_events();
  if (signals.terminate_signal != 0) events.end_signal = signals.terminate_signal;
  if (signals.stop_requested) {
    // In a process group that no shell can continue the kernel refuses the stop: the run goes on as it
    // was, drawn and in raw mode.
    if (guard_.taken() && TerminalGuard::stop_would_be_refused()) return;
    if (guard_.taken()) give_back();
    guard_.stop();
    const TerminalGuard::Events meanwhile = guard_.take_events();
    if (meanwhile.terminate_signal != 0) {
      // A kill that waited for the continue: the run ends without drawing again.
      events.end_signal = meanwhile.terminate_signal;
      return;
    }
    // Whether it stopped or the kernel refused after all, the terminal is taken again once it is ours.
    if (!gone_ && guard_.foreground()) take(events);
  } else if (signals.continued && guard_.taken()) {
    if (!guard_.foreground()) {
      // Continued in the background after a stop that could not be caught (SIGSTOP): the terminal
      // goes back to the user's shell, and the job waits for it.
      give_back();
    } else {
      // Perhaps after such a stop in the foreground: the shell may have set its own modes and drawn,
      // so everything is drawn again.
      guard_.keep_raw();
      invalidate();
      message_shown_ = false;
      events.redrawn = true;
    }
  }
  if ((signals.resized || signals.continued) && guard_.taken()) {
    const int rows = rows_;
    const int columns = columns_;
    read_size();
    if (rows != rows_ || columns != columns_) events.redrawn = true;
  }
}

void OuterTerminal::read_size() {
  winsize size{};
  int rows = 0;
  int columns = 0;
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    // Terminals that keep their window reports to themselves (xterm by default) may still tell the
    // kernel their pixels.
    window_cell_.reset();
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row)
      window_cell_ = CellSize{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
  } else if (reported_rows_ > 0 && reported_columns_ > 0) {
    rows = reported_rows_;
    columns = reported_columns_;
  } else {
    rows = pc::text_rows;  // a terminal that tells no size: take it to fit
    columns = pc::text_columns;
  }
  if (size_known_ && rows == rows_ && columns == columns_) return;
  size_known_ = true;
  rows_ = rows;
  columns_ = columns;
  too_small_ = rows_ < options_.least_rows || columns_ < options_.least_columns;
  // The old size goes back at the end only while the terminal has the size it was asked for: a size
  // the user gives it by hand stays.
  const bool ours = asked_size_ && *asked_size_ == Size{rows_, columns_};
  if (ours != resized_by_us_) {
    resized_by_us_ = ours;
    if (!ours) asked_size_.reset();
    if (guard_.taken()) update_off_sequence();
  }
  // Terminals reflow or clip their contents when resized: draw the screen (or the message) anew.
  invalidate();
  message_shown_ = false;
}

void OuterTerminal::set_session_modes(std::string on, std::string off, std::string_view changes) {
  session_on_ = std::move(on);
  session_off_ = std::move(off);
  if (!guard_.taken()) return;  // taking the terminal again switches on what is chosen then
  send(changes);
  update_off_sequence();
}

void OuterTerminal::update_off_sequence() {
  std::string off(control::end_synchronized);
  off += session_off_;
  if (graphics_choice_.protocol == GraphicsProtocol::kitty) off += control::kitty_delete_all_images;
  if (options_.keyboard) {
    if (kitty_keyboard_) off += control::kitty_keyboard_pop;
    off += control::bracketed_paste_off;
  }
  off += control::reset_attributes;
  off += control::show_cursor;
  if (resized_by_us_) off += window_size_request(size_before_asking_.rows, size_before_asking_.columns);
  guard_.set_off_sequence(off);
}

void OuterTerminal::invalidate() {
  writer_.invalidate();
  picture_.invalidate();
  font_cells_.invalidate();
}

CellSize OuterTerminal::cell() const {
  if (graphics_answers_.cell_width_px > 0 && graphics_answers_.cell_height_px > 0)
    return {graphics_answers_.cell_width_px, graphics_answers_.cell_height_px};
  if (window_cell_) return *window_cell_;
  // The text area in pixels is divided by the size in characters reported with it, where there is one.
  const int columns = reported_columns_ > 0 ? reported_columns_ : columns_;
  const int rows = reported_rows_ > 0 ? reported_rows_ : rows_;
  return cell_size(graphics_answers_, columns, rows).value_or(assumed_cell);
}

bool OuterTerminal::frame_due() const {
  return !last_frame_ || now() >= *last_frame_ + pc::Nanos(frame_interval);
}

pc::Nanos OuterTerminal::next_frame_time() const {
  if (!last_frame_) return now();
  return std::max(now(), *last_frame_ + pc::Nanos(frame_interval));
}

bool OuterTerminal::differs(const Frame& frame, const pc::TextScreen* screen, const pc::Font* font,
                            const CellBackdrops* backdrops) const {
  if (picture_.shown()) return true;
  if (writer_.differs(frame)) return true;
  return screen != nullptr && font != nullptr && font_cells_.differs(*screen, *font, rows_, backdrops);
}

bool OuterTerminal::differs(const AdapterPicture& picture) const {
  return picture_.differs(picture, columns_, rows_, cell());
}

bool OuterTerminal::present(const Frame& frame, const pc::TextScreen* screen, const pc::Font* font,
                            const CellBackdrops* backdrops, bool at_once, bool bell) {
  if (!taken()) return false;
  if (too_small_) {
    if (!message_shown_) show_size_message();
    return true;
  }
  if (!at_once && !frame_due()) return false;
  std::string out;
  if (bell) out += '\a';
  if (picture_.shown()) {
    // Back in text mode: the picture goes, and the text frame is drawn whole over the cleared screen.
    picture_.write_end(out);
    writer_.invalidate();
    font_cells_.invalidate();
  }
  writer_.write_frame(frame, out);
  if (screen != nullptr && font != nullptr) write_font_cells(*screen, *font, backdrops, out);
  last_frame_ = now();
  farewell_row_ = frame.cursor_row;
  guard_.set_farewell_row(frame.cursor_row);
  send(out);
  return true;
}

void OuterTerminal::present(const AdapterPicture& picture, bool at_once) {
  if (!taken()) return;
  if (too_small_) {
    if (!message_shown_) show_size_message();
    return;
  }
  if (!at_once && !frame_due()) return;
  const CellSize cell_px = cell();
  if (!picture_.differs(picture, columns_, rows_, cell_px)) return;
  std::string out;
  picture_.write_frame(picture, columns_, rows_, cell_px, out);
  last_frame_ = now();
  writer_.invalidate();
  font_cells_.invalidate();
  farewell_row_ = rows_ - 1;
  guard_.set_farewell_row(rows_ - 1);
  send(out);
}

void OuterTerminal::write_font_cells(const pc::TextScreen& screen, const pc::Font& font,
                                     const CellBackdrops* backdrops, std::string& out) {
  std::string cells;
  font_cells_.write(screen, font, rows_, cell(), cells, backdrops);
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

void OuterTerminal::drop_font_pixels() {
  if (graphics_choice_.font_cells != FontCells::pixels) return;
  // The last frame is text alone, drawn whole over a cleared screen that takes any sixel away: no
  // picture of ours stays on the user's terminal.
  font_cells_ = FontCellPainter({GraphicsProtocol::symbols, FontCells::stand_ins}, depth_);
  writer_.invalidate();
}

void OuterTerminal::show_size_message() {
  send(size_message(columns_, rows_, options_.meanwhile));
  message_shown_ = true;
  writer_.invalidate();
  font_cells_.invalidate();
  farewell_row_ = std::min(rows_, options_.least_rows) - 1;
  guard_.set_farewell_row(farewell_row_);
}

void OuterTerminal::finish(std::string_view after) {
  if (!guard_.taken()) return;
  guard_.give_back(gone_ ? std::string{} : farewell(), after);
}

void OuterTerminal::send(std::string_view bytes) {
  while (!bytes.empty() && !gone_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      gone_ = true;  // EIO: the terminal hung up
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace host
