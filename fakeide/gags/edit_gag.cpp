/*
 * Paints a three-row message box, runs ten file searches with pauses between them, then blanks the
 * same area. The short overload only wraps the console's own path search in a callable and
 * forwards to the overload that does the work, so a caller can substitute another search.
 */
#include "fakeide/gags/edit_gag.h"

#include <array>

#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

// 61 characters fill the box's inside exactly: 63 columns less the two frame columns.
constexpr auto being_edited = "Ваши файлы уже редактируются ! Нет причин для беспокойства..."_cp866;
static_assert(being_edited.size() == 61);

struct SearchStep {
  std::string_view file_name;
  long pause_ms;  // 0: the next search follows at once
};

constexpr std::array<SearchStep, 10> search_steps = {{
    {"$$$.10", 0},
    {"%%%.20", 2000},
    {"$$$.30", 1000},
    {"$$$.40", 1500},
    {"$8$.50", 0},
    {"$8$.60", 1000},
    {"$8$.71", 0},
    {"$8$.72", 1500},
    {"$8$.73", 0},
    {"$8$.79", 0},
}};

}  // namespace

void edit_gag(console::Console& con, std::uint8_t column, std::uint8_t row) {
  edit_gag(con, column, row,
           [&con](std::string_view name, std::string_view list) { return con.find_on_path(name, list); });
}

void edit_gag(console::Console& con, std::uint8_t column, std::uint8_t row, const FileSearch& search) {
  // The right edge is column + 62, so on an 80-column screen the box fits only for columns 1 to
  // 18.
  clear_box(con, column, row, column + 62, row + 2, 15, 4);
  con.move_cursor(column + 1, row + 1);
  con.write_text(being_edited);
  draw_frame(con, column, row, static_cast<std::uint8_t>(column + 62), static_cast<std::uint8_t>(row + 2), 2,
             'a', 0, 0);

  for (const SearchStep& step : search_steps) {
    // PATH is read anew for every search; the environment name compares without regard to case.
    static_cast<void>(search(step.file_name, con.get_env("Path")));
    con.delay_ms(step.pause_ms);
  }

  clear_box(con, column, row, column + 62, row + 2, 0, 1);
}

}  // namespace fakeide
