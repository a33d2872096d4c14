#include "host/window/shell_window_session.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "host/common/due_ticks.h"
#include "host/window/outside_endings.h"
#include "host/window/shell_picture.h"
#include "host/window/window_session.h"

namespace host {

namespace {

// A descriptor that becomes readable when the process ends, so that the loop sleeps on the shell's end
// without a signal handler; -1 where the kernel has no pidfd (before Linux 5.3), and then the
// pseudo-terminal's hang-up wakes the loop when the shell ends.
int process_end_fd(pid_t pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd < 0 ? -1 : static_cast<int>(fd);
}

}  // namespace

ShellWindowSession::ShellWindowSession(const SdlVideoLibrary& sdl, int wake_fd, const UnicodeGlyphs& glyphs,
                                       std::string program_name)
    : sdl_(sdl), window_(sdl, wake_fd), glyphs_(glyphs), program_name_(std::move(program_name)) {}

ShellWindowSession::~ShellWindowSession() {
  if (end_fd_ >= 0) ::close(end_fd_);
}

pc::Nanos ShellWindowSession::now() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - power_on_);
}

std::optional<std::string> ShellWindowSession::open(pc::Machine& machine, const char* title) {
  machine_ = &machine;
  draw_monitor(machine, blink_phase(now()), drawn_);
  return window_.open(drawn_, title);
}

void ShellWindowSession::wait_until(pc::Nanos t) {
  stale_ = true;  // the program ran since the last wait
  for (;;) {
    poll_events();
    run_ticks();
    const bool frame_pending = render();
    const pc::Nanos at = now();
    if (at >= t) return;
    pc::Nanos wake = t;
    if (frame_pending) wake = std::min(wake, window_.next_frame_time());
    if (blinks()) wake = std::min(wake, next_blink_change(at));
    if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
    window_.sleep(wait_ms(at, wake));
  }
}

void ShellWindowSession::wait_for_key() {
  throw pc::PowerOff(2, program_name_ + ": " + std::string(key_wait_refusal));
}

int ShellWindowSession::run(ShellScreen& screen, ShellProcess& shell) {
  screen_ = &screen;
  shell_ = &shell;
  end_fd_ = process_end_fd(shell.pid());
  screen.feed(text_screen_bytes(machine_->screen, machine_->font, screen.columns(), screen.rows()));
  take_shell_screen();
  try {
    for (;;) {
      poll_events();
      run_ticks();
      if (const std::optional<int> status = shell.exit_status()) {
        read_shell(output_bytes_per_pass);  // what it wrote last is still in the pseudo-terminal
        return *status;
      }
      const bool frame_pending = render();
      const pc::Nanos at = now();
      pc::Nanos wake = at + std::chrono::hours(1);
      if (frame_pending) wake = std::min(wake, window_.next_frame_time());
      if (blinks()) wake = std::min(wake, next_blink_change(at));
      if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
      const bool take_output = typed_.size() < unread_input_bytes;
      std::array<pollfd, 2> fds{{
          {shell_hung_up_ ? -1 : shell.master_fd(),
           static_cast<short>((take_output ? POLLIN : 0) | (typed_.empty() ? 0 : POLLOUT)), 0},
          {end_fd_, POLLIN, 0},
      }};
      window_.sleep(wait_ms(at, wake), fds);
      if (fds[0].revents & POLLOUT) write_shell();
      if (take_output && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        read_shell(output_bytes_per_pass);
    }
  } catch (const pc::PowerOff& off) {
    if (off.exit_code != 128 + SIGHUP) throw;
    return hang_up();
  }
}

int ShellWindowSession::hang_up() {
  // The window went, as a terminal's end would tell the shell.
  shell_->signal(SIGHUP);
  shell_->signal(SIGCONT);  // a stopped job could not take the hang-up
  const auto until = std::chrono::steady_clock::now() + hang_up_grace;
  while (std::chrono::steady_clock::now() < until) {
    if (const std::optional<int> status = shell_->exit_status()) return *status;
    // Its output still drains, so that a shell that writes on its way out is not held up.
    pollfd fds[2] = {{shell_hung_up_ ? -1 : shell_->master_fd(), POLLIN, 0}, {end_fd_, POLLIN, 0}};
    ::poll(fds, 2, end_fd_ >= 0 || !shell_hung_up_ ? 100 : 10);
    char buffer[4096];
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        ::read(shell_->master_fd(), buffer, sizeof buffer) <= 0)
      shell_hung_up_ = true;
  }
  return 128 + SIGHUP;
}

void ShellWindowSession::poll_events() {
  SDL_Event event{};
  while (sdl_.poll_event(&event) != 0) take(event);
  if (display_lost()) throw window_closed();
}

void ShellWindowSession::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw window_closed();
    case end_signal_event:
      // The shell decides, as in any terminal: an interactive shell ends on SIGHUP and lets SIGTERM pass.
      if (shell_ == nullptr) throw pc::PowerOff(128 + event.user.code);
      shell_->signal(event.user.code);
      return;
    case SDL_WINDOWEVENT:
      window_.take_window_event(event.window);
      return;
    case SDL_KEYDOWN: {
      const ShellKeyOutcome press =
          keys_.key_down(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod,
                         input_modes_.application_cursor_keys());
      typed_ += press.bytes;
      if (press.command == WindowCommand::toggle_full_screen) window_.toggle_full_screen();
      write_shell();
      return;
    }
    case SDL_TEXTINPUT:
      typed_ += keys_.text_input(event.text.text);
      write_shell();
      return;
    default:
      return;
  }
}

void ShellWindowSession::run_ticks() {
  // The routine reads the screen memory that the shell's output left.
  if (tick_due(*machine_, now())) mirror_shell_cells();
  if (run_due_ticks(*machine_, now())) stale_ = true;
}

void ShellWindowSession::mirror_shell_cells() {
  if (!std::exchange(shell_cells_stale_, false)) return;
  pc::TextScreen& memory = machine_->screen;
  mirror_.update(*screen_, memory);
  // The BIOS cursor follows the shell's, as a foreground program's output moves it.
  memory.cursor_column = static_cast<std::uint8_t>(std::min(screen_->cursor_column(), pc::text_columns - 1));
  memory.cursor_row = static_cast<std::uint8_t>(std::min(screen_->cursor_row(), pc::text_rows - 1));
}

void ShellWindowSession::write_shell() {
  while (shell_ != nullptr && !typed_.empty() && !shell_hung_up_) {
    const ssize_t n = ::write(shell_->master_fd(), typed_.data(), typed_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the shell reads later; POLLOUT tells when
    if (n <= 0) {
      typed_.clear();
      return;
    }
    typed_.erase(0, static_cast<std::size_t>(n));
  }
}

void ShellWindowSession::read_shell(std::size_t most) {
  std::array<char, 1 << 15> buffer;
  std::size_t taken = 0;
  while (taken < most && !shell_hung_up_) {
    const ssize_t n = ::read(shell_->master_fd(), buffer.data(), std::min(buffer.size(), most - taken));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      shell_hung_up_ = true;  // EIO: no process has the pseudo-terminal open any more
      break;
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    screen_->feed(bytes);
    input_modes_.feed(bytes);
    taken += static_cast<std::size_t>(n);
  }
  take_shell_screen();
}

void ShellWindowSession::take_shell_screen() {
  shell_cells_stale_ = true;
  screen_->take_bells();
  typed_ += screen_->take_replies();
  write_shell();
  stale_ = true;
}

bool ShellWindowSession::blinks() const {
  return screen_ != nullptr ? shell_screen_blinks(mirror_, screen_->cursor_visible())
                            : screen_blinks(*machine_);
}

bool ShellWindowSession::render() {
  const pc::Nanos t = now();
  const BlinkPhase phase = blink_phase(t);
  if (!stale_ && (phase == shown_phase_ || !blinks())) return false;
  if (!window_.frame_due(t)) return true;
  if (screen_ == nullptr) {
    draw_monitor(*machine_, phase, drawn_);
  } else {
    mirror_shell_cells();
    draw_shell_screen(mirror_, *machine_, glyphs_, screen_->cursor_visible(), screen_->cursor_column(),
                      screen_->cursor_row(), phase, drawn_);
  }
  stale_ = false;
  shown_phase_ = phase;
  window_.show(drawn_, t);
  return false;
}

}  // namespace host
