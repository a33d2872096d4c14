/*
 * Draws a one-line input box, echoes keys into it until Enter, then overwrites the line with a
 * refusal and waits for a key before blanking the box. The typed bytes are never stored; only the
 * echo position is kept between keys.
 */
#include "fakeide/gags/set_path_gag.h"

#include <cstdint>
#include <string_view>

#include "console/keys.h"
#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

// The lengths fix the columns: 15 from column 20 puts the field at 35, its 30 blanks end at 64,
// and the refusal's 45 cover both.
constexpr auto prompt = "Укажите путь : "_cp866;
static_assert(prompt.size() == 15);
constexpr std::string_view input_field = "                              ";
static_assert(input_field.size() == 30);
constexpr auto refusal = " Нет, товарищ... Мы пойдем другим путем !!!  "_cp866;
static_assert(refusal.size() == 45);

}  // namespace

void set_path_gag(console::Console& con) {
  con.hide_cursor();
  set_colours(con, 0, 7);
  draw_frame(con, 19, 11, 65, 13, 1, 'a', 0, 0);
  con.move_cursor(20, 12);
  con.write_text(prompt);
  set_colours(con, 14, 14);
  con.write_text(input_field);
  con.show_cursor();
  con.move_cursor(35, 12);

  // The echo position: key n lands in column n + 34, and from the 30th key on in column 64.
  int position = 2;
  set_colours(con, 0, 14);
  std::uint8_t key = 0;
  do {
    key = con.read_key();
    con.move_cursor(position + 33, 12);
    con.write_char(key);
    ++position;
    // Holds the echo at 31 + 33 = column 64, so typing never reaches the frame in column 65.
    if (position == 32) position = 31;
  } while (key != console::key::enter);

  con.move_cursor(20, 12);
  set_colours(con, 4, 7);
  con.hide_cursor();
  con.write_text(refusal);
  con.read_key();

  clear_box(con, 19, 11, 65, 13, 7, 1);
}

}  // namespace fakeide
