#include "host/terminal/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/terminal/control_sequences.h"
#include "host/terminal/size_message.h"
#include "pc/cp866.h"

namespace host {

namespace {

// The digits of a window size: winsize holds unsigned shorts.
constexpr std::size_t longest_size_digits = 5;
constexpr std::size_t longest_window_size_request =
    control::window_size_lead.size() + 2 * longest_size_digits + 2;  // the ';' and the final byte
// Everything that the off sequence may hold at once.
constexpr std::size_t longest_off_sequence =
    control::end_synchronized.size() + control::kitty_keyboard_pop.size() +
    control::bracketed_paste_off.size() + control::reset_attributes.size() + control::show_cursor.size() +
    longest_window_size_request;
static_assert(longest_off_sequence <= TerminalGuard::off_sequence_capacity);

std::string window_size_request(TerminalSession::Size size) {
  return std::string(control::window_size_lead) + std::to_string(size.rows) + ';' +
         std::to_string(size.columns) + control::window_size_final;
}

// What a character shows as text: the picture a program gave for a pattern it loaded, else the
// character of code page 866.
char32_t shown_character(const pc::Font& font, std::uint8_t code) {
  if (font.user_loaded[code] && font.stand_in[code] != 0) return font.stand_in[code];
  return pc::cp866_unicode[code];
}

}  // namespace

TerminalSession::TerminalSession(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities)
    : fd_(tty_fd),
      guard_(guard),
      capabilities_(std::move(capabilities)),
      decoder_(std::move(capabilities_.keys)),
      writer_(capabilities_.depth),
      graphics_(GraphicsProtocol::symbols, capabilities_.depth) {}

pc::Nanos TerminalSession::now() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - start_);
}

void TerminalSession::wait_until(pc::Nanos t) {
  service(t);
}

void TerminalSession::wait_for_key() {
  service(std::nullopt);
}

void TerminalSession::start(pc::Machine& machine) {
  machine_ = &machine;
  screen_at_start_ = machine.screen;
  acquire_terminal();
}

void TerminalSession::acquire_terminal() {
  while (!guard_.foreground()) {
    // In the background the job waits running, untouched by the terminal, so that `kill %1` ends it
    // at once. `fg` sends SIGCONT in bash and dash; zsh continues only a stopped job, hence the look
    // now and then.
    guard_.wait_for_signal(background_check_interval);
    const TerminalGuard::Events events = guard_.take_events();
    if (events.terminate_signal != 0) throw pc::PowerOff(128 + events.terminate_signal);
    if (events.stop_requested) guard_.stop();
  }
  take_terminal();
}

void TerminalSession::take_terminal() {
  if (!guard_.take())
    throw pc::PowerOff(2,
                       std::string("terminal: cannot switch /dev/tty to raw mode: ") + std::strerror(errno));
  const int take_number = ++takes_;
  if (!asked_) ask_questions();
  if (take_number != takes_) return;  // a stop during the questions gave it away, and took it again
  read_size();
  std::string on(control::bracketed_paste_on);
  // Esc, Ctrl and Alt keys then come unambiguous, as CSI u.
  if (kitty_keyboard_) on += control::kitty_keyboard_push_disambiguate;
  if (too_small_) {
    // Ask the terminal to grow; many refuse (xterm's allowWindowOps), so the message stays until the
    // user makes it larger.
    size_before_asking_ = {rows_, columns_};
    asked_size_ = Size{std::max(rows_, pc::text_rows), std::max(columns_, pc::text_columns)};
    on += window_size_request(*asked_size_);
  }
  update_off_sequence();
  send(on);
  invalidate_screen();
  message_shown_ = false;
}

void TerminalSession::ask_questions() {
  asked_ = true;
  asking_ = true;
  std::string questions(control::query_keyboard_flags);
  questions += control::query_text_area_size;
  if (capabilities_.ask_direct_colour) questions += control::query_direct_colour;
  const GraphicsSetting setting = capabilities_.graphics;
  questions += graphics_questions(setting, capabilities_.parses_strings);
  questions += control::query_device_attributes;
  // Every answer that the key decoder must not see is taken out until DA1 comes.
  replies_.expect();
  send(questions);
  const pc::Nanos asked_until = now() + question_timeout;
  while (!answered_ && now() < asked_until) {
    handle_signals();
    poll_once(asked_until);
  }
  asking_ = false;
  graphics_choice_ = choose_graphics(setting, graphics_answers_, capabilities_.multiplexer);
  graphics_ = GraphicsScreen(graphics_choice_.protocol, capabilities_.depth);
  font_cells_ = FontCellPainter(graphics_choice_, capabilities_.depth);
}

void TerminalSession::take_answers() {
  for (const TerminalAnswer& answer : replies_.take_other_answers())
    note_graphics_answer(answer, graphics_answers_);
}

void TerminalSession::update_off_sequence() {
  std::string off(control::end_synchronized);
  if (kitty_keyboard_) off += control::kitty_keyboard_pop;
  off += control::bracketed_paste_off;
  off += control::reset_attributes;
  off += control::show_cursor;
  if (resized_by_us_) off += window_size_request(size_before_asking_);
  guard_.set_off_sequence(off);
}

std::string TerminalSession::farewell_output() {
  std::string out;
  if (too_small_) {
    out = size_message_removal();  // only the message is on the screen
  } else {
    writer_.write_farewell(machine_->screen.cursor_row, out);
  }
  return out;
}

void TerminalSession::give_back_terminal() {
  std::string out;
  // kitty's images lie over the text: the shell's screen must not be hidden under them meanwhile.
  if (graphics_choice_.protocol == GraphicsProtocol::kitty) out = control::kitty_delete_all_images;
  guard_.give_back(out + farewell_output());
  // The old size went back with the off sequence, if it was ours to put back.
  asked_size_.reset();
  resized_by_us_ = false;
}

void TerminalSession::suspend() {
  // In a process group that no shell can continue the kernel refuses the stop: the program goes on as
  // it was, drawn and in raw mode.
  if (TerminalGuard::stop_would_be_refused()) return;
  give_back_terminal();
  guard_.stop();
  const TerminalGuard::Events events = guard_.take_events();
  if (events.terminate_signal != 0) throw pc::PowerOff(128 + events.terminate_signal);
  // Whether it stopped or the kernel refused after all, the terminal is taken again once it is ours.
  acquire_terminal();
}

void TerminalSession::finish() {
  if (machine_ == nullptr || !guard_.taken()) return;
  std::string before;
  std::string after;
  if (!last_frame_ && machine_->screen.memory == screen_at_start_.memory &&
      machine_->screen.video_mode == screen_at_start_.video_mode) {
    // A program that neither waited nor touched the screen (one that only prints a message) leaves the
    // user's terminal as it was: no frame, no cursor move.
  } else if (too_small_) {
    before = farewell_output();
    // The last screen could not be shown: its text goes out once the terminal is back, as far as the
    // cursor's row, and the shell follows below it.
    const pc::TextScreen& screen = machine_->screen;
    const int last_row = std::clamp<int>(screen.cursor_row, 0, pc::text_rows - 1);
    for (int row = 0; row <= last_row; ++row) {
      std::string line;
      for (int column = 0; column < pc::text_columns; ++column)
        pc::append_utf8(line, shown_character(machine_->font, screen.cell(column, row).character));
      line.erase(line.find_last_not_of(' ') + 1);
      after += line + "\r\n";
    }
  } else {
    try {
      render(true);
    } catch (const pc::PowerOff&) {
      // The terminal hung up: nothing more reaches it.
    }
    before = farewell_output();
  }
  guard_.give_back(before, after);
}

void TerminalSession::service(std::optional<pc::Nanos> deadline) {
  // Even a wait that is over reads what the terminal sent meanwhile, as the keyboard interrupt would
  // have put it into the buffer during any instruction.
  bool polled = false;
  for (;;) {
    handle_signals();
    expire_escape_if_due();
    machine_->timer.run_until(now());
    const bool done = deadline ? now() >= *deadline : !machine_->keyboard.empty();
    // A key wait shows the screen at once; a short delay in a loop of them draws at the frame rate.
    render(!deadline);
    if (done && polled) return;
    if (done) {
      poll_once(now());
      polled = true;
      continue;
    }
    polled = true;

    pc::Nanos wake = deadline ? *deadline : now() + std::chrono::hours(1);
    if (last_frame_ && !too_small_ &&
        (machine_->video.graphics_display()
             ? graphics_.differs(picture_, columns_, rows_, current_cell())
             : writer_.differs(machine_->screen, machine_->font) ||
                   font_cells_.differs(machine_->screen, machine_->font, rows_)))
      wake = std::min(wake, *last_frame_ + frame_interval);
    if (const auto timeout = decoder_.timeout()) wake = std::min(wake, last_input_ + *timeout);
    if (replies_.holding()) wake = std::min(wake, last_input_ + KeyDecoder::escape_timeout);
    if (machine_->timer.user_tick()) wake = std::min(wake, next_tick_time());
    poll_once(wake);
  }
}

void TerminalSession::poll_once(pc::Nanos until) {
  const pc::Nanos wait = std::max(until - now(), pc::Nanos{0});
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
  pollfd fds[2] = {{fd_, POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}};
  const int ready = ppoll(fds, 2, &timeout, nullptr);
  if (ready < 0) {
    if (errno == EINTR) return;
    throw pc::PowerOff(128 + SIGHUP, "terminal: cannot wait for input");
  }
  if (fds[1].revents != 0) {
    // A signal may have given the terminal away and back: what poll saw of it is old news.
    handle_signals();
    return;
  }
  if (fds[0].revents & POLLIN)
    read_input();
  else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
    throw pc::PowerOff(128 + SIGHUP);  // the terminal went away
}

void TerminalSession::read_input() {
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) throw pc::PowerOff(128 + SIGHUP);  // end of file or EIO: the terminal hung up
  last_input_ = now();
  take(decoder_.feed(replies_.feed(std::string_view(buffer, static_cast<std::size_t>(n)))));
  for (const std::string& answer : replies_.take_answers()) {
    if (shows_direct_colour(answer, control::probe_red, control::probe_green, control::probe_blue) &&
        capabilities_.depth != ColourDepth::direct) {
      capabilities_.depth = ColourDepth::direct;
      writer_ = FrameWriter(ColourDepth::direct);
      font_cells_ = FontCellPainter(graphics_choice_, ColourDepth::direct);
    }
  }
  take_answers();
}

void TerminalSession::expire_escape_if_due() {
  // A held answer that was not the terminal's after all goes on as keys, as a cut-short sequence does.
  if (replies_.holding() && now() >= last_input_ + KeyDecoder::escape_timeout)
    take(decoder_.feed(replies_.release()));
  if (const auto timeout = decoder_.timeout(); timeout && now() >= last_input_ + *timeout)
    take(decoder_.expire());
}

void TerminalSession::take(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<pc::Keystroke>(&event)) {
      machine_->keyboard.push(*key);  // a full buffer drops the key, as the BIOS does
      continue;
    }
    const auto& reply = std::get<TerminalReply>(event);
    switch (reply.kind) {
      case TerminalReply::Kind::device_attributes:
        answered_ = true;
        replies_.stop_expecting();  // the answers come in the order of the questions
        break;
      case TerminalReply::Kind::keyboard_flags:
        if (asking_ && !answered_) kitty_keyboard_ = true;
        break;
      case TerminalReply::Kind::text_area_size:
        reported_rows_ = reply.rows;
        reported_columns_ = reply.columns;
        break;
    }
  }
}

void TerminalSession::handle_signals() {
  const TerminalGuard::Events events = guard_.take_events();
  if (events.terminate_signal != 0) throw pc::PowerOff(128 + events.terminate_signal);
  if (events.stop_requested) {
    suspend();
  } else if (events.continued) {
    if (!guard_.foreground()) {
      // Continued in the background after a stop that could not be caught (SIGSTOP): the terminal
      // goes back to the shell, and the job waits for it.
      give_back_terminal();
      acquire_terminal();
    } else {
      // Perhaps after such a stop in the foreground: the shell may have set its own modes and drawn.
      guard_.keep_raw();
      invalidate_screen();
      message_shown_ = false;
    }
  }
  if (events.resized || events.continued) read_size();
}

void TerminalSession::read_size() {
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
  too_small_ = rows_ < pc::text_rows || columns_ < pc::text_columns;
  // The old size goes back at the end only while the terminal has the size it was asked for: a size
  // the user gives it by hand stays.
  const bool ours = asked_size_ && *asked_size_ == Size{rows_, columns_};
  if (ours != resized_by_us_) {
    resized_by_us_ = ours;
    if (!ours) asked_size_.reset();
    if (guard_.taken()) update_off_sequence();
  }
  // Terminals reflow or clip their contents when resized: draw the screen (or the message) anew.
  invalidate_screen();
  message_shown_ = false;
}

void TerminalSession::render(bool at_once) {
  if (!guard_.taken()) return;
  if (too_small_) {
    if (!message_shown_) show_size_message();
    return;
  }
  if (render_graphics(at_once)) return;
  const pc::TextScreen& screen = machine_->screen;
  // Patterns a program loaded show as the stand-ins it gave for them, or as their pixels.
  if (!writer_.differs(screen, machine_->font) && !font_cells_.differs(screen, machine_->font, rows_)) return;
  if (!at_once && last_frame_ && now() < *last_frame_ + frame_interval) return;
  std::string out;
  writer_.write_frame(screen, machine_->font, out);
  write_font_cells(out);
  send(out);
  last_frame_ = now();
  guard_.set_farewell_row(screen.cursor_row);
}

void TerminalSession::write_font_cells(std::string& out) {
  std::string cells;
  const CellSize cell = current_cell();
  font_cells_.write(machine_->screen, machine_->font, rows_, cell, cells);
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

void TerminalSession::invalidate_screen() {
  writer_.invalidate();
  graphics_.invalidate();
  font_cells_.invalidate();
}

CellSize TerminalSession::current_cell() const {
  if (graphics_answers_.cell_width_px > 0 && graphics_answers_.cell_height_px > 0)
    return {graphics_answers_.cell_width_px, graphics_answers_.cell_height_px};
  if (window_cell_) return *window_cell_;
  // The text area in pixels is divided by the size in characters reported with it, where there is one.
  const int columns = reported_columns_ > 0 ? reported_columns_ : columns_;
  const int rows = reported_rows_ > 0 ? reported_rows_ : rows_;
  return cell_size(graphics_answers_, columns, rows).value_or(assumed_cell);
}

bool TerminalSession::render_graphics(bool at_once) {
  const bool graphics_mode = machine_->video.graphics_display().has_value();
  if (!graphics_mode) {
    if (graphics_.shown()) {
      // Back in text mode: the picture goes, and the text frame is drawn whole over the cleared screen.
      std::string out;
      graphics_.write_end(out);
      send(out);
      writer_.invalidate();
      font_cells_.invalidate();
      picture_ = {};
    }
    return false;
  }
  // Read at every look, so that the wait for the next frame knows whether one is due.
  picture_ = adapter_picture(machine_->video);
  if (!at_once && last_frame_ && now() < *last_frame_ + frame_interval) return true;
  const CellSize cell = current_cell();
  if (!graphics_.differs(picture_, columns_, rows_, cell)) return true;
  std::string out;
  graphics_.write_frame(picture_, columns_, rows_, cell, out);
  send(out);
  last_frame_ = now();
  writer_.invalidate();
  font_cells_.invalidate();
  guard_.set_farewell_row(rows_ - 1);
  return true;
}

void TerminalSession::show_size_message() {
  const std::string out = size_message(columns_, rows_, "keys typed meanwhile are kept");
  send(out);
  message_shown_ = true;
  writer_.invalidate();
  font_cells_.invalidate();
  guard_.set_farewell_row(std::min(rows_, pc::text_rows) - 1);
}

void TerminalSession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw pc::PowerOff(128 + SIGHUP);  // EIO: the terminal hung up
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

pc::Nanos TerminalSession::next_tick_time() {
  const pc::Nanos t = now();
  constexpr double tick_ns = 65536.0 * 1e9 / static_cast<double>(pc::pit_clock_hz);
  auto tick = static_cast<std::uint64_t>(static_cast<double>(t.count()) / tick_ns);
  while (pc::Timer::tick_time(tick) <= t) ++tick;
  return pc::Timer::tick_time(tick);
}

}  // namespace host
