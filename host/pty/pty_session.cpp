#include "host/pty/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "host/common/due_ticks.h"
#include "host/tty/colours.h"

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

void drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

// How long a shell may take to end after the user's terminal went away, before the run ends anyway.
constexpr std::chrono::seconds hang_up_grace{2};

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

// The shell takes whatever size the terminal has: none is too small.
constexpr OuterTerminal::Options pty_options{
    .meanwhile = "the shell goes on meanwhile", .least_columns = 1, .least_rows = 1, .keyboard = false};

}  // namespace

PtySession::PtySession(int tty_fd, TerminalGuard& guard, const TerminalCapabilities& capabilities,
                       ShellScreen& screen, ShellProcess& shell, std::string program_name,
                       std::chrono::steady_clock::time_point epoch)
    : terminal_(tty_fd, guard, capabilities, pty_options, epoch),
      program_name_(std::move(program_name)),
      screen_(screen),
      shell_(shell) {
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
  return terminal_.now();
}

std::optional<pc::PowerOff> PtySession::acquire(pc::Machine& machine) {
  machine_ = &machine;
  const OuterTerminal::Events events = terminal_.acquire();
  typed_ += events.input;
  if (events.end_signal != 0) return pc::PowerOff(128 + events.end_signal);
  if (events.hung_up) return pc::PowerOff(128 + SIGHUP);
  return std::nullopt;
}

void PtySession::wait_until(pc::Nanos t) {
  for (;;) {
    run_ticks();
    if (now() >= t) return;
    const pc::Nanos wake = machine_->timer.user_tick() ? std::min(t, machine_->timer.next_tick_time()) : t;
    const OuterTerminal::Events events = terminal_.wait(wake, {}, typed_.size() < input_backlog_bytes);
    // Before the shell runs its keys wait for it; an ending signal ends the program as on a PC.
    typed_ += events.input;
    if (events.end_signal != 0) throw pc::PowerOff(128 + events.end_signal);
    if (events.hung_up) throw pc::PowerOff(128 + SIGHUP);
  }
}

void PtySession::wait_for_key() {
  throw pc::PowerOff(2, program_name_ + ": " + std::string(key_wait_refusal));
}

void PtySession::start() {
  follow_size();
  screen_.feed(text_screen_bytes(machine_->screen, machine_->font, screen_.columns(), screen_.rows()));
  take_shell_screen();
  reader_.emplace(shell_.master_fd());
  reader_running_ = reader_->running();
  // Without its thread the loop reads the pseudo-terminal itself.
  if (!reader_running_) reader_.reset();
  render(true);
}

int PtySession::run() {
  std::optional<pc::Nanos> hung_up_at;
  for (;;) {
    run_ticks();
    // SIGCHLD says when the shell may have ended; without its pipe every pass looks.
    if (look_for_exit_ || child_pipe[0] < 0) {
      look_for_exit_ = false;
      if (const std::optional<int> status = shell_.exit_status()) {
        if (reader_) reader_->stop();
        reader_running_ = false;
        read_shell(last_output_bytes);  // what it wrote last is still in the pseudo-terminal
        render(true);
        return *status;
      }
    }
    if (hung_up_ && !hung_up_at) hung_up_at = now();
    // A shell that keeps running without its terminal is left to the hang-up of its pseudo-terminal.
    if (hung_up_at && now() >= *hung_up_at + hang_up_grace) return 128 + SIGHUP;
    render(now() < echo_until_);

    pc::Nanos wake = now() + std::chrono::hours(1);
    if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
    if (dirty_ && terminal_.drew()) wake = std::min(wake, terminal_.next_frame_time());
    if (hung_up_at) wake = std::min(wake, *hung_up_at + hang_up_grace);
    const bool to_write = !typed_.empty() || !replies_.empty();
    // The shell's output waits while its programs' answers pile up unread; the user's keys never do.
    const bool take_output = replies_.size() < reply_backlog_bytes;
    std::array<pollfd, 3> fds{{
        {shell_hung_up_ || (reader_running_ && !to_write) ? -1 : shell_.master_fd(),
         static_cast<short>((reader_running_ || !take_output ? 0 : POLLIN) | (to_write ? POLLOUT : 0)), 0},
        {child_pipe[0], POLLIN, 0},
        {reader_ && take_output ? reader_->ready_fd() : -1, POLLIN, 0},
    }};
    const OuterTerminal::Events events = terminal_.wait(wake, fds, typed_.size() < input_backlog_bytes);
    take(events);
    if (fds[1].revents != 0) {
      drain(child_pipe[0]);
      look_for_exit_ = true;
    }
    if (fds[0].revents & POLLOUT) write_shell();
    // A slice at a time: the reader stays ready while more waits, and the next pass renders first
    // where a frame is due and takes the user's keys.
    if (take_output && (fds[2].revents != 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0))
      read_shell(output_bytes_per_pass);
  }
}

void PtySession::take(const OuterTerminal::Events& events) {
  if (!events.input.empty()) {
    // An interrupt, quit or suspend character flushes the pseudo-terminal's input queue, and the
    // answers still waiting to go into it are part of that queue: the program they were for is gone.
    if (shell_.flushes_input_on(events.input)) replies_.clear();
    typed_ += events.input;
    write_shell();
    echo_until_ = now() + echo_window;
  }
  // The shell decides: an interactive shell ends on SIGHUP and lets SIGTERM pass, as in any terminal.
  // It has its hang-up once: a second one (tmux sends three) while it hangs up its jobs can end it
  // before it has.
  if (events.end_signal != 0 && !(events.end_signal == SIGHUP && shell_had_hang_up_)) {
    shell_.signal(events.end_signal);
    if (events.end_signal == SIGHUP) shell_had_hang_up_ = true;
  }
  if (events.hung_up && !hung_up_) {
    // The user's terminal went away: so does the shell's, as a terminal's end would tell it.
    hung_up_ = true;
    if (!shell_had_hang_up_) shell_.signal(SIGHUP);
    shell_had_hang_up_ = true;
    shell_.signal(SIGCONT);  // a stopped job could not take the hang-up
  }
  if (events.redrawn) {
    dirty_ = true;
    if (reader_) follow_size();
  }
}

void PtySession::follow_size() {
  if (!terminal_.taken() || (terminal_.columns() == screen_.columns() && terminal_.rows() == screen_.rows()))
    return;
  screen_.resize(terminal_.columns(), terminal_.rows());
  shell_.resize(screen_.columns(), screen_.rows());
  if (reader_) take_shell_screen();
}

void PtySession::finish() {
  if (machine_ == nullptr) return;
  if (!terminal_.gone() && !terminal_.too_small() && terminal_.taken()) {
    // The resident routine goes with the shell: the user's terminal keeps the shell's own screen.
    terminal_.drop_font_pixels();
    leaving_ = true;
    dirty_ = true;
    render(true);
  }
  terminal_.finish();
}

void PtySession::run_ticks() {
  // The routine reads the screen memory that the shell's output left.
  if (tick_due(*machine_, now())) mirror_shell_cells();
  if (run_due_ticks(*machine_, now())) dirty_ = true;
}

void PtySession::mirror_shell_cells() {
  if (std::exchange(shell_cells_stale_, false)) mirror_.update(screen_, machine_->screen);
}

void PtySession::write_shell() {
  for (std::string* queue : {&typed_, &replies_}) {
    while (!queue->empty() && !shell_hung_up_) {
      const ssize_t n = ::write(shell_.master_fd(), queue->data(), queue->size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;  // the shell reads later; POLLOUT tells when
      if (n <= 0) {
        typed_.clear();
        replies_.clear();
        return;
      }
      queue->erase(0, static_cast<std::size_t>(n));
    }
  }
}

void PtySession::read_shell(std::size_t most) {
  std::size_t taken = 0;
  if (reader_) {
    output_.clear();
    if (reader_->take(output_, most)) shell_hung_up_ = true;
    screen_.feed(output_);
    input_modes_.feed(output_);
    if (reader_running_) {
      take_shell_screen();
      return;
    }
    taken = output_.size();
  }
  // The reader has stopped: what is left in the pseudo-terminal is read here.
  char buffer[1 << 15];
  while (taken < most && !shell_hung_up_) {
    const ssize_t n = ::read(shell_.master_fd(), buffer, std::min(sizeof buffer, most - taken));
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
  shell_cells_stale_ = true;
  // The BIOS cursor follows the shell's, as a foreground program's output moves it; beyond the text
  // screen it stands below it, where a PC hides it.
  const bool inside = screen_.cursor_column() < pc::text_columns && screen_.cursor_row() < pc::text_rows;
  memory.cursor_column = static_cast<std::uint8_t>(inside ? screen_.cursor_column() : 0);
  memory.cursor_row = static_cast<std::uint8_t>(inside ? screen_.cursor_row() : pc::text_rows);
  if (screen_.take_bells() > 0) bell_ = true;
  replies_ += screen_.take_replies();
  write_shell();
  pass_input_modes();
  dirty_ = true;
}

void PtySession::pass_input_modes() {
  const std::string changes = input_modes_.take_changes();
  if (changes.empty()) return;
  terminal_.set_session_modes(input_modes_.on_sequences(), input_modes_.off_sequences(), changes);
}

void PtySession::render(bool at_once) {
  if (!dirty_ || !terminal_.taken()) return;
  if (!at_once && !terminal_.too_small() && !terminal_.frame_due()) return;
  mirror_shell_cells();
  const pc::TextScreen& memory = machine_->screen;
  ScreenMirror::RoutineCells routine;
  if (leaving_)
    composite_ = mirror_.shell_frame();
  else
    mirror_.compose_into(composite_, memory, machine_->font, &routine);
  Frame& frame = composite_;
  frame.cursor_visible = screen_.cursor_visible();
  frame.cursor_column = screen_.cursor_column();
  frame.cursor_row = screen_.cursor_row();
  // Only inside the shell's screen (and so the terminal's), where compose marks them: a cockroach
  // beyond it is not shown.
  if (!leaving_) {
    // Kept from frame to frame: only the cells the routine drew now or last time change.
    for (std::size_t i = 0; i < routine.size(); ++i) {
      if (routine.test(i)) {
        const int column = static_cast<int>(i) % pc::text_columns;
        const int row = static_cast<int>(i) / pc::text_columns;
        backdrops_[i] = {.program_drawn = true, .background = shown_background(frame.at(column, row).style)};
      } else if (backdrops_[i].program_drawn) {
        backdrops_[i] = {.program_drawn = false, .background = std::nullopt};
      }
    }
  }
  if (terminal_.present(frame, leaving_ ? nullptr : &memory, &machine_->font, &backdrops_, at_once, bell_)) {
    dirty_ = false;
    bell_ = false;
  }
}

}  // namespace host
