/*
 * Drives two gags and the dialog one of them shows, with scripted keys on a virtual clock, and
 * compares the screens they leave at key waits and clock ticks. Keys are queued before the call;
 * the Rig hands over one per wait and keeps a copy of the screen from just before it. The code
 * under test therefore runs to its end first, and the checks then walk through the recorded
 * screens by index. Expected screens are partly built from a snapshot taken before the call, so
 * that snapshot has to come after all preparation of the screen.
 */
#include <gtest/gtest.h>

#include "fakeide/gags/not_far_dialog.h"
#include "fakeide/gags/screen_runs_gag.h"
#include "fakeide/gags/user_runs_gag.h"
#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;

// --- the time away -------------------------------------------------------------------------------

struct TimeAwayCase {
  const char* name;
  pc::Nanos start;
  // Clock time at which both keys arrive. The clock starts at zero, so this is also the time
  // between the question and Enter.
  pc::Nanos away;
  const char* minutes;
  const char* seconds;
  std::array<const char*, 4> values;  // steel, bread, oil, suits
};

// Minutes and seconds are subtracted field by field, without sign, and hours play no part:
// 10:20:50 to 10:21:10 gives 1 and 40, 23:59:50 to 00:00:10 gives 59 and 40. The values fit a rate
// per minute of 8, 7, 34 and 2 and per second of 0.15, 0.07, 0.10 and 0.35. For 1 min 40 s, steel
// is 8 + 40 * 0.15 = 14.00 and suits 2 + 40 * 0.35 = 16.00.
const TimeAwayCase time_away_cases[] = {
    {"WithinAMinute",
     time_of_day(10, 20, 5),
     std::chrono::seconds(35),
     "0",
     "35",
     {"5.25", "2.45", "3.50", "12.25"}},
    {"AcrossAMinute",
     time_of_day(10, 20, 50),
     std::chrono::seconds(20),
     "1",
     "40",
     {"14.00", "9.80", "38.00", "16.00"}},
    {"AcrossAnHour",
     time_of_day(10, 59, 58),
     std::chrono::seconds(5),
     "59",
     "55",
     {"480.25", "416.85", "2011.50", "137.25"}},
    {"AcrossMidnight",
     time_of_day(23, 59, 50),
     std::chrono::seconds(20),
     "59",
     "40",
     {"478.00", "415.80", "2010.00", "132.00"}},
    {"SameSecond", time_of_day(10, 20, 5, 10), milliseconds(800), "0", "0", {"0.00", "0.00", "0.00", "0.00"}},
    {"MinuteAndAHalf",
     time_of_day(10, 20, 10),
     std::chrono::seconds(90),
     "1",
     "30",
     {"12.50", "9.10", "37.00", "12.50"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TimeAwayCase& c, std::ostream* os) {
  *os << c.name;
}

// Exactly 60 characters, the inner width of the box from column 10 to 69.
constexpr const char* run_away = " Что ж, бегите ! Когда вернетесь - нажмите клавишу ВВОД ... ";
// In the order of TimeAwayCase::values; both arrays are read with the same index.
constexpr int value_rows[] = {14, 16, 18, 20};

class TimeAway : public ::testing::TestWithParam<TimeAwayCase> {};

TEST_P(TimeAway, ShowsTheDifferencesAndWhatTheyAreWorth) {
  const TimeAwayCase& c = GetParam();
  Rig rig;
  rig.machine.set_time_of_day_at_power_on(c.start);
  rig.fill_screen();
  const Screen before = rig.screen();
  rig.type(key_enter, c.away);
  // Has the same time as Enter, so the clock stands still while the report is up.
  rig.type(key('x'), c.away);

  fakeide::user_runs_gag(rig.con);

  ASSERT_EQ(rig.at_key_waits.size(), 2u);
  const Screen& asking = rig.at_key_waits[0];
  EXPECT_EQ(asking.text(9, 8, 2), "┌─");
  EXPECT_EQ(asking.text(69, 10, 2), "─┘");
  EXPECT_TRUE(asking.attributes_are(9, 8, 70, 8, 0x40));
  EXPECT_EQ(asking.text(10, 9, 60), run_away);
  EXPECT_TRUE(asking.attributes_are(10, 9, 69, 9, 0x4F));
  EXPECT_FALSE(asking.cursor_visible);

  const Screen& report = rig.at_key_waits[1];
  // The numbers are not padded, so the length of the line depends on their digits.
  const std::string managed = std::string("         Вы умудрились пробегать    ") + c.minutes + " мин. " +
                              c.seconds + " сек.          ";
  // Counts characters, as Cyrillic letters take two bytes in UTF-8 and size() would give too many
  // cells.
  const int managed_length = characters_in(managed);
  EXPECT_EQ(report.text(10, 9, managed_length), managed);
  // What the new line does not reach of the old message stays.
  if (managed_length < 60) {
    EXPECT_EQ(report.text(10 + managed_length, 9, 60 - managed_length),
              asking.text(10 + managed_length, 9, 60 - managed_length));
  }
  EXPECT_TRUE(report.attributes_are(10, 9, 9 + managed_length, 9, 0x4F));

  EXPECT_EQ(report.text(9, 11, 2), "┌─");
  EXPECT_EQ(report.text(69, 23, 2), "─┘");
  EXPECT_EQ(report.text(10, 12, 60), "                 За это время Вы могли бы :                 ");
  EXPECT_EQ(report.text(10, 22, 60), "                    Так что, ПОДУМАЙТЕ ...                  ");
  EXPECT_EQ(report.text(10, 14, 19), "    -   Выплавить  ");
  EXPECT_EQ(report.text(36, 14, 9), "т.  стали");
  EXPECT_EQ(report.text(36, 16, 9), "кг. хлеба");
  EXPECT_EQ(report.text(36, 18, 9), "л.  нефти");
  EXPECT_EQ(report.text(36, 20, 8), "костюмов");
  for (std::size_t i = 0; i < 4; ++i) {
    std::string value = c.values[i];
    // Fills up to the seven cells before the unit in column 36, so the check also proves that
    // nothing follows a short number. The longest, 2011.50, fills all seven.
    value.resize(7, ' ');
    EXPECT_EQ(report.text(29, value_rows[i], 7), value) << "row " << value_rows[i];
  }
  EXPECT_TRUE(report.attributes_are(10, 12, 69, 22, 0x4F));
  EXPECT_TRUE(report.attributes_are(9, 11, 70, 11, 0x40));

  const Screen after = rig.screen();
  // One rectangle covers both boxes, rows 8 to 10 and 11 to 23.
  EXPECT_TRUE(after.blank(9, 8, 70, 23, 0x17));
  EXPECT_TRUE(after.same_outside(before, 9, 8, 70, 23));
  EXPECT_FALSE(after.cursor_visible);
  EXPECT_EQ(rig.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeAway, ::testing::ValuesIn(time_away_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(UserRunsGag, KeysOtherThanEnterChangeNothing) {
  const auto run = [](std::initializer_list<TimedKey> keys) {
    auto rig = std::make_unique<Rig>();
    rig->machine.set_time_of_day_at_power_on(time_of_day(10, 20, 5));
    for (const TimedKey& k : keys) rig->type(k.key, k.at);
    fakeide::user_runs_gag(rig->con);
    return rig;
  };
  // Enter and the last key come at 35 s in both runs, so the reported time is the same and any
  // difference on the screen must come from the extra keys.
  const auto plain = run({{std::chrono::seconds(35), key_enter}, {std::chrono::seconds(35), key('x')}});
  const auto busy = run({{std::chrono::seconds(1), key('a')},
                         {std::chrono::seconds(2), key_esc},
                         {std::chrono::seconds(3), key_up},
                         {std::chrono::seconds(4), key_ctrl_break},
                         {std::chrono::seconds(5), key('M')},
                         {std::chrono::seconds(6), key_f1},
                         {std::chrono::seconds(35), key_enter},
                         {std::chrono::seconds(35), key('x')}});

  ASSERT_EQ(busy->at_key_waits.size(), 8u);
  // Wait i shows the screen after i ignored keys. Wait 6 is the one Enter answers, so wait 7
  // already shows the report and is compared with wait 1 of the plain run.
  for (std::size_t i = 1; i < 7; ++i)
    EXPECT_EQ(busy->at_key_waits[i].memory, busy->at_key_waits[0].memory) << i;
  EXPECT_EQ(busy->at_key_waits[7].memory, plain->at_key_waits[1].memory);
  EXPECT_EQ(busy->screen().memory, plain->screen().memory);
}

// --- the screen that runs away -------------------------------------------------------------------

TEST(ScreenRunsGag, ScrollsAwayAsksAndSlidesBackCellForCell) {
  Rig rig;
  rig.fill_screen();
  // Open menus: a light grey box with a highlighted item over the coloured text.
  rig.con.write_at("╔══════╗", 2, 10, 0x70);
  rig.con.write_at(" Item ", 3, 11, 0x07);
  const Screen before = rig.screen();
  rig.record_advances = true;
  // Down moves the highlight to the second answer and Enter takes it. Neither key has a time, so
  // the dialog costs no clock time and the tick count stays fixed.
  rig.type({key_down, key_enter});

  fakeide::screen_runs_gag(rig.con);

  const Screen after = rig.screen();
  EXPECT_EQ(after.memory, before.memory);
  EXPECT_FALSE(after.cursor_visible);
  const console::Window window = rig.con.window();
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(1, 1, 80, 25));
  EXPECT_EQ(rig.now(), milliseconds(25 * 50 + 300 + 25 * 50));

  const auto& ticks = rig.at_advances;
  // 25 steps of the scroll, one pause of 300 ms and 25 steps of the slide.
  ASSERT_EQ(ticks.size(), 51u);
  // The scroll: after step j the old row r + j stands on row r, and the rows below are blank.
  for (int j = 1; j <= 25; ++j) {
    const auto& [at, s] = ticks[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(at, milliseconds(50 * j));
    Screen expected;
    for (std::size_t i = 0; i < pc::text_bytes; i += 2)
      expected.memory[i] = ' ', expected.memory[i + 1] = 0x07;
    // A row is 80 cells of two bytes, 160 in all. At j = 1 old row 2 lands on row 1; at j = 25 the
    // source range is empty and the whole screen stays blank.
    std::copy(before.memory.begin() + 160 * j, before.memory.end(), expected.memory.begin());
    EXPECT_EQ(s.memory, expected.memory) << "step " << j;
  }

  // The dialog on the empty screen.
  ASSERT_EQ(rig.at_key_waits.size(), 2u);
  const Screen& dialog = rig.at_key_waits[0];
  // Tick 24 is the last scroll step, the blank screen the dialog is drawn on.
  EXPECT_TRUE(dialog.same_outside(ticks[24].second, 20, 10, 44, 13));
  EXPECT_EQ(dialog.text(20, 10, 25), "╔═Я не далеко убежала ?═╗");
  EXPECT_EQ(dialog.text(20, 11, 25), "║     Да,  недалеко     ║");
  EXPECT_EQ(dialog.text(20, 12, 25), "║     Нет, недалеко     ║");
  EXPECT_EQ(dialog.text(20, 13, 25), "╚═══════════════════════╝");

  // The slide: 300 ms after the dialog, then the old rows 1 to k + 1 on rows 25 - k to 25.
  const auto& [pause_end, emptied] = ticks[25];
  EXPECT_EQ(pause_end, milliseconds(1550));
  EXPECT_EQ(emptied.text(21, 12, 23), "     Нет, недалеко     ");
  for (int k = 0; k < 25; ++k) {
    const auto& [at, s] = ticks[static_cast<std::size_t>(26 + k)];
    EXPECT_EQ(at, milliseconds(1600 + 50 * k));
    // Starts from the screen with the dialog still on it, since the slide covers it from below
    // instead of removing it: the bottom row 13 goes at k = 12, the top row 10 at k = 15.
    Screen expected = emptied;
    // At k = 0 old row 1 stands on row 25; at k = 24 the offset is 0 and all 4000 bytes are back.
    std::copy_n(before.memory.begin(), 160 * (k + 1), expected.memory.begin() + 160 * (24 - k));
    EXPECT_EQ(s.memory, expected.memory) << "step " << k;
  }
}

// --- the dialog ----------------------------------------------------------------------------------

struct DialogCase {
  const char* name;
  std::vector<Keystroke> keys;  // before Enter
  int highlighted;              // answer line 1 or 2
};

const DialogCase dialog_cases[] = {
    {"NoKey", {}, 1},
    {"UpOnce", {key_up}, 2},
    {"UpTwice", {key_up, key_up}, 1},
    {"DownThrice", {key_down, key_down, key_down}, 2},
    {"UpAndDown", {key_up, key_down}, 1},
    {"CapitalH", {key('H')}, 2},
    {"CapitalP", {key('P')}, 2},
    {"CapitalPAndDown", {key('P'), key_down}, 1},
    {"OtherKeys", {key('h'), key('p'), key_left, key_right, key_esc, key_f1}, 1},
};

void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.name;
}

class Dialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(Dialog, MovesTheHighlightUntilEnter) {
  const DialogCase& c = GetParam();
  Rig rig;
  for (Keystroke k : c.keys) rig.type(k);
  // The key after Enter must stay in the queue, which shows that the dialog returns on Enter
  // without another wait.
  rig.type({key_enter, key('x')});

  fakeide::not_far_dialog(rig.con);

  EXPECT_EQ(rig.keys_left(), 1u);
  ASSERT_EQ(rig.at_key_waits.size(), c.keys.size() + 1);
  // The wait that Enter answers, after all keys of the case have acted.
  const Screen& s = rig.at_key_waits.back();
  EXPECT_EQ(s.text(21, 11, 23), "     Да,  недалеко     ");
  EXPECT_EQ(s.text(21, 12, 23), "     Нет, недалеко     ");
  // The highlight spans the 23 cells between the frame's sides; the checks on columns 20 and 44
  // below make sure it does not spill onto them.
  EXPECT_TRUE(s.attributes_are(21, 11, 43, 11, c.highlighted == 1 ? 0x07 : 0x70));
  EXPECT_TRUE(s.attributes_are(21, 12, 43, 12, c.highlighted == 2 ? 0x07 : 0x70));
  EXPECT_TRUE(s.attributes_are(20, 10, 44, 10, 0x70));
  EXPECT_TRUE(s.attributes_are(20, 13, 44, 13, 0x70));
  EXPECT_EQ(s.attribute(20, 11), 0x70);
  EXPECT_EQ(s.attribute(44, 12), 0x70);
}

INSTANTIATE_TEST_SUITE_P(Keys, Dialog, ::testing::ValuesIn(dialog_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
