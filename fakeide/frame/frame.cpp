#include "fakeide/frame/frame.h"

#include <algorithm>

namespace fakeide {

namespace {

// Four sets of six: top-left, horizontal, top-right, vertical, bottom-left, bottom-right. The first two
// are the alternative set (Cyrillic letters in code page 866), the last two the line-drawing set.
constexpr std::array<std::uint8_t, 24> box_chars = {
    0xA0, 0xA4, 0xA1, 0xA5, 0xA3, 0xA2,  // single, kind not A
    0x90, 0x94, 0x91, 0x95, 0x93, 0x92,  // double, kind not A
    0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9,  // single, kind A: ┌ ─ ┐ │ └ ┘
    0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC,  // double, kind A: ╔ ═ ╗ ║ ╚ ╝
};

enum Role { top_left = 1, horizontal, top_right, vertical, bottom_left, bottom_right };

void repeat(console::Console& con, std::uint8_t ch, int times) {
  for (int i = 0; i < times; ++i) con.write_char(ch);
}

}  // namespace

void set_colours(console::Console& con, std::uint8_t foreground, std::uint8_t background) {
  con.set_text_colour(foreground);
  con.set_back_colour(background);
}

void clear_box(console::Console& con, int left, int top, int right, int bottom, std::uint8_t foreground,
               std::uint8_t background) {
  con.set_window(left, top, right, bottom);
  set_colours(con, foreground, background);
  con.clear_window();
  con.set_window(1, 1, con.screen_columns(), con.screen_rows());
}

void draw_frame(console::Console& con, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t style, std::uint8_t kind, std::uint8_t shadow, std::uint8_t shadow_colour) {
  // A box without inside would make the 8-bit counts below wrap into runs of some 250 characters.
  if (x2 <= x1 || y2 <= y1) return;
  const bool kind_a = (kind >= 'a' && kind <= 'z' ? kind - 32 : kind) == 'A';
  const int base = (kind_a ? 12 : 0) + (style == 2 ? 6 : 0);
  auto glyph = [&](Role role) { return box_chars[static_cast<std::size_t>(base + role - 1)]; };

  const int n = static_cast<std::uint8_t>(x2 - x1);
  const int m = static_cast<std::uint8_t>(y2 - y1 - 1);

  con.move_cursor(x1, y1);
  con.write_char(glyph(top_left));
  if (n >= 2) repeat(con, glyph(horizontal), n - 1);
  con.write_char(glyph(top_right));

  for (int i = 1; i <= m; ++i) {
    con.move_cursor(x1, y1 + i);
    con.write_char(glyph(vertical));
    con.move_cursor(x2, y1 + i);
    con.write_char(glyph(vertical));
  }

  con.move_cursor(x1, y2);
  con.write_char(glyph(bottom_left));
  if (n >= 2) repeat(con, glyph(horizontal), n - 1);
  con.write_char(glyph(bottom_right));

  if (shadow != 1) return;
  const std::uint8_t right_shadow = kind_a ? 0xDB : 0xAB;   // █
  const std::uint8_t bottom_shadow = kind_a ? 0xDF : 0xAF;  // ▀
  con.set_text_colour(shadow_colour);
  con.move_cursor(x2 + 1, y1 + 1);
  for (int i = 0; i < y2 - y1; ++i) {
    con.write_char(right_shadow);
    con.write_char('\n');
    con.write_char('\b');
  }
  con.move_cursor(x1 + 1, y2 + 1);
  repeat(con, bottom_shadow, x2 - x1 + 1);
  con.set_text_colour(7);
}

void save_screen(console::Console& con, ScreenBuffer& buffer) {
  const auto& memory = con.machine().screen.memory;
  std::copy(memory.begin(), memory.end(), buffer.begin());
}

}  // namespace fakeide
