/*
 * Checks the drawing helpers set_colours, draw_frame, clear_box and save_screen through a Rig,
 * whose con takes the calls and whose machine.screen holds the resulting cells. The frame and box
 * tests that look at the whole screen fill it with a known cell first and then compare by column
 * and row, both counted from 1, so a stray write fails just as a missing one does. Some tests also
 * check the attribute, window or cursor the helper leaves in the console, because later output
 * depends on them.
 */
#include "fakeide/frame/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

TEST(SetColours, BackgroundKeepsItsLowThreeBitsAndBlinkSurvives) {
  struct Case {
    std::uint8_t foreground, background, attribute;
  };
  // The low four foreground bits and the low three background bits, shifted left by four, make up
  // the attribute. Foreground 143 is 8Fh: 0Fh, plus blink 80h, plus 10h for background 1, gives
  // 9Fh. Background 12 loses bit 3 and becomes 4, hence 40h.
  constexpr Case cases[] = {{0, 0, 0x00}, {1, 1, 0x11},   {0, 15, 0x70}, {15, 0, 0x0F}, {12, 15, 0x7C},
                            {7, 1, 0x17}, {143, 1, 0x9F}, {0, 12, 0x40}, {14, 14, 0x6E}};
  for (const Case& c : cases) {
    // A new rig per case keeps the attribute of the previous case from standing in for this one.
    Rig r;
    fakeide::set_colours(r.con, c.foreground, c.background);
    EXPECT_EQ(r.con.attribute(), c.attribute) << int(c.foreground) << "," << int(c.background);
  }
}

// One frame case: the call, then the characters expected on the outline, cell by cell.
struct FrameCase {
  const char* name;
  // Both corners belong to the frame: x1,y1 is the top left cell and x2,y2 the bottom right one.
  std::uint8_t x1, y1, x2, y2, style, kind, shadow, shadow_colour;
  // top-left, horizontal, top-right, vertical, bottom-left, bottom-right
  std::uint8_t glyphs[6];
  // Characters of the shadow's column and of its row; they are not looked at when shadow is 0.
  std::uint8_t shadow_right, shadow_bottom;
};

// Style 2 gives double lines and styles 0, 1 and 3 single ones. Columns 30 to 31 leave no room for
// a horizontal line between the corners, and rows 5 to 6 leave no row for a vertical one.
constexpr FrameCase frame_cases[] = {
    {"double_a", 20, 7, 60, 20, 2, 'a', 0, 0, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, 0, 0},
    {"double_upper_A", 20, 7, 60, 20, 2, 'A', 0, 0, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, 0, 0},
    {"single_style0", 9, 8, 70, 10, 0, 'a', 0, 0, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 0, 0},
    {"single_style1", 9, 8, 70, 10, 1, 'a', 0, 0, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 0, 0},
    {"single_style3", 9, 8, 70, 10, 3, 'a', 0, 0, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 0, 0},
    {"kind_B_single", 5, 5, 15, 9, 1, 'B', 0, 0, {0xA0, 0xA4, 0xA1, 0xA5, 0xA3, 0xA2}, 0, 0},
    {"kind_B_double", 5, 5, 15, 9, 2, 'B', 0, 0, {0x90, 0x94, 0x91, 0x95, 0x93, 0x92}, 0, 0},
    {"narrow_width", 30, 5, 31, 8, 1, 'a', 0, 0, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 0, 0},
    {"no_side_rows", 30, 5, 40, 6, 2, 'a', 0, 0, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, 0, 0},
    {"shadow_a", 10, 5, 20, 9, 1, 'a', 1, 8, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 0xDB, 0xDF},
    {"shadow_B", 10, 5, 20, 9, 1, 'B', 1, 8, {0xA0, 0xA4, 0xA1, 0xA5, 0xA3, 0xA2}, 0xAB, 0xAF},
};

class DrawFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DrawFrame, DrawsTheOutlineOnlyAndTheShadowBeside) {
  const FrameCase& c = GetParam();
  Rig r;
  // Dots in 07h differ from whatever the frame draws, so untouched cells can be told apart, those
  // inside the box included.
  r.machine.screen.fill({'.', 0x07});
  fakeide::set_colours(r.con, 0, 7);  // 70h
  fakeide::draw_frame(r.con, c.x1, c.y1, c.x2, c.y2, c.style, c.kind, c.shadow, c.shadow_colour);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      std::uint8_t want = '.';
      std::uint8_t attribute = 0x07;
      const bool on_top = row == c.y1, on_bottom = row == c.y2;
      const bool inside_columns = column >= c.x1 && column <= c.x2;
      if ((on_top || on_bottom) && inside_columns) {
        // Corners are picked out before the horizontal line, since they lie on the same two rows.
        if (column == c.x1)
          want = c.glyphs[on_top ? 0 : 4];
        else if (column == c.x2)
          want = c.glyphs[on_top ? 2 : 5];
        else
          want = c.glyphs[1];
        attribute = 0x70;
      } else if (row > c.y1 && row < c.y2 && (column == c.x1 || column == c.x2)) {
        want = c.glyphs[3];
        attribute = 0x70;
      } else if (c.shadow == 1 && column == c.x2 + 1 && row > c.y1 && row <= c.y2) {
        want = c.shadow_right;
        attribute = 0x78;  // dark grey on the light grey background
      } else if (c.shadow == 1 && row == c.y2 + 1 && column > c.x1 && column <= c.x2 + 1) {
        want = c.shadow_bottom;
        attribute = 0x78;
      }
      // ASSERT ends the case at the first wrong cell, instead of reporting up to 2000 of them.
      ASSERT_EQ(r.cell(column, row), (pc::Cell{want, attribute})) << c.name << " at " << column << "," << row;
    }
  EXPECT_EQ(r.con.attribute(), c.shadow == 1 ? 0x77 : 0x70);  // after a shadow the foreground is 7
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawFrame, ::testing::ValuesIn(frame_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DrawFrame, IsWindowRelative) {
  Rig r;
  // With the window's corner at 11,6, the frame's 1,1 lands on screen cell 11,6 and its 3,3 on
  // 13,8.
  r.con.set_window(11, 6, 40, 20);
  fakeide::draw_frame(r.con, 1, 1, 3, 3, 1, 'a', 0, 0);
  EXPECT_EQ(r.cell(11, 6).character, 0xDA);
  EXPECT_EQ(r.cell(13, 8).character, 0xD9);
}

TEST(DrawFrame, ABoxWithoutInsideDrawsNothing) {
  Rig r;
  const auto before = r.machine.screen.memory;
  // Three boxes that must be refused: one column wide, one row high, and with left and right
  // swapped.
  fakeide::draw_frame(r.con, 10, 5, 10, 9, 1, 'a', 0, 0);
  fakeide::draw_frame(r.con, 10, 5, 20, 5, 1, 'a', 0, 0);
  fakeide::draw_frame(r.con, 20, 5, 10, 9, 1, 'a', 0, 0);
  EXPECT_EQ(r.machine.screen.memory, before);
}

TEST(ClearBox, BlanksOnlyTheBoxAndGivesTheFullScreenBack) {
  Rig r;
  r.machine.screen.fill({'#', 0x07});
  r.con.set_window(30, 5, 40, 6);  // a window left over from before: the box is absolute all the same
  fakeide::clear_box(r.con, 9, 11, 70, 23, 143, 12);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const bool inside = column >= 9 && column <= 70 && row >= 11 && row <= 23;
      // 143 on 12 gives CFh: 0Fh and blink 80h from the foreground, and 40h from 12 cut to three
      // bits.
      const pc::Cell expected = inside ? pc::Cell{' ', 0xCF} : pc::Cell{'#', 0x07};
      ASSERT_EQ(r.cell(column, row), expected) << column << "," << row;
    }
  const console::Window window = r.con.window();
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(1, 1, 80, 25));
  EXPECT_EQ(std::tuple(r.con.cursor_column(), r.con.cursor_row()), std::tuple(1, 1));
  EXPECT_EQ(r.con.attribute(), 0xCF);
}

TEST(SaveScreen, CopiesTheScreenExactlyAndChangesNothing) {
  Rig r;
  for (std::size_t i = 0; i < r.machine.screen.memory.size(); ++i)
    r.machine.screen.memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
  r.con.set_window(3, 3, 9, 9);
  r.con.set_attribute(0x5B);
  const auto before = r.machine.screen;
  fakeide::ScreenBuffer buffer{};
  fakeide::save_screen(r.con, buffer);
  EXPECT_EQ(buffer, before.memory);
  EXPECT_EQ(r.machine.screen.memory, before.memory);
  EXPECT_EQ(r.con.attribute(), 0x5B);
  EXPECT_EQ(r.con.window().left, 3);
  EXPECT_EQ(r.machine.screen.cursor_column, before.cursor_column);
}

}  // namespace
