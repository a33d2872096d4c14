#include "fakeide/gags/not_far_dialog.h"

#include <cstdint>

#include "console/keys.h"
#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

constexpr auto question = "Я не далеко убежала ?"_cp866;
static_assert(question.size() == 21);
constexpr auto first_answer = "     Да,  недалеко     "_cp866;
static_assert(first_answer.size() == 23);
constexpr auto second_answer = "     Нет, недалеко     "_cp866;
static_assert(second_answer.size() == 23);

}  // namespace

void not_far_dialog(console::Console& con) {
  clear_box(con, 20, 10, 44, 13, 0, 7);
  draw_frame(con, 20, 10, 44, 13, 2, 'a', 0, 0);
  con.move_cursor(22, 10);
  con.write_text(question);

  set_colours(con, 7, 0);
  con.move_cursor(21, 11);
  con.write_text(first_answer);
  set_colours(con, 0, 7);
  con.move_cursor(21, 12);
  con.write_text(second_answer);

  // v = 7: the first answer is highlighted (light grey on black, 07h), the second is not (70h).
  std::uint8_t v = 7;
  std::uint8_t key = 0;
  do {
    key = con.read_key();
    // read_key hands out the scan code of Up (48h) and Down (50h) after their zero byte, so the capital
    // letters H and P, which have the same codes, toggle the highlight too.
    if (key == console::scan_code::down || key == console::scan_code::up) {
      v = static_cast<std::uint8_t>(7 - v);
      set_colours(con, static_cast<std::uint8_t>(7 - v), v);
      con.move_cursor(21, 12);
      con.write_text(second_answer);
      set_colours(con, v, static_cast<std::uint8_t>(7 - v));
      con.move_cursor(21, 11);
      con.write_text(first_answer);
    }
  } while (key != console::key::enter);
}

}  // namespace fakeide
