#include "host/monitor/cursor_lines.h"

#include <algorithm>

namespace host {

namespace {

constexpr int cursor_off_bit = 0x20;
// Values with any of bits 5-7 set are the programmer's own CRTC values, which the BIOS passes through.
constexpr int crtc_only_bits = 0xE0;
constexpr int scan_line_bits = 0x1F;

// The IBM VGA BIOS's translation of a shape meant for 8-line cells into `height` lines.
CursorLines emulated(int start, int end, int height) {
  const int last = height - 1;
  if (end < start) return end == 0 ? CursorLines{start, end} : CursorLines{end, last};
  if (end <= 3) return {start, end};
  // A cursor taller than three lines reaches the bottom: from the top or from the middle.
  if (start + 2 < end) return {start > 2 ? height / 2 : start, last};
  // A short one keeps its thickness at the bottom, one line up from the last in cells taller than 13.
  const int lift = last > 12 ? 1 : 0;
  return {last - (end - start) - lift, last - lift};
}

}  // namespace

std::optional<CursorLines> cursor_lines(pc::CursorShape shape, int character_height) {
  if ((shape.start & cursor_off_bit) != 0 || character_height <= 0) return std::nullopt;
  CursorLines lines{shape.start & scan_line_bits, shape.end & scan_line_bits};
  if ((shape.start & crtc_only_bits) == 0 && (shape.end & crtc_only_bits) == 0)
    lines = emulated(shape.start, shape.end, character_height);
  lines.last = std::min(lines.last, character_height - 1);
  if (lines.first > lines.last) return std::nullopt;
  return lines;
}

}  // namespace host
