#include "fakeide/gags/screen_runs_gag.h"

#include <algorithm>
#include <cstddef>

#include "fakeide/frame/frame.h"
#include "fakeide/gags/not_far_dialog.h"

namespace fakeide {

namespace {

constexpr int screen_rows = 25;
constexpr std::size_t row_bytes = 160;
constexpr long step_ms = 50;

}  // namespace

void screen_runs_gag(console::Console& con) {
  con.hide_cursor();
  ScreenBuffer saved;
  save_screen(con, saved);
  con.move_cursor(1, 1);

  for (int step = 0; step < screen_rows; ++step) {
    set_colours(con, 7, 0);
    con.delete_line();
    con.delay_ms(step_ms);
  }

  not_far_dialog(con);
  con.delay_ms(300);

  // The old rows 1 to k+1 land on rows 25-k to 25 of the screen memory at B800h, one row higher each
  // step, until the whole picture stands at byte 0 again.
  auto& memory = con.machine().screen.memory;
  for (std::size_t k = 0; k < std::size_t{screen_rows}; ++k) {
    const std::size_t bytes = row_bytes * (k + 1);
    std::copy_n(saved.begin(), bytes, memory.begin() + (memory.size() - bytes));
    con.delay_ms(step_ms);
  }
}

}  // namespace fakeide
