// A program for the end-to-end test of pictures in a terminal: VGA mode 12h in four quarters of blue,
// green, cyan and red until a key, then text mode with a line of text; the settings as a person gives
// them (PRANKS_GRAPHICS among them).
#include <cstdio>
#include <string>
#include <string_view>

#include "host/common/settings.h"
#include "host/terminal/terminal_host.h"
#include "pc/machine.h"

namespace {

int quarters_then_text(pc::Machine& machine) {
  machine.set_video_mode(0x12);
  constexpr int row_bytes = 80;
  constexpr int rows = 480;
  for (int quarter = 0; quarter < 4; ++quarter) {
    // The colour's planes take the byte FFh through the sequencer's map mask (index 2).
    const auto colour = static_cast<std::uint8_t>(1 + quarter);
    machine.out(pc::Port::sequencer_index, 2);
    machine.out(pc::Port::sequencer_data, colour);
    const int first_row = quarter >= 2 ? rows / 2 : 0;
    const int first_byte = quarter % 2 == 1 ? row_bytes / 2 : 0;
    for (int y = first_row; y < first_row + rows / 2; ++y)
      for (int x = first_byte; x < first_byte + row_bytes / 2; ++x)
        machine.write_memory({0xA000, static_cast<std::uint16_t>(y * row_bytes + x)}, 0xFF);
  }
  machine.clock().wait_for_key();
  machine.keyboard.pop();
  machine.set_video_mode(3);
  constexpr std::string_view text = "BACK IN TEXT";
  for (std::size_t i = 0; i < text.size(); ++i)
    machine.screen.set_cell(static_cast<int>(i), 1, {static_cast<std::uint8_t>(text[i]), 0x07});
  machine.screen.cursor_row = 2;
  return 0;
}

}  // namespace

int main() {
  std::string error;
  const auto settings = host::read_settings(error);
  if (!settings) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  host::TerminalHost terminal(*settings, "graphics_mode_demo");
  return terminal.run(quarters_then_text);
}
