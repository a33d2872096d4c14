// The pty host with a small resident program, for the end-to-end tests: it prints a banner line in
// yellow on blue and, with PTY_TEST_DRAW set, installs a tick handler that draws a loaded pattern over
// the banner's sixth cell, clicking, and passes the tick on. With PTY_TEST_REFUSE set it only prints a
// refusal and ends with exit code 3; with PTY_TEST_KEY set it waits for a key before anything. The
// settings come from the environment.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/settings.h"
#include "host/pty/pty_host.h"

int main() {
  std::string error;
  const std::optional<host::Settings> settings = host::read_settings(error);
  if (!settings) return 2;
  host::PtyHost host{*settings, "resident"};
  return host.run([](pc::Machine& machine) {
    if (std::getenv("PTY_TEST_REFUSE") != nullptr) {
      machine.dos_print("REFUSED\r\n$");
      return 3;
    }
    if (std::getenv("PTY_TEST_KEY") != nullptr) machine.clock().wait_for_key();
    constexpr std::string_view banner = "RESIDENT READY";
    for (std::size_t i = 0; i < banner.size(); ++i)
      machine.screen.set_cell(static_cast<int>(i), 0, {static_cast<std::uint8_t>(banner[i]), 0x1E});
    machine.screen.cursor_column = 0;
    machine.screen.cursor_row = 1;
    if (std::getenv("PTY_TEST_DRAW") != nullptr) {
      const std::array<std::uint8_t, 16> bits{0xFF, 0xFF};
      const char32_t stand_in[] = {U'◆'};
      machine.font.load_user_patterns(0x01, 1, 16, bits, stand_in);
      machine.timer.set_user_tick([&machine, previous = machine.timer.user_tick()] {
        const pc::Cell under = machine.screen.cell(5, 0);
        if (under.character != 0x01) {
          machine.out(pc::Port::ppi_port_b, machine.in(pc::Port::ppi_port_b) | 0x02);
          machine.screen.set_cell(5, 0, {0x01, static_cast<std::uint8_t>((under.attribute & 0xF0) | 0x06)});
        }
        machine.out(pc::Port::ppi_port_b, machine.in(pc::Port::ppi_port_b) & ~0x02);
        if (previous) previous();
      });
    }
    return 0;
  });
}
