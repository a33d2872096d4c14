// libFuzzer target for the terminal's answers about pixels: any bytes through the answer filter, and
// every answer it takes out through the readers of kitty's answer, DA1's attributes, the pixel reports
// and the largest sixel, and on to the choice and the layout. Nothing may crash, no layout may leave
// the screen, and a sixel's box keeps within the terminal's limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/tty/graphics_layout.h"
#include "host/tty/graphics_protocol.h"
#include "host/tty/status_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes are the terminal's size in cells; the rest its answers.
  const int columns = 1 + data[0];
  const int rows = 1 + data[1];
  host::StatusReplyFilter filter;
  filter.filter_always();
  filter.feed(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  filter.release();
  host::GraphicsAnswers answers;
  for (const host::TerminalAnswer& answer : filter.take_other_answers()) {
    if (answer.kind == host::TerminalAnswer::Kind::window_report)
      if (const auto report = host::pixel_report(answer.body))
        if (report->width_px <= 0 || report->height_px <= 0) __builtin_trap();
    if (answer.kind == host::TerminalAnswer::Kind::graphics_attributes)
      if (const auto geometry = host::sixel_geometry(answer.body))
        if (geometry->width_px <= 0 || geometry->height_px <= 0) __builtin_trap();
    host::note_graphics_answer(answer, answers);
  }
  host::choose_graphics(host::GraphicsSetting::ask, answers, false);
  const host::CellSize cell = host::cell_size(answers, columns, rows).value_or(host::assumed_cell);
  const host::PixelLimit limit = host::picture_limit(host::GraphicsProtocol::sixel, answers);
  for (const bool image : {false, true}) {
    for (const host::PixelLimit within : {host::PixelLimit{}, limit}) {
      const host::CellBox box = host::fit_picture(columns, rows, cell, image, within);
      if (box.columns < 1 || box.rows < 1 || box.column < 0 || box.row < 0 ||
          box.column + box.columns > columns || box.row + box.rows > rows)
        __builtin_trap();
      // A sixel keeps within the limit wherever one cell does.
      const auto width_px = static_cast<long long>(box.columns) * cell.width_px;
      const auto height_px = static_cast<long long>(box.rows) * cell.height_px;
      if (within.width_px >= cell.width_px && within.height_px >= cell.height_px &&
          (width_px > within.width_px || height_px > within.height_px))
        __builtin_trap();
    }
  }
  return 0;
}
