// libFuzzer target for the terminal's answers about pixels: any bytes through the answer filter, and
// every answer it takes out through the readers of kitty's answer, DA1's attributes and the pixel
// reports, and on to the choice and the layout. Nothing may crash, and no layout may leave the screen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/terminal/graphics_layout.h"
#include "host/terminal/graphics_protocol.h"
#include "host/terminal/status_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes are the terminal's size in cells; the rest its answers.
  const int columns = 1 + data[0];
  const int rows = 1 + data[1];
  host::StatusReplyFilter filter;
  filter.expect();
  filter.feed(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  filter.release();
  host::GraphicsAnswers answers;
  for (const host::TerminalAnswer& answer : filter.take_other_answers()) {
    switch (answer.kind) {
      case host::TerminalAnswer::Kind::kitty_graphics:
        answers.kitty = answers.kitty || host::kitty_query_answer(answer.body, 31) == true;
        break;
      case host::TerminalAnswer::Kind::device_attributes:
        answers.sixel = answers.sixel || host::attributes_name_sixel(answer.body);
        break;
      case host::TerminalAnswer::Kind::window_report:
        if (const auto report = host::pixel_report(answer.body)) {
          if (report->width_px <= 0 || report->height_px <= 0) __builtin_trap();
          (report->kind == 6 ? answers.cell_width_px : answers.area_width_px) = report->width_px;
          (report->kind == 6 ? answers.cell_height_px : answers.area_height_px) = report->height_px;
        }
        break;
      case host::TerminalAnswer::Kind::status_string:
        break;
    }
  }
  host::choose_graphics(host::GraphicsSetting::ask, answers, false);
  const host::CellSize cell = host::cell_size(answers, columns, rows).value_or(host::assumed_cell);
  for (const bool image : {false, true}) {
    const host::CellBox box = host::fit_picture(columns, rows, cell, image);
    if (box.columns < 1 || box.rows < 1 || box.column < 0 || box.row < 0 ||
        box.column + box.columns > columns || box.row + box.rows > rows)
      __builtin_trap();
  }
  return 0;
}
