/*
 * Paints a still picture of a compiler's progress box, with fixed figures and the caller's file
 * name. The area is blanked first, then framed, then filled from a table of texts and positions.
 * The bar near the bottom comes last, in colours of its own, which remain the current attribute on
 * return.
 */
#include "fakeide/gags/compile_box.h"

#include <algorithm>
#include <array>

#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

constexpr auto title = "Compiling to Memory"_cp866;
static_assert(title.size() == 19);
constexpr auto main_file = "Main file:"_cp866;
constexpr auto compiling = "Compiling:"_cp866;
constexpr auto name_gap = "  "_cp866;
constexpr auto totals_heading = "Total    File"_cp866;
constexpr auto lines_compiled = "Lines compiled:  3        3"_cp866;
constexpr auto available_memory = "Available memory:  197K"_cp866;
constexpr auto break_bar = "            Ctrl-Break to quit         "_cp866;
// 39 characters from column 21 end at 59, filling the row between the side borders.
static_assert(break_bar.size() == 39);

// The box's texts, top to bottom; the two lines that name the file have it after two blanks.
struct BoxText {
  std::string_view text;
  int column;
  int row;
  bool names_file;
};

// The title shares row 7 with the top border, so the texts must be written after the frame.
constexpr std::array<BoxText, 6> box_texts = {{
    {title, 32, 7, false},
    {main_file, 22, 9, true},
    {compiling, 22, 10, true},
    {totals_heading, 42, 12, false},
    {lines_compiled, 25, 13, false},
    {available_memory, 25, 15, false},
}};

constexpr std::size_t short_string_capacity = 255;

}  // namespace

void show_compile_box(console::Console& con, std::string_view file_name) {
  const std::string_view name = file_name.substr(0, std::min(file_name.size(), short_string_capacity));
  con.hide_cursor();

  // This also makes the full screen the window, so the positions that follow are absolute, and
  // sets the black on light grey that the frame and texts use.
  clear_box(con, 20, 7, 60, 20, 0, 7);
  draw_frame(con, 20, 7, 60, 20, 2, 'a', 0, 0);

  for (const BoxText& line : box_texts) {
    con.move_cursor(line.column, line.row);
    con.write_text(line.text);
    if (!line.names_file) continue;
    con.write_text(name_gap);
    con.write_text(name);
  }

  con.move_cursor(21, 19);
  set_colours(con, 15, 1);
  con.write_text(break_bar);
}

}  // namespace fakeide
