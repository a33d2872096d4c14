// A still text screen in the window host, as a measuring program: 80 x 25 cells of text, one of them
// blinking, and the cursor showing, so that the window has a blink to draw and nothing else. Each key
// changes one cell (for the key-to-frame time); Esc ends it. With the argument "prompt" it shows a DOS
// prompt at rest instead, "C:\>" and the blinking cursor on a blank screen, each key echoed at the
// cursor, as an emulator shows its own command line beside it.
#include <cstdio>
#include <string_view>

#include "host/common/font_file.h"
#include "host/window/window_host.h"

namespace {

int show_blinking_cell(pc::Machine& machine) {
  pc::TextScreen& screen = machine.screen;
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column)
      screen.set_cell(column, row, {static_cast<std::uint8_t>('A' + (row + column) % 26), 0x1F});
  screen.set_cell(40, 12, {'*', 0x9E});  // blinking yellow on blue
  screen.cursor_column = 10;
  screen.cursor_row = 5;
  for (std::uint8_t typed = 0;; ++typed) {
    machine.clock().wait_for_key();
    if (machine.keyboard.pop()->character == 0x1B) return 0;
    screen.set_cell(0, 0, {typed, static_cast<std::uint8_t>(0x10 | (typed % 15 + 1))});
  }
}

int show_prompt(pc::Machine& machine) {
  pc::TextScreen& screen = machine.screen;
  constexpr std::string_view prompt = "C:\\>";
  for (std::size_t i = 0; i < prompt.size(); ++i)
    screen.set_cell(static_cast<int>(i), 0, {static_cast<std::uint8_t>(prompt[i]), 0x07});
  screen.cursor_column = static_cast<std::uint8_t>(prompt.size());
  for (;;) {
    machine.clock().wait_for_key();
    const std::uint8_t typed = machine.keyboard.pop()->character;
    if (typed == 0x1B) return 0;
    // A line of the screen is as long as a command line gets here.
    if (screen.cursor_column + 1 == pc::text_columns) continue;
    screen.set_cell(screen.cursor_column, 0, {typed, 0x07});
    ++screen.cursor_column;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool prompt = argc > 1 && std::string_view(argv[1]) == "prompt";
  std::string error;
  const auto font = host::load_font_file("", error);
  if (!font) {
    std::fprintf(stderr, "window-static-screen: %s\n", error.c_str());
    return 2;
  }
  host::WindowHost window("window-static-screen");
  return window.run([&](pc::Machine& machine) {
    machine.font = *font;
    return prompt ? show_prompt(machine) : show_blinking_cell(machine);
  });
}
