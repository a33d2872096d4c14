/*
 * Draws a one-row framed question, then echoes keys into its input field until Enter. Each key
 * goes straight from read_key to write_char and is kept nowhere. clear_box finally blanks the
 * frame's whole area.
 */
#include "fakeide/gags/ascii_gag.h"

#include <cstdint>
#include <string_view>

#include "console/keys.h"
#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

// The three texts join up: 13 characters from column 7, 30 from column 20 and 27 from column 50
// end at 76, just inside the frame.
constexpr auto why = "  А ПОЧЕМУ ? "_cp866;
static_assert(why.size() == 13);
constexpr auto answer_in_ascii = " Введите ответ в кодах ASCII: "_cp866;
static_assert(answer_in_ascii.size() == 30);
constexpr std::string_view input_field = "                           ";
static_assert(input_field.size() == 27);

}  // namespace

void ascii_gag(console::Console& con) {
  set_colours(con, 0, 7);
  draw_frame(con, 6, 10, 77, 12, 1, 'a', 0, 0);
  set_colours(con, 12, 7);
  con.move_cursor(7, 11);
  con.write_text(why);
  con.move_cursor(20, 11);
  set_colours(con, 0, 7);
  con.write_text(answer_in_ascii);
  set_colours(con, 14, 1);
  con.write_text(input_field);
  con.move_cursor(50, 11);

  // The echo column: the first key in column 50, the 27th and later in column 76.
  int position = 49;
  std::uint8_t key = 0;
  do {
    ++position;
    if (position == 77) position = 76;
    key = con.read_key();
    con.move_cursor(position, 11);
    // Enter is written too, but as a carriage return it only moves the cursor.
    con.write_char(key);
  } while (key != console::key::enter);

  clear_box(con, 6, 10, 77, 12, 7, 1);
}

}  // namespace fakeide
