// What a step draws: the visible part of the block at every edge, the antennae, the twitching, and
// never a cell that holds a special character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "roaches/tables.h"
#include "roaches/tick_routine.h"
#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::arriving_at;
using roach_rig::Rig;
using roach_rig::state_before;

// The pictures, top row first; 0 where nothing is drawn.
constexpr std::uint8_t facing_up[3][3] = {{0x1D, 0, 0x0D}, {0x01, 0x02, 0x03}, {0x04, 0x05, 0x06}};
constexpr std::uint8_t facing_down[3][3] = {{0x15, 0x16, 0x17}, {0x0B, 0x13, 0x14}, {0xFC, 0, 0xF8}};

// The class of a centre coordinate from the edges of a screen of `size` cells: how many of the block's
// three columns (rows) lie on it, and on which side.
int class_of(int coordinate, int size) {
  if (coordinate < -1 || coordinate > size) return 0;
  if (coordinate == -1) return 1;
  if (coordinate == 0) return 2;
  if (coordinate < size - 1) return 3;
  return coordinate == size - 1 ? 4 : 5;
}

TEST(RoachTables, ClassesFollowTheEdgesOfTheScreen) {
  for (int column = roaches::first_column; column <= roaches::last_column; ++column)
    EXPECT_EQ(roaches::column_class[static_cast<std::size_t>(column + 2)], class_of(column, 80)) << column;
  for (int row = roaches::first_row; row <= roaches::last_row; ++row)
    EXPECT_EQ(roaches::row_class[static_cast<std::size_t>(row + 2)], class_of(row, 25)) << row;
}

TEST(RoachTables, VisibleCellsListTheBlockCellsOnTheScreenBottomRowFirst) {
  // Which of the offsets -1, 0, +1 (column or row) of the block are on the screen for each class.
  const std::vector<int> on_screen[6] = {{}, {1}, {0, 1}, {-1, 0, 1}, {-1, 0}, {-1}};
  for (int columns = 1; columns <= 5; ++columns)
    for (int rows = 1; rows <= 5; ++rows) {
      std::vector<int> expected;
      for (int dy : {1, 0, -1})
        for (int dx : {-1, 0, 1})
          if (std::ranges::count(on_screen[rows], dy) && std::ranges::count(on_screen[columns], dx))
            expected.push_back(3 * dy + dx);
      const auto list = roaches::visible_cells[columns - 1u][rows - 1u].list();
      EXPECT_EQ(std::vector<int>(list.begin(), list.end()), expected) << columns << ", " << rows;
    }
  EXPECT_EQ(roaches::visible_cells[0][0].list().size(), 1u);  // (1, 1): only 4
  EXPECT_EQ(roaches::visible_cells[0][0].list()[0], 4);
}

TEST(StepRoach, DrawsWhatLiesOnTheScreenAtEveryEdge) {
  const int columns[] = {-1, 0, 1, 40, 78, 79, 80};
  const int rows[] = {-1, 0, 1, 12, 23, 24, 25};
  for (int step_y : {-1, 1})
    for (int column : columns)
      for (int row : rows) {
        SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row) + (step_y > 0 ? " down" : " up"));
        Rig rig;
        // A background of blue with blink, which the cockroach keeps; the foreground becomes brown.
        rig.install_one(arriving_at(column, row, step_y));
        rig.machine.screen.fill({'.', 0x9F});
        rig.tick();
        const auto& picture = step_y > 0 ? facing_down : facing_up;
        int drawn = 0;
        for (int y = 0; y < pc::text_rows; ++y)
          for (int x = 0; x < pc::text_columns; ++x) {
            const int dx = x - column, dy = y - row;
            const bool in_block = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
            const std::uint8_t expected = in_block ? picture[dy + 1][dx + 1] : 0;
            if (expected == 0) {
              ASSERT_EQ(rig.machine.screen.cell(x, y), (pc::Cell{'.', 0x9F})) << x << ", " << y;
              continue;
            }
            ++drawn;
            ASSERT_EQ(rig.machine.screen.cell(x, y), (pc::Cell{expected, 0x96})) << x << ", " << y;
          }
        EXPECT_EQ(rig.roach(0).saved_count, drawn);
      }
}

TEST(StepRoach, SavesBottomRowFirstAndPutsEveryCellBack) {
  Rig rig;
  roaches::Roach& roach = rig.install_one(arriving_at(40, 12, -1));
  roach.run_steps = 2;
  for (int i = 0; i < 2000; ++i)
    rig.machine.screen.set_cell(i % 80, i / 80,
                                {static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i)});
  const pc::TextScreen before = rig.machine.screen;
  rig.tick();
  const int c = 12 * 80 + 40;
  const std::int16_t order[] = {c + 79, c + 80, c + 81, c - 1, c, c + 1, c - 81, c - 79};
  ASSERT_EQ(roach.saved_count, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(roach.saved_places[i], order[i]);
    const pc::Cell original = before.cell(order[i] % 80, order[i] / 80);
    EXPECT_EQ(roach.saved_cells[i], original.character | original.attribute << 8);
  }
  // The next step moves it one row up: what it covered is back, the rest of the screen is untouched.
  rig.tick();
  EXPECT_EQ(roach.row, 11);
  pc::TextScreen expected = before;
  for (int i = 0; i < roach.saved_count; ++i) {
    const int place = roach.saved_places[i];
    const pc::Cell now = rig.machine.screen.cell(place % 80, place / 80);
    expected.set_cell(place % 80, place / 80, now);
  }
  EXPECT_EQ(rig.machine.screen.memory, expected.memory);
}

struct AntennaCase {
  const char* what;
  int column, row, step_y;
  int left, right;  // expected cell indices, 0 for none
  int taken = -1;   // a cell that holds a special character (01h) before the step
};

TEST(StepRoach, AntennaeAtTheEdges) {
  const AntennaCase cases[] = {
      {"up in the middle", 40, 12, -1, 12 * 80 + 40 - 81, 12 * 80 + 40 - 79},
      {"up at 1, 1: cell 0 is no antenna", 1, 1, -1, 0, 2},
      {"up in column 0", 0, 12, -1, 0, 12 * 80 - 79},
      {"up in column 79", 79, 12, -1, 12 * 80 + 79 - 81, 0},
      {"up in row 0", 40, 0, -1, 0, 0},
      {"up in row 25", 40, 25, -1, 25 * 80 + 40 - 81, 25 * 80 + 40 - 79},
      {"up keeps a taken cell", 40, 12, -1, 12 * 80 + 40 - 81, 12 * 80 + 40 - 79, 12 * 80 + 40 - 81},
      {"down in the middle", 40, 12, 1, 12 * 80 + 40 + 79, 12 * 80 + 40 + 81},
      {"down in row -1", 40, -1, 1, 39, 41},
      {"down in row 23", 40, 23, 1, 23 * 80 + 40 + 79, 23 * 80 + 40 + 81},
      {"down in row 24", 40, 24, 1, 0, 0},
      {"down in column 0", 0, 12, 1, 0, 12 * 80 + 81},
      {"down in column 79", 79, 12, 1, 12 * 80 + 79 + 79, 0},
      {"down drops a taken cell", 40, 12, 1, 0, 12 * 80 + 40 + 81, 12 * 80 + 40 + 79},
      {"down in column 81, row 23: off the screen", 81, 23, 1, 0, 0},
      {"down in column -2", -2, 12, 1, 0, 0},
      {"up in column 81", 81, 12, -1, 0, 0},
      {"up in row 26", 40, 26, -1, 0, 0},
  };
  for (const AntennaCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    roaches::Roach& roach = rig.install_one(arriving_at(c.column, c.row, c.step_y));
    if (c.taken >= 0) rig.machine.screen.set_cell(c.taken % 80, c.taken / 80, {0x01, 0x07});
    rig.tick();
    EXPECT_EQ(roach.antenna_left, c.left);
    EXPECT_EQ(roach.antenna_right, c.right);
    if (c.taken >= 0) {
      EXPECT_EQ(rig.machine.screen.cell(c.taken % 80, c.taken / 80), (pc::Cell{0x01, 0x07}));
    }
  }
}

TEST(RoachPause, AntennaeTwitchOnTheirOwnBitsOfTheState) {
  struct TwitchCase {
    std::uint16_t state;
    bool left, right;  // state AND E000h = 0, state AND 1C00h = 0
  };
  const TwitchCase cases[] = {
      {0x0000, true, true},  {0x0400, true, false}, {0x1FFF, true, false},
      {0x2000, false, true}, {0xE3FF, false, true}, {0xFFFF, false, false},
  };
  for (int step_y : {-1, 1})
    for (const TwitchCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.state) + (step_y > 0 ? " down" : " up"));
      Rig rig;
      roaches::Roach& roach = rig.install_one(arriving_at(40, 12, step_y));
      rig.machine.screen.fill({' ', 0x47});
      rig.tick();
      const std::uint8_t left = step_y > 0 ? 0xFC : 0x1D;
      const std::uint8_t right = step_y > 0 ? 0xF8 : 0x0D;
      const int left_at = roach.antenna_left, right_at = roach.antenna_right;
      rig.resident->random_state = state_before(c.state);
      rig.tick();
      const pc::Cell left_cell = rig.machine.screen.cell(left_at % 80, left_at / 80);
      const pc::Cell right_cell = rig.machine.screen.cell(right_at % 80, right_at / 80);
      EXPECT_EQ(left_cell, (pc::Cell{static_cast<std::uint8_t>(c.left ? left ^ 1 : left), 0x46}));
      EXPECT_EQ(right_cell, (pc::Cell{static_cast<std::uint8_t>(c.right ? right ^ 1 : right), 0x46}));
    }
}

TEST(RoachPause, TwitchingFlipsOnlySpecialCharacters) {
  Rig rig;
  roaches::Roach& roach = rig.install_one(arriving_at(40, 12, -1));
  const int left_at = 12 * 80 + 40 - 81, right_at = 12 * 80 + 40 - 79;
  // The left antenna stands on someone else's special character, which stays its antenna cell.
  rig.machine.screen.set_cell(left_at % 80, left_at / 80, {0x03, 0x1E});
  rig.tick();
  // The foreground writes a letter over the right antenna.
  rig.machine.screen.set_cell(right_at % 80, right_at / 80, {'A', 0x07});
  rig.resident->random_state = state_before(0);  // both antennae would twitch
  rig.tick();
  EXPECT_EQ(roach.antenna_left, left_at);
  EXPECT_EQ(rig.machine.screen.cell(left_at % 80, left_at / 80), (pc::Cell{0x02, 0x1E}));
  EXPECT_EQ(rig.machine.screen.cell(right_at % 80, right_at / 80), (pc::Cell{'A', 0x07}));
}

TEST(StepRoach, NeverDrawsOverASpecialCharacter) {
  struct CoverCase {
    std::uint8_t character;
    bool special;
  };
  const CoverCase cases[] = {{0x00, true},  {0x1D, true}, {0x1E, false}, {0x1F, false}, {' ', false},
                             {0xF7, false}, {0xF8, true}, {0xFF, true},  {0x7F, false}};
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(int(c.character));
    EXPECT_EQ(roaches::is_special_char(c.character), c.special);
    Rig rig;
    roaches::Roach& roach = rig.install_one(arriving_at(40, 12, -1));
    rig.machine.screen.set_cell(40, 12, {c.character, 0x1E});  // under the head
    rig.tick();
    EXPECT_EQ(roach.saved_count, c.special ? 7 : 8);
    EXPECT_EQ(rig.machine.screen.cell(40, 12),
              (pc::Cell{c.special ? c.character : std::uint8_t{0x02},
                        static_cast<std::uint8_t>(c.special ? 0x1E : 0x16)}));
  }
}

TEST(StepRoach, TwoCockroachesNeverOverlap) {
  Rig rig;
  rig.install_one(arriving_at(40, 12, -1));
  rig.roach(1) = arriving_at(41, 12, 1);  // its block overlaps the first one's in two columns
  rig.tick();
  const pc::Cell head = rig.machine.screen.cell(40, 12);
  EXPECT_EQ(head.character, 0x02);
  // The second one drew only where the first one is not: its column 42 and the first one's empty top
  // middle cell (40, 11).
  const std::vector<int> first(rig.roach(0).saved_places.begin(),
                               rig.roach(0).saved_places.begin() + rig.roach(0).saved_count);
  std::vector<int> second(rig.roach(1).saved_places.begin(),
                          rig.roach(1).saved_places.begin() + rig.roach(1).saved_count);
  std::ranges::sort(second);
  EXPECT_EQ(second, (std::vector<int>{11 * 80 + 40, 11 * 80 + 42, 12 * 80 + 42, 13 * 80 + 42}));
  for (int place : second) EXPECT_EQ(std::ranges::count(first, place), 0);
}

TEST(StepRoach, StaysInvisibleOnAScreenOfNulCharacters) {
  Rig rig;
  int flips_seen = 0;
  bool only_nul_or_twitched = true;
  // Runs after the tick routine on every tick.
  rig.machine.timer.set_user_tick([&] {
    for (const auto& roach : rig.resident->roach_table) EXPECT_EQ(roach.saved_count, 0);
    for (int i = 0; i < 2000; ++i) {
      const pc::Cell cell = rig.machine.screen.cell(i % 80, i / 80);
      // An up-facing antenna keeps its cell even when it holds a special character, and twitches it.
      if (cell.character == 0x01) ++flips_seen;
      if ((cell.character != 0x00 && cell.character != 0x01) || cell.attribute != 0x07)
        only_nul_or_twitched = false;
    }
  });
  rig.install({"0"}, 0x4321);
  rig.machine.screen.fill({0x00, 0x07});
  rig.tick(20'000);
  EXPECT_TRUE(only_nul_or_twitched);
  EXPECT_GT(flips_seen, 0);
}

}  // namespace
