/*
 * Times how long the user stays away and turns the result into production figures. The clock is
 * read once after the prompt is drawn and again after Enter; the two differences feed both the
 * time line and the report. Fixed report texts go up first, and the computed numbers are then
 * written into the gaps left in them.
 */
#include "fakeide/gags/user_runs_gag.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/keys.h"
#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

// 60 characters fill columns 10 to 69, between the frame columns 9 and 70; the report lines below
// have the same width.
constexpr auto run_away = " Что ж, бегите ! Когда вернетесь - нажмите клавишу ВВОД ... "_cp866;
static_assert(run_away.size() == 60);
constexpr auto you_managed = "         Вы умудрились пробегать    "_cp866;
static_assert(you_managed.size() == 36);
constexpr auto minutes_unit = " мин. "_cp866;
constexpr auto seconds_unit = " сек.          "_cp866;
static_assert(seconds_unit.size() == 15);

constexpr auto could_have = "                 За это время Вы могли бы :                 "_cp866;
constexpr auto steel_line = "    -   Выплавить         т.  стали                         "_cp866;
constexpr auto bread_line = "    -   Выпечь            кг. хлеба                         "_cp866;
constexpr auto oil_line = "    -   Добыть            л.  нефти                         "_cp866;
constexpr auto suits_line = "    -   Сшить             костюмов                          "_cp866;
constexpr auto think_line = "                    Так что, ПОДУМАЙТЕ ...                  "_cp866;
static_assert(could_have.size() == 60 && steel_line.size() == 60 && bread_line.size() == 60 &&
              oil_line.size() == 60 && suits_line.size() == 60 && think_line.size() == 60);

struct ReportLine {
  int row;
  std::string_view text;
};

constexpr std::array<ReportLine, 6> report_lines = {{
    {12, could_have},
    {14, steel_line},
    {16, bread_line},
    {18, oil_line},
    {20, suits_line},
    {22, think_line},
}};

// What one minute and one second away are worth; the per-second rates are held in hundredths so
// that every value is an exact whole number of hundredths.
struct OutputRow {
  // Must match the row of the line in report_lines whose gap the number fills.
  int row;
  long per_minute;
  long per_second_hundredths;
};

constexpr std::array<OutputRow, 4> output_rows = {{
    {14, 8, 15},   // tons of steel
    {16, 7, 7},    // kilograms of bread
    {18, 34, 10},  // litres of oil
    {20, 2, 35},   // suits
}};

}  // namespace

void user_runs_gag(console::Console& con) {
  con.hide_cursor();
  set_colours(con, 0, 12);
  draw_frame(con, 9, 8, 70, 10, 1, 'a', 0, 0);
  set_colours(con, 15, 12);
  con.move_cursor(10, 9);
  con.write_text(run_away);

  const pc::TimeOfDay start = con.get_time();
  // Every key but Enter is dropped, so the second clock reading waits for Enter alone.
  while (con.read_key() != console::key::enter) {
  }
  const pc::TimeOfDay end = con.get_time();
  // The hour is not used, so both values stay within 0 to 59.
  const long minutes_shown = std::labs(long{start.minute} - long{end.minute});
  const long seconds_shown = std::labs(long{start.second} - long{end.second});

  con.move_cursor(10, 9);
  con.write_text(you_managed);
  con.write_int(minutes_shown, 0);
  con.write_text(minutes_unit);
  con.write_int(seconds_shown, 0);
  con.write_text(seconds_unit);

  // Starts at row 11, right below the first box, which leaves the measured time visible above the
  // report.
  clear_box(con, 9, 11, 70, 23, 15, 12);
  set_colours(con, 0, 12);
  draw_frame(con, 9, 11, 70, 23, 1, 'a', 0, 0);
  set_colours(con, 15, 12);
  for (const ReportLine& line : report_lines) {
    con.move_cursor(10, line.row);
    con.write_text(line.text);
  }

  for (const OutputRow& output : output_rows) {
    // For 2 min 5 s the steel row gives 5 * 15 + 2 * 8 * 100 = 1675 hundredths, shown as 16.75.
    const long hundredths =
        seconds_shown * output.per_second_hundredths + minutes_shown * output.per_minute * 100;
    // The units start at column 36, so a number has columns 29 to 35; the largest, 2011.90 litres
    // for 59 min 59 s, just fits.
    con.move_cursor(29, output.row);
    con.write_real(static_cast<double>(hundredths) / 100.0, 4, 2);
  }

  con.read_key();

  // One clear from row 8 to row 23 removes both boxes.
  clear_box(con, 9, 8, 70, 23, 7, 1);
}

}  // namespace fakeide
