/*
 * Paints the screens in layers, later writes covering earlier ones. show_splash draws the
 * background, the bar words, the status line, the about box and the function-key row, then waits
 * for a key. paint_ide_screen covers everything from row 3 down, the about box included, and
 * leaves the rows above as show_splash painted them.
 */
#include "fakeide/shell/ide_screen.h"

#include <array>
#include <string_view>

#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

constexpr auto status_line = "Line 1     Col 1   Insert Indent          Unindent * C:NONAME.PAS"_cp866;
static_assert(status_line.size() == 65);
// Written from column 2, so it ends at column 79. The blanks before each dash hold the labels: the
// dash of -Zoom falls on column 13, right behind F5 on columns 11 and 12.
constexpr auto function_key_line =
    "  -Help    -Zoom    -Switch    -Trace    -Step    -Make     -Menu             "_cp866;
static_assert(function_key_line.size() == 78);

struct Label {
  std::string_view text;
  int column;
  int row;
};

// The columns agree with box 1 of the menu tree: its left edge plus an item's position, less 1,
// which for Edit is 2 + 13 - 1 = 14.
constexpr std::array<Label, 7> bar_words = {{
    {"File", 5, 2},
    {"Edit", 14, 2},
    {"Run", 22, 2},
    {"Compile", 30, 2},
    {"Options", 42, 2},
    {"Debug", 54, 2},
    {"Break/watch", 65, 2},
}};

constexpr std::array<Label, 7> function_key_labels = {{
    {" F1", 1, 25},
    {"F5", 11, 25},
    {"F6", 20, 25},
    {"F7", 31, 25},
    {"F8", 41, 25},
    {"F9", 50, 25},
    {"F10", 59, 25},
}};

// The about box: rows 8 to 16 and columns 21 to 60; each line centred in its 40 columns.
struct AboutLine {
  std::string_view text;
  int row;
};
constexpr auto about_title = "Интегрированная среда"_cp866;
constexpr auto about_subtitle = "для весёлого программирования"_cp866;
constexpr auto about_version = "Версия 1.0"_cp866;
constexpr auto about_prompt = "Нажмите любую клавишу"_cp866;
constexpr std::array<AboutLine, 4> about_lines = {{
    {about_title, 10},
    {about_subtitle, 11},
    {about_version, 13},
    {about_prompt, 14},
}};
constexpr int about_left = 21;
constexpr int about_width = 40;

void write_at_cursor(console::Console& con, const Label& label) {
  con.move_cursor(label.column, label.row);
  con.write_text(label.text);
}

void paint_function_key_row(console::Console& con) {
  set_colours(con, 0, 15);
  con.move_cursor(2, 25);
  con.write_text(function_key_line);
  // The labels must follow the whole line, whose blanks would otherwise erase them.
  set_colours(con, 12, 15);
  for (const Label& label : function_key_labels) write_at_cursor(con, label);
}

void paint_status_line(console::Console& con) {
  set_colours(con, 7, 1);
  con.move_cursor(7, 3);
  con.write_text(status_line);
}

}  // namespace

void show_splash(console::Console& con) {
  set_colours(con, 0, 0);
  con.clear_window();
  clear_box(con, 1, 2, 80, 25, 1, 1);
  clear_box(con, 1, 2, 80, 2, 0, 15);

  set_colours(con, 15, 0);
  write_at_cursor(con, bar_words[0]);
  set_colours(con, 0, 15);
  for (std::size_t i = 1; i < bar_words.size(); ++i) write_at_cursor(con, bar_words[i]);
  set_colours(con, 12, 15);
  // Writes the first letters again in the hot colour; File is skipped and keeps its highlight.
  for (std::size_t i = 1; i < bar_words.size(); ++i)
    write_at_cursor(con, {bar_words[i].text.substr(0, 1), bar_words[i].column, bar_words[i].row});

  paint_status_line(con);
  con.delay_ms(500);

  clear_box(con, about_left, 8, about_left + about_width - 1, 16, 0, 15);
  for (const AboutLine& line : about_lines) {
    // Code page 866 has one byte per character, so the size is the width. The 21 characters of the
    // title start at 21 + (40 - 21) / 2 = 30, with the odd blank on the right.
    con.move_cursor(about_left + (about_width - static_cast<int>(line.text.size())) / 2, line.row);
    con.write_text(line.text);
  }

  paint_function_key_row(con);
  con.read_key();
}

void paint_ide_screen(console::Console& con) {
  clear_box(con, 1, 3, 80, 25, 1, 1);
  paint_status_line(con);
  paint_function_key_row(con);
}

}  // namespace fakeide
