#include "host/terminal/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace host {

namespace {

// Start-up questions: kitty's keyboard flags (CSI ? u), xterm's text area size in characters
// (CSI 18 t), and last the primary device attributes (DA1), which every terminal answers.
constexpr std::string_view questions = "\x1b[?u\x1b[18t\x1b[c";
constexpr std::string_view bracketed_paste_on = "\x1b[?2004h";
constexpr std::string_view bracketed_paste_off = "\x1b[?2004l";
constexpr std::string_view kitty_push_disambiguate = "\x1b[>1u";
constexpr std::string_view kitty_pop = "\x1b[<u";

std::string window_size_request(int rows, int columns) {  // xterm window operation 8
  return "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(columns) + 't';
}

// Words over lines of at most `width` characters.
std::string wrapped(std::string_view text, int width) {
  std::string out;
  int line = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    const int length = static_cast<int>(word.size());
    if (line > 0 && line + 1 + length > width) {
      out += "\r\n";
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += length;
  }
  return out;
}

}  // namespace

TerminalSession::TerminalSession(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities)
    : fd_(tty_fd), guard_(guard), decoder_(std::move(capabilities.keys)), writer_(capabilities.depth) {}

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
  read_size();
  const int rows_at_start = rows_;
  const int columns_at_start = columns_;

  asking_ = true;
  send(questions);
  const pc::Nanos asked_until = now() + question_timeout;
  while (!answered_ && now() < asked_until) {
    handle_signals();
    poll_once(asked_until);
  }
  asking_ = false;
  if (reported_rows_ > 0 && reported_columns_ > 0) read_size();

  std::string on(bracketed_paste_on);
  std::string off = "\x1b[?2026l";
  if (kitty_keyboard_) {
    on += kitty_push_disambiguate;  // Esc, Ctrl and Alt keys then come unambiguous, as CSI u
    off += kitty_pop;
  }
  off += bracketed_paste_off;
  off += "\x1b[0m\x1b[?25h";
  std::string reenter = on;
  if (too_small_) {
    // Ask the terminal to grow; many refuse (xterm's allowWindowOps), so the message stays until
    // the user makes it larger. The size it had goes back at the end and during a suspend, so the
    // request goes out again on the resume.
    const std::string grow =
        window_size_request(std::max(rows_, pc::text_rows), std::max(columns_, pc::text_columns));
    send(grow);
    reenter = grow + reenter;
    off += window_size_request(rows_at_start, columns_at_start);
  }
  guard_.set_mode_sequences(off, reenter);
  send(on);
  render(true);
}

void TerminalSession::finish() {
  if (machine_ == nullptr) {
    guard_.restore({});
    return;
  }
  std::string out;
  if (too_small_) {
    out = "\x1b[0m\x1b[H\x1b[2J";  // only the message is on the screen: take it away
  } else {
    try {
      render(true);
    } catch (const pc::PowerOff&) {
      // The terminal hung up: nothing more reaches it.
    }
    writer_.write_farewell(machine_->screen.cursor_row, out);
  }
  guard_.restore(out);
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
    if (last_frame_ && writer_.differs(machine_->screen) && !too_small_)
      wake = std::min(wake, *last_frame_ + frame_interval);
    if (const auto timeout = decoder_.timeout()) wake = std::min(wake, last_input_ + *timeout);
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
  if (fds[1].revents != 0) handle_signals();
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
  take(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n))));
}

void TerminalSession::expire_escape_if_due() {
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
  if (events.continued) {
    // The shell had the terminal meanwhile: draw everything again.
    writer_.invalidate();
    message_shown_ = false;
    read_size();
  }
  if (events.resized) read_size();
}

void TerminalSession::read_size() {
  winsize size{};
  int rows = 0;
  int columns = 0;
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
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
  // Terminals reflow or clip their contents when resized: draw the screen (or the message) anew.
  writer_.invalidate();
  message_shown_ = false;
}

void TerminalSession::render(bool at_once) {
  if (too_small_) {
    if (!message_shown_) show_size_message();
    return;
  }
  const pc::TextScreen& screen = machine_->screen;
  if (!writer_.differs(screen)) return;
  if (!at_once && last_frame_ && now() < *last_frame_ + frame_interval) return;
  std::string out;
  writer_.write_frame(screen, out);
  send(out);
  last_frame_ = now();
  guard_.set_farewell_row(screen.cursor_row);
}

void TerminalSession::show_size_message() {
  const std::string text = "This program shows an 80 x 25 screen, and this terminal is " +
                           std::to_string(columns_) + " x " + std::to_string(rows_) +
                           ". Please make it larger: the screen shows as soon as it fits, and keys typed "
                           "meanwhile are kept.";
  std::string out = "\x1b[?2026h\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  out += wrapped(text, std::max(columns_, 20));
  out += "\x1b[?2026l";
  send(out);
  message_shown_ = true;
  writer_.invalidate();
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
