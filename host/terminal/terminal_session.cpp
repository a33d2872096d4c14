#include "host/terminal/terminal_session.h"

#include <signal.h>

#include <algorithm>
#include <string>

#include "host/terminal/terminfo_keys.h"
#include "pc/cp866.h"

namespace host {

namespace {

// What a character shows as text: the picture a program gave for a pattern it loaded, else the
// character of code page 866.
char32_t shown_character(const pc::Font& font, std::uint8_t code) {
  if (font.user_loaded[code] && font.stand_in[code] != 0) return font.stand_in[code];
  return pc::cp866_unicode[code];
}

constexpr OuterTerminal::Options terminal_options{.meanwhile = "keys typed meanwhile are kept",
                                                  .least_columns = pc::text_columns,
                                                  .least_rows = pc::text_rows,
                                                  .keyboard = true};

}  // namespace

TerminalSession::TerminalSession(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities,
                                 std::chrono::steady_clock::time_point epoch)
    : terminal_(tty_fd, guard, capabilities, terminal_options, epoch), decoder_(read_terminfo_keys(tty_fd)) {}

pc::Nanos TerminalSession::now() {
  return terminal_.now();
}

void TerminalSession::wait_until(pc::Nanos t) {
  service(t);
}

void TerminalSession::wait_for_key() {
  service(std::nullopt);
}

pc::PowerOff TerminalSession::ending(const OuterTerminal::Events& events) {
  return pc::PowerOff(128 + (events.end_signal != 0 ? events.end_signal : SIGHUP));
}

std::optional<pc::PowerOff> TerminalSession::start(pc::Machine& machine) {
  machine_ = &machine;
  const OuterTerminal::Events events = terminal_.acquire();
  take(events);
  if (events.end_signal != 0 || events.hung_up) return ending(events);
  return std::nullopt;
}

void TerminalSession::finish() {
  if (machine_ == nullptr) return;
  const pc::TextScreen& screen = machine_->screen;
  if (!terminal_.too_small()) {
    render(true);
    terminal_.finish();
    return;
  }
  // The last screen could not be shown: its text goes out once the terminal is back, as far as the
  // cursor's row, and the shell follows below it.
  std::string after;
  const int last_row = std::clamp<int>(screen.cursor_row, 0, pc::text_rows - 1);
  for (int row = 0; row <= last_row; ++row) {
    std::string line;
    for (int column = 0; column < pc::text_columns; ++column)
      pc::append_utf8(line, shown_character(machine_->font, screen.cell(column, row).character));
    line.erase(line.find_last_not_of(' ') + 1);
    after += line + "\r\n";
  }
  terminal_.finish(after);
}

void TerminalSession::service(std::optional<pc::Nanos> deadline) {
  // Even a wait that is over reads what the terminal sent meanwhile, as the keyboard interrupt would
  // have put it into the buffer during any instruction.
  bool polled = false;
  for (;;) {
    expire_escape_if_due();
    machine_->timer.run_until(now());
    // A job without the terminal waits for it, whatever the program waits for.
    const bool taken = terminal_.taken();
    const bool done = taken && (deadline ? now() >= *deadline : !machine_->keyboard.empty());
    // A key wait shows the screen at once; a short delay in a loop of them draws at the frame rate.
    const bool frame_pending = render(!deadline);
    if (done && polled) return;

    pc::Nanos wake = now() + std::chrono::hours(1);
    if (done) {
      wake = now();
    } else if (taken) {
      if (deadline) wake = *deadline;
      if (terminal_.drew() && !terminal_.too_small() && frame_pending)
        wake = std::min(wake, terminal_.next_frame_time());
      if (const auto timeout = decoder_.timeout()) wake = std::min(wake, terminal_.last_input() + *timeout);
      if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
    }
    const OuterTerminal::Events events = terminal_.wait(wake);
    polled = true;
    take(events);
    if (events.end_signal != 0 || events.hung_up) throw ending(events);
  }
}

void TerminalSession::take(const OuterTerminal::Events& events) {
  if (!events.input.empty()) {
    for (const InputEvent& event : decoder_.feed(events.input))
      if (const auto* key = std::get_if<pc::Keystroke>(&event))
        machine_->keyboard.push(*key);  // a full buffer drops the key, as the BIOS does
  }
}

void TerminalSession::expire_escape_if_due() {
  if (const auto timeout = decoder_.timeout(); timeout && now() >= terminal_.last_input() + *timeout)
    for (const InputEvent& event : decoder_.expire())
      if (const auto* key = std::get_if<pc::Keystroke>(&event)) machine_->keyboard.push(*key);
}

bool TerminalSession::render(bool at_once) {
  if (!terminal_.taken()) return false;
  if (machine_->video.graphics_display()) {
    const AdapterPicture picture = adapter_picture(machine_->video);
    terminal_.present(picture, at_once);
    return terminal_.differs(picture);
  }
  const Frame frame = text_frame(machine_->screen, &machine_->font);
  // Patterns a program loaded show as the stand-ins it gave for them, or as their pixels.
  if (!terminal_.too_small() && !terminal_.differs(frame, &machine_->screen, &machine_->font)) return false;
  return !terminal_.present(frame, &machine_->screen, &machine_->font, nullptr, at_once);
}

}  // namespace host
