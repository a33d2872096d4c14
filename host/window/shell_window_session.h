// One run of the user's shell in the window: the window is the PC's screen and the shell's terminal of
// 80 x 25. The shell's output goes through libvterm into the mirror and the machine's screen memory, as
// on the pty host; the window shows the composite as the monitor draws it; keys go to the shell as the
// bytes xterm sends. The loop sleeps on the display, the pseudo-terminal and the shell's end until a
// key, the shell's output, the next timer tick that can change something, a blink change or the next
// frame of a picture held back by the pace.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/font_file.h"
#include "host/monitor/monitor.h"
#include "host/pty/input_modes.h"
#include "host/pty/screen_mirror.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/window/monitor_window.h"
#include "host/window/shell_keys.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class ShellWindowSession final : public pc::Clock {
 public:
  // What one pass of the loop parses of the shell's output, at most, so that keys and frames keep
  // their pace under a flood.
  static constexpr std::size_t output_bytes_per_pass = 1 << 15;
  // What the shell has not yet read of the user's keys and the terminal's answers, at most, before its
  // output waits: a program that asks without reading cannot grow it for ever.
  static constexpr std::size_t unread_input_bytes = 1 << 16;
  // How long a shell may take to end after its hang-up, before the run ends anyway.
  static constexpr std::chrono::seconds hang_up_grace{2};
  static constexpr std::string_view key_wait_refusal =
      "the program waits for a key, but keys go to the shell here";

  ShellWindowSession(const SdlVideoLibrary& sdl, int wake_fd, const UnicodeGlyphs& glyphs,
                     std::string program_name);
  ~ShellWindowSession() override;
  ShellWindowSession(const ShellWindowSession&) = delete;
  ShellWindowSession& operator=(const ShellWindowSession&) = delete;

  // Opens the window on the machine's screen, titled `title`; the reason when it cannot.
  std::optional<std::string> open(pc::Machine& machine, const char* title);

  pc::Nanos now() override;
  // A wait of the program runs the timer and shows its screen; keys typed meanwhile wait for the shell.
  void wait_until(pc::Nanos t) override;
  // Keys go to the shell, never to the program: a program that waits for one cannot run here.
  void wait_for_key() override;

  // After the program has run: what it left on the screen becomes the shell's first lines. Until the
  // shell ends, with its status; a closed window or a lost display hangs it up, and its status (129
  // for a shell that the hang-up ended) comes back.
  int run(ShellScreen& screen, ShellProcess& shell);

 private:
  void poll_events();
  void take(const SDL_Event& event);
  void run_ticks();
  void read_shell(std::size_t most);
  void write_shell();
  void take_shell_screen();
  // Brings the cells in screen memory, the BIOS cursor and the mirror up to the shell's screen: only a
  // tick's routine and a picture look at them.
  void mirror_shell_cells();
  // Draws the picture where it changed; whether a frame is still to come (the pace held it back).
  bool render();
  bool blinks() const;
  int hang_up();

  const SdlVideoLibrary& sdl_;
  MonitorWindow window_;
  const UnicodeGlyphs& glyphs_;
  std::string program_name_;
  pc::Machine* machine_ = nullptr;
  ShellScreen* screen_ = nullptr;  // from run() on
  ShellProcess* shell_ = nullptr;
  std::chrono::steady_clock::time_point power_on_ = std::chrono::steady_clock::now();
  ShellKeyTranslator keys_;
  ScreenMirror mirror_;
  bool shell_cells_stale_ = false;  // the shell's screen changed since mirror_shell_cells()
  InputModes input_modes_;
  std::string typed_;           // the user's bytes and the terminal's replies, not yet written to the shell
  int end_fd_ = -1;             // readable once the shell has ended (a pidfd); -1 where the kernel has none
  bool shell_hung_up_ = false;  // every process closed the pseudo-terminal's other side
  bool stale_ = true;           // the picture may differ from the one shown
  BlinkPhase shown_phase_;
  MonitorPicture drawn_;
};

}  // namespace host
