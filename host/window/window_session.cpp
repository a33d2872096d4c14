/*
 * Runs a program's waits as the window's event loop. Both kinds of wait enter one loop, which
 * takes the pending events, brings the timer up to real time, draws if needed and sleeps until the
 * next thing due. Closing the window, losing the display or an ending signal leaves that loop as a
 * thrown PowerOff, which passes out through the program's own wait call. The waits use the machine
 * that open() stores, so open() comes first.
 */
#include "host/window/window_session.h"

#include <signal.h>

#include <algorithm>

#include "host/window/outside_endings.h"

namespace host {

pc::PowerOff window_closed() {
  return pc::PowerOff(128 + SIGHUP);
}

WindowSession::WindowSession(const SdlVideoLibrary& sdl, int wake_fd) : sdl_(sdl), window_(sdl, wake_fd) {}

WindowSession::~WindowSession() = default;

pc::Nanos WindowSession::now() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - power_on_);
}

void WindowSession::wait_until(pc::Nanos t) {
  service(t);
}

void WindowSession::wait_for_key() {
  service(std::nullopt);
}

std::optional<std::string> WindowSession::open(pc::Machine& machine, const char* title) {
  machine_ = &machine;
  draw_monitor(machine, blink_phase(now()), drawn_);
  return window_.open(drawn_, title);
}

void WindowSession::service(std::optional<pc::Nanos> deadline) {
  // The program ran since the last wait: its screen may have changed.
  stale_ = true;
  // Even a wait that is already over goes through one sleep call and a second reading of events
  // before it returns.
  bool polled = false;
  SDL_Event event{};
  for (;;) {
    while (sdl_.poll_event(&event) != 0) take(event);
    if (display_lost()) throw window_closed();

    machine_->timer.run_until(now());
    // A new tick calls for a redraw only where the program has a tick handler, which may have
    // changed the screen.
    if (machine_->timer.user_tick() && machine_->timer.tick_count() != ticks_seen_) stale_ = true;
    ticks_seen_ = machine_->timer.tick_count();
    const bool done = deadline ? now() >= *deadline : !machine_->keyboard.empty();
    const bool frame_pending = render();
    if (done && polled) return;

    const pc::Nanos t = now();
    pc::Nanos wake = t + std::chrono::hours(1);
    if (done) {
      wake = t;
    } else {
      if (deadline) wake = *deadline;
      if (frame_pending) wake = std::min(wake, window_.next_frame_time());
      if (screen_blinks(*machine_)) wake = std::min(wake, next_blink_change(t));
      if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
    }
    window_.sleep(wait_ms(t, wake));
    polled = true;
  }
}

void WindowSession::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw window_closed();
    case end_signal_event:
      // The event carries the signal's number: SIGINT, 2, ends the run with 130.
      throw pc::PowerOff(128 + event.user.code);
    case SDL_WINDOWEVENT:
      window_.take_window_event(event.window);
      return;
    case SDL_KEYDOWN: {
      const KeyOutcome press =
          keys_.key_down(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      for (const pc::Keystroke& key : press.keystrokes)
        machine_->keyboard.push(key);  // a full buffer drops it
      if (press.command == WindowCommand::toggle_full_screen) window_.toggle_full_screen();
      return;
    }
    case SDL_TEXTINPUT:
      for (const pc::Keystroke& key : keys_.text_input(event.text.text)) machine_->keyboard.push(key);
      return;
    default:
      return;
  }
}

bool WindowSession::render() {
  const pc::Nanos t = now();
  const BlinkPhase phase = blink_phase(t);
  // A change of blink phase matters only on a screen that blinks.
  if (!stale_ && (phase == shown_phase_ || !screen_blinks(*machine_))) return false;
  // Held back by the pace: stale_ and shown_phase_ stay as they are, so a later pass tries again.
  if (!window_.frame_due(t)) return true;
  draw_monitor(*machine_, phase, drawn_);
  stale_ = false;
  shown_phase_ = phase;
  window_.show(drawn_, t);
  return false;
}

}  // namespace host
