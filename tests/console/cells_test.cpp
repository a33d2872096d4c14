// Absolute cells, rectangles, the colour adjustment and the cursor.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

// write_at takes the row before the column, while r.cell and the rectangle calls take the column
// first. The rectangle covers columns 78 to 80 of rows 3 and 4, both ends included.
TEST(ConsoleCells, WriteAtSaveAndRestoreRectangle) {
  Rig r;
  r.machine.screen.fill({'.', 0x07});
  r.con.write_at("abc", 3, 79, 0x1F);  // runs on into the next row: nothing is clipped
  EXPECT_EQ(r.cell(79, 3), (pc::Cell{'a', 0x1F}));
  EXPECT_EQ(r.cell(80, 3), (pc::Cell{'b', 0x1F}));
  EXPECT_EQ(r.cell(1, 4), (pc::Cell{'c', 0x1F}));
  r.con.write_at("zz", 25, 80, 0x1F);  // the end of screen memory: only what fits
  EXPECT_EQ(r.cell(80, 25).character, 'z');

  auto saved = r.con.save_rectangle(78, 3, 80, 4);
  ASSERT_TRUE(saved);
  // Two bytes for each cell: 3 columns by 2 rows by 2 bytes make 12.
  EXPECT_EQ(saved->size(), 3u * 2 * 2);
  r.con.write_at("XXX", 3, 78, 0x70);
  r.con.write_at("XXX", 4, 78, 0x70);
  r.con.restore_rectangle(78, 3, 80, 4, *saved);
  EXPECT_EQ(r.cell(78, 3), (pc::Cell{'.', 0x07}));
  // The save came after the first write, so the 'b' returns here and not the dot of the fill.
  EXPECT_EQ(r.cell(80, 3), (pc::Cell{'b', 0x1F}));
  EXPECT_EQ(r.cell(80, 4), (pc::Cell{'.', 0x07}));

  // The failure is good for one allocation: the first save reports it with an empty result, the
  // second succeeds.
  r.con.heap().fail_allocation(1);
  EXPECT_FALSE(r.con.save_rectangle(1, 1, 2, 2));
  EXPECT_TRUE(r.con.save_rectangle(1, 1, 2, 2));
}

TEST(ConsoleCells, CursorStateRoundTripsAndHideShowUseTheModesShape) {
  Rig r;
  r.con.place_cursor(40, 12);
  const console::CursorState state = r.con.cursor_state();
  EXPECT_EQ(state.column, 40);
  EXPECT_EQ(state.row, 12);
  r.con.hide_cursor();
  EXPECT_FALSE(r.machine.screen.cursor_visible());
  r.con.place_cursor(1, 1);
  // The state was taken while the cursor was showing, so restoring it brings back both the place
  // and the visibility.
  r.con.restore_cursor_state(state);
  EXPECT_EQ(r.con.cursor_state().column, 40);
  EXPECT_TRUE(r.machine.screen.cursor_visible());
  r.machine.screen.video_mode = 7;
  r.con.show_cursor();
  EXPECT_EQ(r.machine.screen.cursor_shape, (pc::CursorShape{11, 12}));
}

// The colour adjustment for black-and-white and monochrome modes, against the grey mapping written out
// by hand: T(0)=0, T(1)=1, T(2..13)=7, T(14,15)=15.
struct AdjustCase {
  std::uint8_t mode;
  std::uint8_t in;
  std::uint8_t out;
};

class AdjustColour : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustColour, MapsAsTheAdapterShows) {
  Rig r;
  r.machine.screen.video_mode = GetParam().mode;
  EXPECT_EQ(r.con.adjust_colour(GetParam().in), GetParam().out);
}

// In mode 2 the top bit is kept and the two colours are mapped apart: 0xC1 has background 4, which
// becomes 7, and foreground 1, which stays, so with the top bit back the result is 0xF1. Mapping
// the whole upper digit 12 would give 0x71 instead.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustColour,
                         ::testing::Values(AdjustCase{3, 0x2F, 0x2F}, AdjustCase{3, 0x9C, 0x9C},
                                           AdjustCase{2, 0x2F, 0x7F}, AdjustCase{0, 0x1E, 0x1F},
                                           AdjustCase{2, 0xC1, 0xF1}, AdjustCase{7, 0x70, 0x70},
                                           AdjustCase{7, 0x2F, 0x70}, AdjustCase{7, 0x1F, 0x0F},
                                           AdjustCase{7, 0x0F, 0x0F}, AdjustCase{7, 0x00, 0x00},
                                           AdjustCase{7, 0x07, 0x07}, AdjustCase{7, 0x47, 0x70},
                                           AdjustCase{7, 0xF0, 0xF0}));

// The adapter outweighs the mode: with the rig's own adapter the same mode 7 and 0x2F give 0x70.
TEST(AdjustColourAdapter, InColorCardKeepsColours) {
  Rig r;
  r.machine.screen.video_mode = 7;
  r.machine.adapter = pc::Adapter::hercules_incolor;
  EXPECT_EQ(r.con.adjust_colour(0x2F), 0x2F);
}

}  // namespace
