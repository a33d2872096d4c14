// One run of a program on the user's terminal: the machine's clock in real time, whose waits read the
// keyboard, run the timer and draw the screen. Each wait sleeps until input, a signal, the next timer
// tick that a program's tick handler needs, the Esc timeout, the next frame or the end of the wait.
// The terminal itself (whose it is, its size, its questions and frames) is the outer terminal's.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "host/tty/outer_terminal.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class TerminalSession final : public pc::Clock {
 public:
  // Its time counts from `epoch`, the machine's.
  TerminalSession(int tty_fd, TerminalGuard& guard, TerminalCapabilities capabilities,
                  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now());

  pc::Nanos now() override;
  void wait_until(pc::Nanos t) override;
  void wait_for_key() override;

  // Waits until the job is in the foreground and takes the terminal; the first frame comes with the
  // program's next wait, or with finish(). Nothing when the run may go on, else how it ends.
  std::optional<pc::PowerOff> start(pc::Machine& machine);
  // Draws the last frame, puts the cursor below it and the terminal back.
  void finish();

 private:
  void service(std::optional<pc::Nanos> deadline);
  void take(const OuterTerminal::Events& events);
  void expire_escape_if_due();
  // Draws the screen where it changed; whether a frame is still to come (the pace held it back).
  bool render(bool at_once);
  static pc::PowerOff ending(const OuterTerminal::Events& events);

  OuterTerminal terminal_;
  KeyDecoder decoder_;
  pc::Machine* machine_ = nullptr;
};

}  // namespace host
